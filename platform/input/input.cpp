/*
 * Turns queued key and pointer events into the state of one frame. BeginFrame clears the edges,
 * lets the sources add to the queue, then applies the deferred events followed by the queued ones,
 * in order. Apply changes the held state and sets an edge when that state really changes;
 * RepeatsAnEdge decides where the frame has to stop. The mutex covers just the queue, and
 * ScriptedInput feeds its steps through that same queue.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <utility>

namespace platform {

void Input::QueueKey(KeyCode key, bool down) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back({true, key, down, {}});
}

void Input::QueuePointer(const PointerEvent& event) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back({false, KeyCode::None, false, event});
}

void Input::BeginFrame(int64_t frame) {
  down_.fill(false);
  up_.fill(false);
  button_down_.fill(false);
  button_up_.fill(false);
  down_count_ = 0;
  // Loops over a copy, so a Feed may add or remove sources without invalidating the iteration; a
  // source removed that way is still called this frame. The queue lock must not be held here,
  // because Feed calls the Queue methods, which take it.
  for (InputSource* source : std::vector<InputSource*>(sources_)) source->Feed(frame, *this);
  std::vector<Event> events = std::exchange(deferred_, {});
  {
    std::lock_guard lock(queue_mutex_);
    events.insert(events.end(), queue_.begin(), queue_.end());
    queue_.clear();
  }
  for (size_t i = 0; i < events.size(); ++i) {
    if (RepeatsAnEdge(events[i])) {
      // Down, up, down of one key in a frame applies the first two and defers the third with all
      // that follows it. The next frame has cleared edges, so that press then shows as a new one.
      deferred_.assign(events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
      return;
    }
    Apply(events[i]);
  }
}

bool Input::RepeatsAnEdge(const Event& e) const {
  if (e.is_key) {
    if (!Valid(e.key)) return false;
    const auto i = static_cast<size_t>(e.key);
    // A second down while the key is still held is no repeat: it passes here and Apply ignores it,
    // so keyboard auto-repeat does not hold back the queue.
    return e.down ? down_[i] && !held_[i] : up_[i] && held_[i];
  }
  const PointerEvent& p = e.pointer;
  if (p.button < 0 || p.button >= static_cast<int>(button_held_.size())) return false;
  const auto b = static_cast<size_t>(p.button);
  if (p.kind == PointerEvent::Kind::ButtonDown) return button_down_[b] && !button_held_[b];
  if (p.kind == PointerEvent::Kind::ButtonUp) return button_up_[b] && button_held_[b];
  return false;
}

void Input::Apply(const Event& e) {
  if (e.is_key) {
    if (!Valid(e.key)) return;
    const auto i = static_cast<size_t>(e.key);
    if (e.down && !held_[i]) {
      held_[i] = true;
      down_[i] = true;
      ++down_count_;
    } else if (!e.down && held_[i]) {
      held_[i] = false;
      up_[i] = true;
    }
    return;
  }
  const PointerEvent& p = e.pointer;
  // An event with a button outside the range still moves the pointer; just its button state is
  // dropped.
  const bool valid_button = p.button >= 0 && p.button < static_cast<int>(button_held_.size());
  switch (p.kind) {
    case PointerEvent::Kind::Move:
      pointer_position_ = p.position;
      pointer_present_ = true;
      break;
    case PointerEvent::Kind::ButtonDown:
      pointer_position_ = p.position;
      pointer_present_ = true;
      if (valid_button && !button_held_[p.button]) button_held_[p.button] = button_down_[p.button] = true;
      break;
    case PointerEvent::Kind::ButtonUp:
      pointer_position_ = p.position;
      if (valid_button && button_held_[p.button]) {
        button_held_[p.button] = false;
        button_up_[p.button] = true;
      }
      break;
    case PointerEvent::Kind::Enter: pointer_present_ = true; break;
    case PointerEvent::Kind::Leave: pointer_present_ = false; break;
  }
}

bool Input::GetKey(KeyCode key) const { return Valid(key) && held_[static_cast<size_t>(key)]; }
bool Input::GetKeyDown(KeyCode key) const { return Valid(key) && down_[static_cast<size_t>(key)]; }
bool Input::GetKeyUp(KeyCode key) const { return Valid(key) && up_[static_cast<size_t>(key)]; }
bool Input::AnyKey() const {
  return std::any_of(held_.begin(), held_.end(), [](bool b) { return b; });
}
bool Input::AnyKeyDown() const { return down_count_ > 0; }

bool Input::GetPointerButton(int b) const { return b >= 0 && b < 3 && button_held_[b]; }
bool Input::GetPointerButtonDown(int b) const { return b >= 0 && b < 3 && button_down_[b]; }
bool Input::GetPointerButtonUp(int b) const { return b >= 0 && b < 3 && button_up_[b]; }

void Input::AddSource(InputSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void Input::RemoveSource(InputSource* source) { std::erase(sources_, source); }

ScriptedInput& ScriptedInput::Tap(int64_t frame, KeyCode key, int hold_frames) {
  Press(frame, key);
  // Tap(10, key, 0) releases at frame 11, since the hold is raised to one frame.
  return Release(frame + std::max(1, hold_frames), key);
}

ScriptedInput& ScriptedInput::Press(int64_t frame, KeyCode key) {
  steps_.push_back({frame, true, key, true, {}});
  return *this;
}

ScriptedInput& ScriptedInput::Release(int64_t frame, KeyCode key) {
  steps_.push_back({frame, true, key, false, {}});
  return *this;
}

ScriptedInput& ScriptedInput::Pointer(int64_t frame, const PointerEvent& event) {
  steps_.push_back({frame, false, KeyCode::None, false, event});
  return *this;
}

void ScriptedInput::Feed(int64_t frame, Input& input) {
  for (const Step& s : steps_) {
    if (s.frame != frame) continue;
    if (s.is_key) input.QueueKey(s.key, s.down);
    else input.QueuePointer(s.pointer);
  }
}

bool ScriptedInput::Finished(int64_t frame) const {
  // A step at the frame itself counts as left: with a last release at 11, Finished(11) is false
  // and Finished(12) is true.
  return std::none_of(steps_.begin(), steps_.end(), [&](const Step& s) { return s.frame >= frame; });
}

}  // namespace platform
