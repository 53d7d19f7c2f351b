#include "app/key_script.h"

#include <charconv>
#include <vector>

#include "platform/input/key_names.h"

namespace qev {

namespace {

bool ParseCount(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseKeyScript(std::string_view script, platform::ScriptedInput& keys, std::string& error) {
  struct Tap {
    long long frame;
    platform::KeyCode key;
    long long hold;
  };
  std::vector<Tap> taps;
  size_t start = 0;
  while (start <= script.size()) {
    const size_t comma = script.find(',', start);
    const std::string_view entry = script.substr(start, comma == std::string_view::npos ? comma : comma - start);
    start = comma == std::string_view::npos ? script.size() + 1 : comma + 1;
    if (entry.empty() && taps.empty() && comma == std::string_view::npos) break;  // an empty script
    const size_t colon = entry.find(':');
    const std::string_view frame_text = entry.substr(0, colon);
    std::string_view key_text = colon == std::string_view::npos ? std::string_view() : entry.substr(colon + 1);
    long long hold = 1;
    if (const size_t star = key_text.find('*'); star != std::string_view::npos) {
      if (!ParseCount(key_text.substr(star + 1), hold) || hold < 1) {
        error = "key script entry \"" + std::string(entry) + "\": the hold after '*' must be a whole number of frames";
        return false;
      }
      key_text = key_text.substr(0, star);
    }
    long long frame = 0;
    if (colon == std::string_view::npos || !ParseCount(frame_text, frame) || frame < 1) {
      error = "key script entry \"" + std::string(entry) + "\": expected FRAME:KEY with a frame from 1";
      return false;
    }
    const auto key = platform::EnumFromName<platform::KeyCode>(key_text);
    if (!key || *key == platform::KeyCode::None) {
      error = "key script entry \"" + std::string(entry) + "\": unknown key \"" + std::string(key_text) + "\"";
      return false;
    }
    taps.push_back({frame, *key, hold});
  }
  for (const Tap& t : taps) keys.Tap(t.frame, t.key, static_cast<int>(t.hold));
  return true;
}

}  // namespace qev
