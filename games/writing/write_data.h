#pragma once
// The handwriting message a phone posts as the whole body of "/push": UTF-8 JSON {"pinyin": the key the child
// wrote, "lines": the strokes in writing order, each an array of points, each point an array whose first two
// numbers are x and y in page units (y grows downward)}. Any device on the local network can send one, so a body
// is read within fixed limits and everything else is refused with the reason, before anything is drawn.
//
// Free functions without state; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PY_Jiayouzhan {

// The phone page's drawing area, in page units: x from 0 to kPageWidth, y from 0 (top) to kPageHeight.
inline constexpr float kPageWidth = 800;
inline constexpr float kPageHeight = 600;

struct WriteData {
  std::string pinyin;
  std::vector<std::vector<std::vector<float>>> lines;

  template <typename V>
  void Describe(V& v) {
    v.Field("pinyin", pinyin);
    v.Field("lines", lines);
  }
};

struct WriteLimits {
  size_t max_body_bytes = 256 * 1024;
  size_t max_strokes = 64;
  size_t max_stroke_points = 2000;
  size_t max_points = 20000;  // over all strokes
  size_t max_pinyin = 6;      // letters a to z ("v" for ü)
};

struct WriteDataRead {
  std::optional<WriteData> data;  // the message, when it keeps every rule
  std::string error;              // otherwise why it was refused (never the body itself)
};

// Reads a body with the JSON object mapper: both members present, "pinyin" 1 to max_pinyin lower-case letters,
// at most the limits' strokes and points, every point at least two numbers, all finite, its x and y inside the
// page.
WriteDataRead ReadWriteData(std::string_view body, const WriteLimits& limits = {});

}  // namespace PY_Jiayouzhan
