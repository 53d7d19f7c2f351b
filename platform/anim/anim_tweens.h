#pragma once
// Tween shortcuts of the world renderers (see platform/tween/tween.h): bound to the renderer, they die with it.
// Durations are seconds of engine time. Main thread only.

#include "platform/core/math.h"
#include "platform/tween/tween.h"

namespace platform {

class SpriteRenderer;

Tween DOFade(SpriteRenderer& renderer, float alpha, double duration);
Tween DOColor(SpriteRenderer& renderer, Color to, double duration);

}  // namespace platform
