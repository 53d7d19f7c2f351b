#include "platform/anim/animation_events.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/game_object.h"

namespace platform {
namespace {

// Events whose time lies in the window (lo, hi], or [lo, hi] when lo is included, in time order.
void Collect(const std::vector<AnimationEvent>& events, float lo, float hi, bool lo_included,
             std::vector<const AnimationEvent*>& out) {
  const size_t first = out.size();
  for (const AnimationEvent& e : events)
    if (std::isfinite(e.time) && (e.time > lo || (lo_included && e.time == lo)) && e.time <= hi) out.push_back(&e);
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const AnimationEvent* a, const AnimationEvent* b) { return a->time < b->time; });
}

}  // namespace

std::vector<const AnimationEvent*> EventsPassed(const std::vector<AnimationEvent>& events, float length, bool loop,
                                                float from, float to, bool from_included) {
  std::vector<const AnimationEvent*> out;
  if (events.empty() || !(to >= from)) return out;
  if (!loop || !(length > 0)) {
    Collect(events, from, std::min(to, std::max(length, 0.0f)), from_included, out);
    return out;
  }
  if (to - from >= length) {
    // A whole cycle or more in one step: every event once, from where the step began.
    const float start = std::fmod(from, length);
    Collect(events, start, length, true, out);
    Collect(events, 0, start, true, out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  const float start = std::fmod(from, length);
  const float end = start + (to - from);
  Collect(events, start, std::min(end, length), from_included, out);
  // Reaching the cycle's end begins the next one: its start (and what follows, when the step goes on) is passed.
  if (end >= length) Collect(events, 0, end - length, true, out);
  return out;
}

void SendAnimationEvent(GameObject& object, const AnimationEvent& event, std::string_view clip) {
  if (CallComponentMethods(object, event.function, event.text) == 0)
    Log::Warning("animation event \"" + event.function + "\" of clip \"" + std::string(clip) + "\" on \"" +
                 object.Name() + "\": no component method receives it");
}

}  // namespace platform
