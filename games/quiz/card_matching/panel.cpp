/*
 * Deals a round when the layout object is enabled and keeps each card's face in step with the
 * card's rotation. The deal takes its sprites from the live GameController, so that controller
 * must exist with its word and picture lists filled before the layout is enabled. A first shuffle
 * picks the words and a second scatters them over the cards. A click goes from the card's button
 * to GameController::TurnCard, while LateUpdate works from whatever angle the card has reached.
 */
#include "games/quiz/card_matching/panel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "games/common/game_kit.h"
#include "games/quiz/card_matching/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/ui/selectable.h"

namespace Fanfankan_1_0 {
namespace {

// Orders the items by a fresh uniform random key each (stable on equal keys).
template <typename T>
std::vector<T> Shuffled(const std::vector<T>& items) {
  std::vector<double> keys(items.size());
  // The keys are fixed before the sort, because a comparator that drew random numbers itself would
  // give std::stable_sort an inconsistent order.
  for (double& key : keys) key = platform::Random::Global().Value01();
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<T> out;
  for (size_t i : order) out.push_back(items[i]);
  return out;
}

}  // namespace

platform::Image* ButtonController::Face() const { return games::ComponentAt<platform::Image>(&gameObject(), {0, 0}); }

void ButtonController::Start() {
  auto* button = GetComponent<platform::Button>();
  if (!button) return;
  const auto self = HandleAs<ButtonController>();
  button->on_click.AddListener([self] {
    ButtonController* card = self.Get();
    GameController* game = GameController::_instance.Get();
    if (card && game) game->TurnCard(*card);
  });
}

void ButtonController::LateUpdate() {
  // The sign can be dropped because the visible range is symmetric about 180: -100 becomes 100 and
  // shows the face, just as the equal angle 260 does.
  const float y = std::fmod(std::fabs(gameObject().LocalEulerAngles().y), 360.0f);
  games::SetActive(games::ChildAt(&gameObject(), {0}), y > 90.0f && y < 270.0f);
}

void Panel::OnEnable() {
  // Cleared first, so that each early return below leaves Dealt() false.
  dealt_ = false;
  GameController* game = GameController::_instance.Get();
  platform::GameObject* holder = games::ChildAt(&gameObject(), {0});
  if (!game || !holder) return;
  const int n = static_cast<int>(holder->ChildCount());
  platform::Log::Error(fmt::format("transform.GetChild (0).childCount={}", n));
  if (std::find(std::begin(kCardCounts), std::end(kCardCounts), n) == std::end(kCardCounts)) {
    platform::Log::Error(fmt::format("card layout \"{}\" holds {} cards, not 4, 6, 8 or 12", gameObject().Name(), n));
    return;
  }
  if (static_cast<int>(game->cicard_Spr.size()) < GameController::kWordsDrawnFrom ||
      static_cast<int>(game->tucard_Spr.size()) < GameController::kWordsDrawnFrom)
    return;
  index_arr.resize(GameController::kWordsDrawnFrom);
  std::iota(index_arr.begin(), index_arr.end(), 0);
  indexRan_Arr = Shuffled(index_arr);
  temp_Lis.assign(indexRan_Arr.begin(), indexRan_Arr.begin() + n / 2);

  std::vector<platform::GameObject*> cards = holder->Children();
  temp_Img.clear();
  for (platform::GameObject* card : cards) {
    auto* controller = card->GetComponent<ButtonController>();
    platform::Image* face = controller ? controller->Face() : nullptr;
    // A card without a face still gets an empty handle, which keeps temp_Img index for index with
    // cards.
    temp_Img.push_back(face ? face->HandleAs<platform::Image>() : platform::Handle<platform::Image>());
  }
  std::vector<size_t> order(cards.size());
  std::iota(order.begin(), order.end(), 0);
  order = Shuffled(order);
  tempRan_Img.clear();
  for (size_t i : order) tempRan_Img.push_back(temp_Img[i]);
  auto deal = [&](size_t slot, int word, ButtonController::Kind kind) {
    platform::GameObject* card = cards[order[slot]];
    if (auto* controller = card->GetComponent<ButtonController>()) controller->Deal(word, kind);
    if (platform::Image* face = tempRan_Img[slot].Get())
      face->sprite = kind == ButtonController::Kind::Word ? game->cicard_Spr[word] : game->tucard_Spr[word];
  };
  // Pairs fill the slots from both ends: with 6 cards, k = 0, 1, 2 takes slots 0 and 5, 1 and 4, 2
  // and 3, so each slot is dealt once.
  for (int k = 0; k < n / 2; ++k) {
    deal(k, temp_Lis[k], ButtonController::Kind::Word);
    deal(n - 1 - k, temp_Lis[k], ButtonController::Kind::Picture);
  }
  dealt_ = true;
}

}  // namespace Fanfankan_1_0
