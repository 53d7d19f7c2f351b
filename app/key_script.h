#pragma once
// The key script of qev --keys: entries separated by commas, played in order.
//
//   FRAME:KEY          taps KEY at FRAME (from 1); KEY is a key name (LeftArrow, RightArrow, UpArrow, DownArrow,
//   FRAME:KEY*HOLD     Return, KeypadEnter, Escape, Backspace, A to Z, Alpha0 to Alpha9, PageUp, ...) held for HOLD
//                      frames (1 when left out)
//   FRAME:PointerDown@X,Y  the primary pointer button goes down at X, Y; PointerMove@X,Y moves the pointer there;
//                      PointerUp@X,Y releases the button there. X and Y are screen pixels from the top left, as in a
//                      screenshot (fractions allowed)
//   FRAME:shot:NAME    writes the screen after FRAME as NAME.png (letters, digits, '-', '_' and '.')
//   wait:SCENE         waits until the scene SCENE is active: the frames of the entries after it count from the
//   wait:SCENE@SECONDS frame in which it was first seen active. A wait begins once the frames of every earlier entry
//                      have run; when SECONDS of wall-clock time (60 when left out) pass first, the run fails.
//
// Example: "wait:RootScene,30:RightArrow,45:Return,wait:PY01_Section1@120,60:shot:dialog".
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/key_code.h"
#include "platform/scene/engine.h"
#include "platform/ui/screen.h"

namespace qev {

class KeyScript {
 public:
  static constexpr double kDefaultWaitSeconds = 60.0;

  struct Tap {
    int64_t frame;
    platform::KeyCode key;
    int hold;
  };
  struct PointerStep {
    int64_t frame;
    platform::PointerEvent event;  // in the engine's pixels from the bottom left
  };
  struct Shot {
    int64_t frame;
    std::string name;
  };
  struct Wait {
    std::string scene;
    double timeout_seconds;
  };
  // The entries up to the next wait, with the wait that starts them (none for the first).
  struct Segment {
    std::optional<Wait> wait;
    std::vector<Tap> taps;
    std::vector<PointerStep> pointer;
    std::vector<Shot> shots;
    int64_t LastFrame() const;  // 0 when the segment holds no entry
  };

  // nullopt, with `error` naming the bad entry, when any entry is malformed. Pointer steps are turned into the
  // engine's pixels from the bottom left of a screen `screen_height` pixels high.
  static std::optional<KeyScript> Parse(std::string_view text, std::string& error,
                                        int screen_height = platform::Screen::kDefaultHeight);
  const std::vector<Segment>& Segments() const { return segments_; }
  bool HasShots() const;

 private:
  std::vector<Segment> segments_{Segment{}};
};

// Plays a script into an engine's scripted input: call BeforeFrame before every frame and ShotsDue after it.
class KeyScriptPlayer {
 public:
  KeyScriptPlayer(KeyScript script, platform::ScriptedInput& keys);

  // Starts the next segment once its wait is over (the first at once); `wall_seconds` is a monotonic wall clock.
  // False once a wait timed out (then Failure() says which).
  bool BeforeFrame(platform::Engine& engine, double wall_seconds);
  // The names of the screenshots due after the frame that just ran.
  std::vector<std::string> ShotsDue(int64_t frame);
  // Whether a screenshot is due after `frame` (asked while it runs, to draw only the frames that are saved).
  bool ShotDue(int64_t frame) const;
  const std::string& Failure() const { return failure_; }
  // Every segment has started and its last entry has run.
  bool Finished(int64_t frame) const;

 private:
  void StartSegment(size_t index, int64_t base);

  KeyScript script_;
  platform::ScriptedInput& keys_;
  size_t next_ = 0;          // the next segment to start
  int64_t started_end_ = 0;  // the last entry frame of the segments started so far
  std::optional<double> wait_began_;
  std::vector<KeyScript::Shot> shots_;  // started and not yet taken, at absolute frames
  std::string failure_;
};

}  // namespace qev
