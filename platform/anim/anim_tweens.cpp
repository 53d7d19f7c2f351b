#include "platform/anim/anim_tweens.h"

#include "platform/anim/renderers.h"

namespace platform {

Tween DOFade(SpriteRenderer& renderer, float alpha, double duration) {
  return Tweens::To<float>([&renderer] { return renderer.color.a; }, [&renderer](float a) { renderer.color.a = a; },
                           alpha, duration, renderer);
}

Tween DOColor(SpriteRenderer& renderer, Color to, double duration) {
  return Tweens::To<Color>([&renderer] { return renderer.color; }, [&renderer](Color c) { renderer.color = c; }, to,
                           duration, renderer);
}

}  // namespace platform
