#include "platform/ui/ui_tweens.h"

#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"

namespace platform {

Tween DOFade(Graphic& graphic, float alpha, double duration) {
  return Tweens::To<float>([&graphic] { return graphic.color.a; }, [&graphic](float a) { graphic.color.a = a; },
                           alpha, duration, graphic);
}

Tween DOColor(Graphic& graphic, Color to, double duration) {
  return Tweens::To<Color>([&graphic] { return graphic.color; }, [&graphic](Color c) { graphic.color = c; }, to,
                           duration, graphic);
}

Tween DOFillAmount(Image& image, float to, double duration) {
  return Tweens::To<float>([&image] { return image.fill_amount; }, [&image](float f) { image.SetFillAmount(f); }, to,
                           duration, image);
}

Tween DOValue(Slider& slider, float to, double duration) {
  return Tweens::To<float>([&slider] { return slider.Value(); }, [&slider](float v) { slider.SetValue(v); }, to,
                           duration, slider);
}

}  // namespace platform
