#include "app/key_script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/input/key_names.h"

namespace qev {

namespace {

bool ParseCount(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseCoordinate(std::string_view text, float& value) {
  if (text.empty() || text.size() > 32) return false;
  const std::string copy(text);
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return false;
  value = static_cast<float>(v);
  return true;
}

std::optional<platform::PointerEvent::Kind> PointerStep(std::string_view name) {
  if (name == "PointerDown") return platform::PointerEvent::Kind::ButtonDown;
  if (name == "PointerMove") return platform::PointerEvent::Kind::Move;
  if (name == "PointerUp") return platform::PointerEvent::Kind::ButtonUp;
  return std::nullopt;
}

std::vector<std::string_view> SplitCommas(std::string_view script) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  for (;;) {
    const size_t comma = script.find(',', start);
    tokens.push_back(script.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return tokens;
    start = comma + 1;
  }
}

}  // namespace

bool ParseKeyScript(std::string_view script, platform::ScriptedInput& input, std::string& error, int screen_height) {
  struct Step {
    long long frame;
    bool is_key;
    platform::KeyCode key;
    long long hold;
    platform::PointerEvent pointer;
  };
  std::vector<Step> steps;
  if (script.empty()) return true;
  const std::vector<std::string_view> tokens = SplitCommas(script);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view entry = tokens[i];
    const size_t colon = entry.find(':');
    long long frame = 0;
    if (colon == std::string_view::npos || !ParseCount(entry.substr(0, colon), frame) || frame < 1) {
      error = "key script entry \"" + std::string(entry) + "\": expected FRAME:KEY with a frame from 1";
      return false;
    }
    std::string_view key_text = entry.substr(colon + 1);
    if (const size_t at = key_text.find('@'); at != std::string_view::npos) {
      const auto kind = PointerStep(key_text.substr(0, at));
      const std::string_view y_text = i + 1 < tokens.size() ? tokens[i + 1] : std::string_view();
      const std::string whole = std::string(entry) + (i + 1 < tokens.size() ? "," + std::string(y_text) : "");
      if (!kind) {
        error = "key script entry \"" + whole + "\": unknown pointer step \"" + std::string(key_text.substr(0, at)) +
                "\" (PointerDown, PointerMove or PointerUp)";
        return false;
      }
      float x = 0, y = 0;
      if (!ParseCoordinate(key_text.substr(at + 1), x) || !ParseCoordinate(y_text, y)) {
        error = "key script entry \"" + whole + "\": a pointer step needs @X,Y in pixels from the top left";
        return false;
      }
      ++i;  // Y was the next token
      steps.push_back(
          {frame, false, platform::KeyCode::None, 0, {*kind, {x, static_cast<float>(screen_height) - y}, 0}});
      continue;
    }
    long long hold = 1;
    if (const size_t star = key_text.find('*'); star != std::string_view::npos) {
      if (!ParseCount(key_text.substr(star + 1), hold) || hold < 1) {
        error = "key script entry \"" + std::string(entry) + "\": the hold after '*' must be a whole number of frames";
        return false;
      }
      key_text = key_text.substr(0, star);
    }
    const auto key = platform::EnumFromName<platform::KeyCode>(key_text);
    if (!key || *key == platform::KeyCode::None) {
      error = "key script entry \"" + std::string(entry) + "\": unknown key \"" + std::string(key_text) + "\"";
      return false;
    }
    steps.push_back({frame, true, *key, hold, {}});
  }
  for (const Step& s : steps) {
    if (s.is_key) input.Tap(s.frame, s.key, static_cast<int>(s.hold));
    else input.Pointer(s.frame, s.pointer);
  }
  return true;
}

}  // namespace qev
