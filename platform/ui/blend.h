#pragma once
// Colour and vector blends shared by the UI and the renderers.

#include "platform/core/math.h"

namespace platform {

inline Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
inline Color LerpColor(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
// Per axis: x by t.x, y by t.y.
inline Vec2 LerpPerAxis(Vec2 a, Vec2 b, Vec2 t) { return {Lerp(a.x, b.x, t.x), Lerp(a.y, b.y, t.y)}; }

}  // namespace platform
