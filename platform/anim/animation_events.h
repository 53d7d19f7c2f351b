#pragma once
// When a clip's playback calls its events (animator states and legacy animation clips alike). Main thread only.

#include <string_view>
#include <vector>

#include "platform/anim/animator_controller.h"

namespace platform {

class GameObject;

// The events of a clip `length` seconds long that its playback passes going from `from` to `to` seconds of its
// time, in the order passed, each at most once: times after `from` up to `to` (and `from` itself when
// from_included, as on the first step after the clip started). A looping clip wraps (its times count again in
// every cycle; a step of a whole cycle or more passes each event once); a clip that does not loop passes its
// events within its length only. Events at a time that is not a finite number are never passed.
std::vector<const AnimationEvent*> EventsPassed(const std::vector<AnimationEvent>& events, float length, bool loop,
                                                float from, float to, bool from_included);

// Calls the event's method on the object's components (CallComponentMethods); a warning names the clip when none
// receives it.
void SendAnimationEvent(GameObject& object, const AnimationEvent& event, std::string_view clip);

}  // namespace platform
