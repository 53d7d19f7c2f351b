#pragma once
// Keys and the real pointer, as seen by one frame. Events are queued (from the window backend's thread, a
// scripted source or a test) and become this frame's state at the engine's input phase:
//   GetKeyDown: pressed during this frame; GetKeyUp: released during this frame; GetKey: held at the frame's end
//   of input (a press and release in one frame give down and up, not held).
// A frame shows at most one press and one release of each key and pointer button: a second one within the same
// frame waits, with every event queued after it, for the next frame, so two quick presses never merge into one.
// Pointer positions are screen pixels with the origin at the bottom left, y up.
// Queue* may be called from any thread; everything else on the main thread.

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/key_code.h"

namespace platform {

struct PointerEvent {
  enum class Kind { Move, ButtonDown, ButtonUp, Enter, Leave };
  Kind kind = Kind::Move;
  Vec2 position;
  int button = 0;
};

class Input;

// Feeds events into Input at the start of each frame (scripted input, replays).
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Feed(int64_t frame, Input& input) = 0;
};

class Input {
 public:
  void QueueKey(KeyCode key, bool down);
  void QueuePointer(const PointerEvent& event);

  // Engine input phase: clears the edges of the last frame, feeds the sources, applies queued events in order.
  void BeginFrame(int64_t frame);

  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool AnyKey() const;
  bool AnyKeyDown() const;

  Vec2 PointerPosition() const { return pointer_position_; }
  bool PointerPresent() const { return pointer_present_; }
  bool GetPointerButton(int button) const;
  bool GetPointerButtonDown(int button) const;
  bool GetPointerButtonUp(int button) const;
  bool MultiTouchEnabled() const { return multi_touch_; }
  void SetMultiTouchEnabled(bool enabled) { multi_touch_ = enabled; }

  // Sources are not owned; remove before destroying them.
  void AddSource(InputSource* source);
  void RemoveSource(InputSource* source);

 private:
  struct Event {
    bool is_key;
    KeyCode key;
    bool down;
    PointerEvent pointer;
  };
  static bool Valid(KeyCode key) { return static_cast<int>(key) >= 0 && static_cast<int>(key) < kMaxKeyCode; }
  // Whether the event would press or release again what this frame already saw pressed or released.
  bool RepeatsAnEdge(const Event& e) const;
  void Apply(const Event& e);

  std::mutex queue_mutex_;
  std::vector<Event> queue_;
  std::vector<Event> deferred_;  // events left for the next frame, before what is queued meanwhile
  std::vector<InputSource*> sources_;
  std::array<bool, kMaxKeyCode> held_{}, down_{}, up_{};
  int down_count_ = 0;
  Vec2 pointer_position_;
  bool pointer_present_ = false;
  std::array<bool, 3> button_held_{}, button_down_{}, button_up_{};
  bool multi_touch_ = true;
};

// Key presses and pointer events laid out by frame number, for tests and --keys scripts.
class ScriptedInput final : public InputSource {
 public:
  // Presses at `frame` and releases `hold_frames` later (at least one frame).
  ScriptedInput& Tap(int64_t frame, KeyCode key, int hold_frames = 1);
  ScriptedInput& Press(int64_t frame, KeyCode key);
  ScriptedInput& Release(int64_t frame, KeyCode key);
  ScriptedInput& Pointer(int64_t frame, const PointerEvent& event);
  void Feed(int64_t frame, Input& input) override;
  bool Finished(int64_t frame) const;  // nothing left at or after frame

 private:
  struct Step {
    int64_t frame;
    bool is_key;
    KeyCode key;
    bool down;
    PointerEvent pointer;
  };
  std::vector<Step> steps_;
};

}  // namespace platform
