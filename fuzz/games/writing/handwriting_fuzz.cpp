// The writing game's handwriting message, fed the bodies any device on the local network can post to "/push". For
// every input body:
//   - reading it never throws, and it is either taken or refused with a reason;
//   - a taken message keeps every limit: "pinyin" 1 to 6 letters a to z; at most 64 strokes, 2,000 points a stroke
//     and 20,000 in all; every point at least two numbers, all finite, x and y inside the 800 x 600 page;
//   - a refused one gives no message.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "games/writing/write_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qev_fuzz::Check;
  qev_fuzz::QuietLog();
  const PY_Jiayouzhan::WriteLimits limits;
  const PY_Jiayouzhan::WriteDataRead read = PY_Jiayouzhan::ReadWriteData(qev_fuzz::AsText(data, size), limits);
  if (!read.data) {
    Check(!read.error.empty(), "refused without a reason");
    return 0;
  }
  Check(read.error.empty(), "taken with a reason");
  const std::string& pinyin = read.data->pinyin;
  Check(!pinyin.empty() && pinyin.size() <= limits.max_pinyin, "pinyin of a wrong length");
  for (char c : pinyin) Check(c >= 'a' && c <= 'z', "pinyin beyond a to z");
  Check(read.data->lines.size() <= limits.max_strokes, "too many strokes");
  size_t points = 0;
  for (const auto& stroke : read.data->lines) {
    Check(stroke.size() <= limits.max_stroke_points, "too many points in a stroke");
    points += stroke.size();
    for (const auto& point : stroke) {
      Check(point.size() >= 2, "a point of fewer than two numbers");
      for (float n : point) Check(std::isfinite(n), "a number that is not finite");
      Check(point[0] >= 0 && point[0] <= PY_Jiayouzhan::kPageWidth, "x outside the page");
      Check(point[1] >= 0 && point[1] <= PY_Jiayouzhan::kPageHeight, "y outside the page");
    }
  }
  Check(points <= limits.max_points, "too many points");
  return 0;
}
