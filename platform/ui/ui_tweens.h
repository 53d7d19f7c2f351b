#pragma once
// Tween shortcuts of the widgets (see platform/tween/tween.h): each is bound to its widget and dies with it.
// Durations are seconds of engine time. Main thread only.

#include "platform/core/math.h"
#include "platform/tween/tween.h"

namespace platform {

class Graphic;
class Image;
class Slider;

// The colour's alpha, or the whole colour, of any graphic (images, raw images, texts).
Tween DOFade(Graphic& graphic, float alpha, double duration);
Tween DOColor(Graphic& graphic, Color to, double duration);
// A filled image's fill amount, kept within 0 to 1.
Tween DOFillAmount(Image& image, float to, double duration);
// The slider's value, reported to its listeners as it changes (and kept within its range and steps).
Tween DOValue(Slider& slider, float to, double duration);

}  // namespace platform
