#pragma once
// Geometry that graphics and renderers hand to the render layer: coloured, optionally textured triangles in the
// producer's local space (or world space where the producer says so).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/assets/texture.h"

namespace platform {

struct MeshVertex {
  Vec3 position;
  Color color;
  Vec2 uv;  // texture coordinates, (0, 0) at the texture's bottom left
};

struct Mesh {
  std::shared_ptr<const Texture> texture;  // none: plain colour
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles

  void Clear() {
    texture.reset();
    vertices.clear();
    indices.clear();
  }
  // Appends a quad (corners counter-clockwise from the bottom left).
  void AddQuad(const Vec3 (&corners)[4], Color color, Vec2 uv_min = {0, 0}, Vec2 uv_max = {1, 1});
};

// The texture coordinates of a sprite's rectangle (given in pixels from the texture's top left); the whole texture
// when the sprite or its texture is missing or empty.
void SpriteUv(const Sprite* sprite, Vec2& uv_min, Vec2& uv_max);

}  // namespace platform
