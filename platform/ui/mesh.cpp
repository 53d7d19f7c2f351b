#include "platform/ui/mesh.h"

namespace platform {

void Mesh::AddQuad(const Vec3 (&corners)[4], Color color, Vec2 uv_min, Vec2 uv_max) {
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.push_back({corners[0], color, {uv_min.x, uv_min.y}});
  vertices.push_back({corners[1], color, {uv_max.x, uv_min.y}});
  vertices.push_back({corners[2], color, {uv_max.x, uv_max.y}});
  vertices.push_back({corners[3], color, {uv_min.x, uv_max.y}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

}  // namespace platform
