/*
 * Appends quads to a triangle mesh and turns a sprite's pixel rectangle into texture coordinates.
 */
#include "platform/ui/mesh.h"

namespace platform {

void Mesh::AddQuad(const Vec3 (&corners)[4], Color color, Vec2 uv_min, Vec2 uv_max) {
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.push_back({corners[0], color, {uv_min.x, uv_min.y}});
  vertices.push_back({corners[1], color, {uv_max.x, uv_min.y}});
  vertices.push_back({corners[2], color, {uv_max.x, uv_max.y}});
  vertices.push_back({corners[3], color, {uv_min.x, uv_max.y}});
  // Offsetting by base keeps earlier quads intact: the second quad uses 4, 5, 6 and 4, 6, 7.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

void SpriteUv(const Sprite* sprite, Vec2& uv_min, Vec2& uv_max) {
  uv_min = {0, 0};
  uv_max = {1, 1};
  const Texture* t = sprite ? sprite->GetTexture().get() : nullptr;
  if (!t || t->Width() <= 0 || t->Height() <= 0) return;
  const float w = static_cast<float>(t->Width()), h = static_cast<float>(t->Height());
  const PixelRect r = sprite->Rect();
  // Flips y from top-down pixels: in a texture 100 high, y 10 and height 20 give 0.7 to 0.9.
  uv_min = {r.x / w, (h - r.y - r.height) / h};
  uv_max = {(r.x + r.width) / w, (h - r.y) / h};
}

}  // namespace platform
