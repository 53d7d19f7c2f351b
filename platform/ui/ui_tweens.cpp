/*
 * Builds tweens for the widgets: the colour helpers hand over the graphic with its colour, the
 * others give Tweens::To a getter and a setter.
 */
#include "platform/ui/ui_tweens.h"

#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"

namespace platform {

Tween DOFade(Graphic& graphic, float alpha, double duration) {
  return DOFadeColor(graphic, graphic.color, alpha, duration);
}

Tween DOColor(Graphic& graphic, Color to, double duration) {
  return DOTweenColor(graphic, graphic.color, to, duration);
}

Tween DOFillAmount(Image& image, float to, double duration) {
  // Both lambdas hold image by reference; passing image last binds the tween to it.
  return Tweens::To<float>([&image] { return image.fill_amount; }, [&image](float f) { image.SetFillAmount(f); }, to,
                           duration, image);
}

Tween DOValue(Slider& slider, float to, double duration) {
  return Tweens::To<float>([&slider] { return slider.Value(); }, [&slider](float v) { slider.SetValue(v); }, to,
                           duration, slider);
}

}  // namespace platform
