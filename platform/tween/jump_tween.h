#pragma once
// The jump tween: an object hops to a world position. Main thread only; the tween conventions are in tween.h.
//
// Over `duration` the straight path from the world position at the tween's start to `end_value` is travelled
// as the tween's ease says, while `num_jumps` (at least one) arcs of equal time lift the object by up to
// `jump_power` world units along the world y axis above that path at each arc's middle; a negative power dips
// below it. Each arc is a parabola in its own time, so the object touches the path between arcs and ends
// exactly at end_value.

#include "platform/core/math.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace platform {

// Bound to the object, like the other transform shortcuts.
Tween DOJump(GameObject& object, Vec3 end_value, float jump_power, int num_jumps, double duration);

}  // namespace platform
