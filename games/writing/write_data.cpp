/*
 * Turns one posted body into checked handwriting data or a reason for refusing it. The size test
 * comes before parsing, the mapper then fills a record of optionals, and the checks run from key
 * to strokes to points, stopping at the first breach. The parsed members are moved into the result
 * only after the last check, so a caller gets complete data or none.
 */
#include "games/writing/write_data.h"

#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "foundation/json_mapper/json_mapper.h"

namespace PY_Jiayouzhan {
namespace {

// The message as read, telling missing members from empty ones.
struct WriteDataText {
  std::optional<std::string> pinyin;
  std::optional<std::vector<std::vector<std::vector<float>>>> lines;

  template <typename V>
  void Describe(V& v) {
    v.Field("pinyin", pinyin);
    v.Field("lines", lines);
  }
};

WriteDataRead Refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

bool IsPinyin(const std::string& text, size_t max) {
  if (text.empty() || text.size() > max) return false;
  for (char c : text)
    if (c < 'a' || c > 'z') return false;
  return true;
}

}  // namespace

WriteDataRead ReadWriteData(std::string_view body, const WriteLimits& limits) {
  if (body.size() > limits.max_body_bytes)
    return Refused(fmt::format("body of {} bytes over {}", body.size(), limits.max_body_bytes));
  WriteDataText text;
  try {
    text = JsonMapper_1_0::JsonMapper::ToObject<WriteDataText>(body);
  } catch (const std::exception& e) {
    return Refused(std::string("not a handwriting message: ") + e.what());
  }
  // Presence is all that is tested here: "lines": [] goes on and is accepted as zero strokes.
  if (!text.pinyin || !text.lines) return Refused("\"pinyin\" and \"lines\" are both needed");
  if (!IsPinyin(*text.pinyin, limits.max_pinyin))
    return Refused(fmt::format("\"pinyin\" is not 1 to {} letters a to z", limits.max_pinyin));
  const auto& lines = *text.lines;
  if (lines.size() > limits.max_strokes)
    return Refused(fmt::format("{} strokes over {}", lines.size(), limits.max_strokes));
  size_t points = 0;
  for (size_t s = 0; s < lines.size(); ++s) {
    if (lines[s].size() > limits.max_stroke_points)
      return Refused(fmt::format("stroke {} has {} points, over {}", s, lines[s].size(), limits.max_stroke_points));
    points += lines[s].size();
    // With the default limits ten strokes of 2000 points reach 20000 and pass; one point in an
    // eleventh is refused before that stroke's points are examined.
    if (points > limits.max_points) return Refused(fmt::format("more than {} points", limits.max_points));
    for (size_t p = 0; p < lines[s].size(); ++p) {
      const std::vector<float>& point = lines[s][p];
      if (point.size() < 2) return Refused(fmt::format("point {} of stroke {} has fewer than two numbers", p, s));
      for (float n : point)
        if (!std::isfinite(n)) return Refused(fmt::format("point {} of stroke {} is not finite", p, s));
      // The finite test has to come first, because NaN makes all four comparisons false and would
      // pass. The edges themselves count as inside.
      if (point[0] < 0 || point[0] > kPageWidth || point[1] < 0 || point[1] > kPageHeight)
        return Refused(fmt::format("point {} of stroke {} lies outside the page", p, s));
    }
  }
  return {WriteData{std::move(*text.pinyin), std::move(*text.lines)}, {}};
}

}  // namespace PY_Jiayouzhan
