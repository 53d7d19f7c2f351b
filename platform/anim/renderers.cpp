/*
 * Turns sprites, textured quads and polylines into coloured meshes in world space, and keeps the
 * clock of particle effects. Each BuildWorldMesh first clears the mesh it is given, places its
 * points with the object's LocalToWorld (a line kept in world space skips this) and colours them
 * through Tinted. The builders keep nothing between calls, so a mesh has to be built again after a
 * change. The particle system makes no geometry: its Update adds up time, from which IsPlaying
 * tells whether the effect has ended.
 */
#include "platform/anim/renderers.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/blend.h"

namespace platform {

Color Renderer2D::GetColorProperty(const std::string& name, Color fallback) const {
  return ResolveColor(material.get(), block_, name, fallback);
}

float Renderer2D::GetFloatProperty(const std::string& name, float fallback) const {
  return ResolveFloat(material.get(), block_, name, fallback);
}

std::shared_ptr<Texture> Renderer2D::GetTextureProperty(const std::string& name) const {
  return ResolveTexture(material.get(), block_, name);
}

Color Renderer2D::Tinted(Color own) const { return Multiply(own, GetColorProperty("_Color")); }

Vec2 SpriteRenderer::LocalSize() const {
  // The negated test also turns away a NaN, so the divisions below get a positive divisor.
  if (!sprite || !(sprite->PixelsPerUnit() > 0)) return {};
  return {sprite->Rect().width / sprite->PixelsPerUnit(), sprite->Rect().height / sprite->PixelsPerUnit()};
}

void SpriteRenderer::BuildWorldMesh(Mesh& out) const {
  out.Clear();
  if (!sprite) return;
  out.texture = sprite->GetTexture();
  const Vec2 size = LocalSize();
  // The pivot is a fraction of the size and lands on the object's origin: a 100 x 50 pixel sprite
  // at 100 pixels per unit is 1 x 0.5 units, and pivot (0.5, 0.5) puts its lower corner at (-0.5,
  // -0.25).
  const float x0 = -sprite->Pivot().x * size.x, y0 = -sprite->Pivot().y * size.y;
  const Mat4 m = gameObject().LocalToWorld();
  const Vec3 corners[4] = {m.MultiplyPoint({x0, y0, 0}), m.MultiplyPoint({x0 + size.x, y0, 0}),
                           m.MultiplyPoint({x0 + size.x, y0 + size.y, 0}), m.MultiplyPoint({x0, y0 + size.y, 0})};
  Vec2 uv_min, uv_max;
  SpriteUv(sprite.get(), uv_min, uv_max);
  // Flipping swaps texture coordinates, not corners, so the quad keeps its place around the pivot.
  if (flip_x) std::swap(uv_min.x, uv_max.x);
  if (flip_y) std::swap(uv_min.y, uv_max.y);
  out.AddQuad(corners, Tinted(color), uv_min, uv_max);
}

void MeshRenderer::BuildWorldMesh(Mesh& out) const {
  out.Clear();
  out.texture = GetTextureProperty(kMainTexture);
  const float x = size.x / 2, y = size.y / 2;
  const Mat4 m = gameObject().LocalToWorld();
  const Vec3 corners[4] = {m.MultiplyPoint({-x, -y, 0}), m.MultiplyPoint({x, -y, 0}), m.MultiplyPoint({x, y, 0}),
                           m.MultiplyPoint({-x, y, 0})};
  out.AddQuad(corners, Tinted(color));
}

void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<size_t>(std::max(count, 0))); }

void LineRenderer::SetPosition(int index, Vec3 position) {
  if (index < 0 || index >= PositionCount()) {
    Log::Warning("LineRenderer on \"" + gameObject().Name() + "\": position " + std::to_string(index) +
                 " is outside the " + std::to_string(PositionCount()) + " positions");
    return;
  }
  positions_[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) return {};
  return positions_[static_cast<size_t>(index)];
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
  if (use_world_space) return positions_;
  std::vector<Vec3> out;
  out.reserve(positions_.size());
  const Mat4 m = gameObject().LocalToWorld();
  for (const Vec3& p : positions_) out.push_back(m.MultiplyPoint(p));
  return out;
}

void LineRenderer::BuildWorldMesh(Mesh& out) const {
  out.Clear();
  // A copy of the positions, so the closing point added for a loop never reaches positions_.
  std::vector<Vec3> points = WorldPositions();
  if (loop && points.size() > 2) points.push_back(points.front());
  if (points.size() < 2) return;
  const float last = static_cast<float>(points.size() - 1);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec3 a0 = points[i], b0 = points[i + 1];
    const Vec2 d = (b0 - a0).xy();
    const float len = d.Length();
    // The length is measured in x and y only. Equal points, or points apart only in z, have no
    // direction to widen across and would divide by zero.
    if (len <= 0) continue;
    const Vec2 n{-d.y / len, d.x / len};
    const Vec2 along{d.x / len, d.y / len};
    // Blending goes by point index, not by distance: with three points the middle one is at 0.5,
    // however unequal the two segments are.
    const float ta = static_cast<float>(i) / last, tb = static_cast<float>(i + 1) / last;
    const float wa = Lerp(start_width, end_width, ta) / 2, wb = Lerp(start_width, end_width, tb) / 2;
    const Color ca = Tinted(LerpColor(start_color, end_color, ta));
    const Color cb = Tinted(LerpColor(start_color, end_color, tb));
    // Inner ends reach a little into the neighbouring segments, so bends show no seams.
    const float reach_a = i > 0 ? wa / 2 : 0.0f, reach_b = i + 2 < points.size() ? wb / 2 : 0.0f;
    const Vec3 a = a0 - Vec3(along * reach_a), b = b0 + Vec3(along * reach_b);
    const auto base = static_cast<uint32_t>(out.vertices.size());
    out.vertices.push_back({{a.x - n.x * wa, a.y - n.y * wa, a.z}, ca, {0, 0}});
    out.vertices.push_back({{b.x - n.x * wb, b.y - n.y * wb, b.z}, cb, {1, 0}});
    out.vertices.push_back({{b.x + n.x * wb, b.y + n.y * wb, b.z}, cb, {1, 1}});
    out.vertices.push_back({{a.x + n.x * wa, a.y + n.y * wa, a.z}, ca, {0, 1}});
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + k);
  }
}

void ParticleSystem::Play() {
  // A call during playback leaves the time alone; an effect that has run out starts again at 0.
  if (!playing_ || !IsPlaying()) time_ = 0;
  playing_ = true;
  paused_ = false;
}

void ParticleSystem::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
}

void ParticleSystem::OnEnable() {
  if (play_on_awake) Play();
}

void ParticleSystem::Update() {
  // The time is not wrapped at the duration. An effect that does not loop ends when time_ reaches
  // duration, although playing_ stays true.
  if (playing_ && !paused_) time_ += static_cast<float>(engine().Time().delta);
}

}  // namespace platform
