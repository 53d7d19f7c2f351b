/*
 * Turns the text of a key script into segments and plays them into an engine's scripted input.
 * Parse cuts the text at commas; a wait opens a new segment and the other entries join the latest
 * one, with frames counted from that segment's start. The player turns these into absolute frames
 * when a segment starts: taps and pointer steps go straight to the scripted input, while shots
 * stay in the player until their frame has run.
 */
#include "app/key_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/input/key_names.h"

namespace qev {

namespace {

// The end check refuses trailing text such as "12x", and a number too large for long long comes
// back as an error. A minus sign does parse, so callers test the lower bound themselves.
bool ParseCount(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// from_chars also reads "inf" and "nan", hence the test for a finite value: an infinite time-out
// would never end a wait.
bool ParseSeconds(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) && value > 0;
}

// strtod needs a terminated string, and the view points into the middle of the script, so the text
// is copied; the length limit keeps that copy short. Fractions and negative values pass, and
// `value` is written on success alone.
bool ParseCoordinate(std::string_view text, float& value) {
  if (text.empty() || text.size() > 32) return false;
  const std::string copy(text);
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return false;
  value = static_cast<float>(v);
  return true;
}

std::optional<platform::PointerEvent::Kind> PointerKind(std::string_view name) {
  if (name == "PointerDown") return platform::PointerEvent::Kind::ButtonDown;
  if (name == "PointerMove") return platform::PointerEvent::Kind::Move;
  if (name == "PointerUp") return platform::PointerEvent::Kind::ButtonUp;
  return std::nullopt;
}

// Empty pieces are kept, so "a,,b" gives three tokens and a trailing comma gives an empty last
// one, which Parse refuses. The views point into `script` and must not outlive its text.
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

// Screenshot names become file names: nothing that could leave the shots folder.
bool IsShotName(std::string_view name) {
  // Refusing a leading dot rules out "." and ".."; path separators fail the character test below.
  if (name.empty() || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

}  // namespace

// A tap lasts until its release: one at frame 30 held for 5 counts to 35, so a following wait is
// not looked at while the key is still down.
int64_t KeyScript::Segment::LastFrame() const {
  int64_t last = 0;
  for (const Tap& t : taps) last = std::max(last, t.frame + t.hold);
  for (const PointerStep& p : pointer) last = std::max(last, p.frame);
  for (const Shot& s : shots) last = std::max(last, s.frame);
  return last;
}

bool KeyScript::HasShots() const {
  return std::any_of(segments_.begin(), segments_.end(), [](const Segment& s) { return !s.shots.empty(); });
}

std::optional<KeyScript> KeyScript::Parse(std::string_view text, std::string& error, int screen_height) {
  KeyScript script;
  // An empty script is valid: it keeps the one segment without a wait that a KeyScript is made
  // with. That first segment also means segments_.back() below has something to refer to.
  if (text.empty()) return script;
  const std::vector<std::string_view> tokens = SplitCommas(text);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view entry = tokens[i];
    // Returns nullopt so that a refused entry can fill `error` and leave Parse in one statement.
    const auto refuse = [&](std::string_view shown, std::string_view why) {
      error = fmt::format("key script entry \"{}\": {}", shown, why);
      return std::nullopt;
    };

    // Tested before the split at the colon, since "wait" would be refused there as a frame number.
    if (entry.rfind("wait:", 0) == 0) {
      std::string_view scene = entry.substr(5);
      double seconds = kDefaultWaitSeconds;
      // "wait:PY01_Section1@120" gives the scene PY01_Section1 and 120 seconds; without the '@'
      // the default time-out stands.
      if (const size_t at = scene.find('@'); at != std::string_view::npos) {
        if (!ParseSeconds(scene.substr(at + 1), seconds))
          return refuse(entry, "the time-out after '@' must be seconds above 0");
        scene = scene.substr(0, at);
      }
      if (scene.empty()) return refuse(entry, "expected wait:SCENE");
      // From here on segments_.back() is this segment, so the entries that follow count their
      // frames from its start.
      script.segments_.push_back({Wait{std::string(scene), seconds}, {}, {}, {}});
      continue;
    }

    // The split is at the first colon alone: "60:shot:dialog" gives frame 60 and leaves
    // "shot:dialog" for the test below.
    const size_t colon = entry.find(':');
    long long frame = 0;
    if (colon == std::string_view::npos || !ParseCount(entry.substr(0, colon), frame) || frame < 1)
      return refuse(entry, "expected FRAME:KEY with a frame from 1");
    std::string_view what = entry.substr(colon + 1);
    Segment& segment = script.segments_.back();
    if (what.rfind("shot:", 0) == 0) {
      const std::string_view name = what.substr(5);
      if (!IsShotName(name)) return refuse(entry, "a shot's name holds letters, digits, '-', '_' and '.' only");
      segment.shots.push_back({frame, std::string(name)});
      continue;
    }
    if (const size_t at = what.find('@'); at != std::string_view::npos) {
      // X,Y spans this entry and the next token.
      const std::string_view y_text = i + 1 < tokens.size() ? tokens[i + 1] : std::string_view();
      // Joins the two halves again so that an error shows the pointer step as it was written.
      const std::string whole = std::string(entry) + (i + 1 < tokens.size() ? "," + std::string(y_text) : "");
      const auto kind = PointerKind(what.substr(0, at));
      if (!kind)
        return refuse(whole, fmt::format("unknown pointer step \"{}\" (PointerDown, PointerMove or PointerUp)",
                                         what.substr(0, at)));
      float x = 0, y = 0;
      if (!ParseCoordinate(what.substr(at + 1), x) || !ParseCoordinate(y_text, y))
        return refuse(whole, "a pointer step needs @X,Y in pixels from the top left");
      // Skips the Y token, which would otherwise be read as an entry of its own and refused for
      // want of a colon.
      ++i;
      // Turns the Y axis round: on a screen 720 pixels high, 200 from the top becomes 520 from the
      // bottom.
      segment.pointer.push_back({frame, {*kind, {x, static_cast<float>(screen_height) - y}, 0}});
      continue;
    }
    long long hold = 1;
    // "Return*5" gives a hold of 5 and leaves "Return" as the key name.
    if (const size_t star = what.find('*'); star != std::string_view::npos) {
      if (!ParseCount(what.substr(star + 1), hold) || hold < 1)
        return refuse(entry, "the hold after '*' must be a whole number of frames");
      what = what.substr(0, star);
    }
    const auto key = platform::EnumFromName<platform::KeyCode>(what);
    // None is a name of the enum but not a key that can be pressed, so it is refused like an
    // unknown one.
    if (!key || *key == platform::KeyCode::None) return refuse(entry, fmt::format("unknown key \"{}\"", what));
    segment.taps.push_back({frame, *key, static_cast<int>(hold)});
  }
  return script;
}

KeyScriptPlayer::KeyScriptPlayer(KeyScript script, platform::ScriptedInput& keys)
    : script_(std::move(script)), keys_(keys) {}

// Shifts the segment's frames by `base`: if the awaited scene is seen after frame 200, an entry at
// 30 is played at 230. A segment without entries ends at its base.
void KeyScriptPlayer::StartSegment(size_t index, int64_t base) {
  const KeyScript::Segment& segment = script_.Segments()[index];
  for (const KeyScript::Tap& t : segment.taps) keys_.Tap(base + t.frame, t.key, t.hold);
  for (const KeyScript::PointerStep& p : segment.pointer) keys_.Pointer(base + p.frame, p.event);
  for (const KeyScript::Shot& s : segment.shots) shots_.push_back({base + s.frame, s.name});
  started_end_ = std::max(started_end_, base + segment.LastFrame());
  next_ = index + 1;
  // The next wait must measure its time-out from its own beginning, not from this one's.
  wait_began_.reset();
}

// A failure is final: later calls return false at once. The loop can start several segments in one
// call, since a segment without entries ends at the current frame and the next wait is then
// checked immediately.
bool KeyScriptPlayer::BeforeFrame(platform::Engine& engine, double wall_seconds) {
  if (!failure_.empty()) return false;
  const int64_t frame = engine.Time().frame;  // the frame that ran last
  const auto& segments = script_.Segments();
  while (next_ < segments.size()) {
    if (next_ == 0) {
      StartSegment(0, 0);
      continue;
    }
    if (frame < started_end_) return true;  // earlier entries still to run
    // Safe to dereference only because Parse gives a wait to each segment it adds; the first,
    // which has none, was handled above.
    const KeyScript::Wait& wait = *segments[next_].wait;
    if (engine.ActiveScene().Name() == wait.scene) {
      StartSegment(next_, frame);
      continue;
    }
    // The time-out runs from the first check that finds the scene inactive, so time spent on
    // earlier entries does not count.
    if (!wait_began_) wait_began_ = wall_seconds;
    if (wall_seconds - *wait_began_ > wait.timeout_seconds) {
      failure_ =
          fmt::format("key script: the scene \"{}\" was not active within {} s", wait.scene, wait.timeout_seconds);
      return false;
    }
    return true;
  }
  return true;
}

std::vector<std::string> KeyScriptPlayer::ShotsDue(int64_t frame) {
  std::vector<std::string> due;
  // Collects the due names and removes their shots in one pass, in script order, so a shot is
  // handed out once.
  std::erase_if(shots_, [&](const KeyScript::Shot& s) {
    if (s.frame != frame) return false;
    due.push_back(s.name);
    return true;
  });
  return due;
}

// Removes nothing, so the renderer can ask during the frame and ShotsDue still finds the shot
// afterwards.
bool KeyScriptPlayer::ShotDue(int64_t frame) const {
  return std::any_of(shots_.begin(), shots_.end(), [frame](const KeyScript::Shot& s) { return s.frame == frame; });
}

bool KeyScriptPlayer::Finished(int64_t frame) const {
  return next_ >= script_.Segments().size() && frame >= started_end_ && shots_.empty();
}

}  // namespace qev
