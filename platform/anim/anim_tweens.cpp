/*
 * Forwards to the shared colour tween helpers, passing the renderer to bind to and its color
 * field.
 */
#include "platform/anim/anim_tweens.h"

#include "platform/anim/renderers.h"

namespace platform {

Tween DOFade(SpriteRenderer& renderer, float alpha, double duration) {
  return DOFadeColor(renderer, renderer.color, alpha, duration);
}

Tween DOColor(SpriteRenderer& renderer, Color to, double duration) {
  return DOTweenColor(renderer, renderer.color, to, duration);
}

}  // namespace platform
