/*
 * Compares two desk-card results and gives the cards that went and the cards that came. Both
 * public functions hand their own equality test to one helper, which runs the same search in each
 * direction.
 */
#include "interaction/camera/camera_result.h"

#include <algorithm>

namespace CorvixEngine::Camera {
namespace {

using CardCore = ResultTools::CardCore;

// One match covers all equal cards, so numbers of copies are not compared: from A, A, B against A
// only B is left, while A, A against nothing gives both.
template <typename Same>
std::vector<CardCore> Missing(const std::vector<CardCore>& from, const std::vector<CardCore>& in, Same same) {
  std::vector<CardCore> out;
  for (const CardCore& card : from)
    if (std::none_of(in.begin(), in.end(), [&](const CardCore& other) { return same(card, other); }))
      out.push_back(card);
  return out;
}

template <typename Same>
std::vector<std::vector<CardCore>> Diff(const CameraResult::DeskCardResult* last,
                                        const CameraResult::DeskCardResult* storage, Same same) {
  // Static so that the references below can bind to it without copying a card list.
  static const std::vector<CardCore> kNone;
  const std::vector<CardCore>& a = last ? last->cards : kNone;
  const std::vector<CardCore>& b = storage ? storage->cards : kNone;
  return {Missing(a, b, same), Missing(b, a, same)};
}

}  // namespace

std::vector<std::vector<CardCore>> ResultTools::DeskCardDiff(const CameraResult::DeskCardResult* last,
                                                             const CameraResult::DeskCardResult* storage) {
  return Diff(last, storage, [](const CardCore& x, const CardCore& y) { return x.card == y.card; });
}

std::vector<std::vector<CardCore>> ResultTools::DeskCardIDDiff(const CameraResult::DeskCardResult* last,
                                                               const CameraResult::DeskCardResult* storage) {
  return Diff(last, storage, [](const CardCore& x, const CardCore& y) { return x.inst_id == y.inst_id; });
}

}  // namespace CorvixEngine::Camera
