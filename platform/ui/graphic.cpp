/*
 * Builds the meshes of drawable UI elements and answers their hit tests. The BuildMesh methods
 * here clear the mesh, stop if the object has no RectTransform, and otherwise add geometry in
 * local space, coloured with DrawColor. Image also fits the sprite's aspect and cuts partial
 * fills. Hit testing uses the whole rectangle rather than the mesh, so the empty margins and
 * unfilled part of an Image can still be hit.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/core/text.h"
#include "platform/scene/game_object.h"
#include "platform/ui/blend.h"
#include "platform/ui/canvas.h"

namespace platform {

namespace {

// The quad of a local rectangle, as mesh corners.
void RectCorners(const Rect& r, Vec3 (&corners)[4]) {
  corners[0] = {r.x, r.y, 0};
  corners[1] = {r.x + r.width, r.y, 0};
  corners[2] = {r.x + r.width, r.y + r.height, 0};
  corners[3] = {r.x, r.y + r.height, 0};
}

// A clockwise fan over the rectangle from the centre, covering `amount` of the full turn from `origin`.
void RadialFill(const Rect& r, int origin, float amount, Color color, Vec2 uv_min, Vec2 uv_max, Mesh& out) {
  if (amount <= 0) return;
  const Vec2 c = r.Center();
  const float half_w = r.width / 2, half_h = r.height / 2;
  const float start = kPi / 2 - static_cast<float>(((origin % 4) + 4) % 4) * kPi / 2 - kPi;  // 0: from the bottom
  // A full turn has 64 steps and a quarter turn 16; very small amounts still get 2.
  const int steps = std::max(2, static_cast<int>(std::ceil(64 * amount)));
  auto uv_of = [&](Vec2 p) {
    // A rectangle with no width or height would divide by zero here, so that axis stays at 0.
    const Vec2 t{r.width > 0 ? (p.x - r.x) / r.width : 0, r.height > 0 ? (p.y - r.y) / r.height : 0};
    return LerpPerAxis(uv_min, uv_max, t);
  };
  // The mesh may already hold vertices, so indices count from here: the centre is base and rim
  // point i is base + 1 + i.
  const auto base = static_cast<uint32_t>(out.vertices.size());
  out.vertices.push_back({{c.x, c.y, 0}, color, uv_of(c)});
  for (int i = 0; i <= steps; ++i) {
    const float angle = start - 2 * kPi * amount * static_cast<float>(i) / static_cast<float>(steps);
    const Vec2 d{std::cos(angle), std::sin(angle)};
    // Distances along the ray to the side edges and to the top and bottom edges; the nearer one is
    // where it leaves the rectangle. For 200 by 100 at 45 degrees they are about 141 and 71,
    // giving the rim point (50, 50) from the centre. A ray parallel to an edge pair gets a huge
    // distance, so the other pair decides.
    const float tx = std::fabs(d.x) > 1e-6f ? half_w / std::fabs(d.x) : 1e30f;
    const float ty = std::fabs(d.y) > 1e-6f ? half_h / std::fabs(d.y) : 1e30f;
    const Vec2 p = c + d * std::min(tx, ty);
    out.vertices.push_back({{p.x, p.y, 0}, color, uv_of(p)});
    if (i > 0) {
      const auto v = base + 1 + static_cast<uint32_t>(i);
      out.indices.insert(out.indices.end(), {base, v - 1, v});
    }
  }
}

}  // namespace

Canvas* Graphic::GetCanvas() const { return gameObject().GetComponentInParent<Canvas>(); }

Color Graphic::DrawColor() const { return Multiply(color, transition_tint); }

bool Graphic::Raycast(Vec2 screen, const Camera* camera) const {
  const RectTransform* rect = GetRect();
  if (!rect || !RectTransformUtility::RectangleContainsScreenPoint(*rect, screen, camera)) return false;
  for (const HitFilter* filter : gameObject().GetComponents<HitFilter>())
    if (!filter->IsRaycastLocationValid(screen, camera)) return false;
  // Every enabled mask up the chain must contain the point, not just the nearest, so nested masks
  // narrow each other.
  for (const GameObject* o = &gameObject(); o; o = o->Parent())
    if (const auto* mask = o->GetComponent<RectMask2D>(); mask && mask->IsActiveAndEnabled())
      if (const auto* mask_rect = o->GetComponent<RectTransform>())
        if (!RectTransformUtility::RectangleContainsScreenPoint(*mask_rect, screen, camera)) return false;
  return true;
}

void Graphic::BuildMesh(Mesh& out) const {
  out.Clear();
  const RectTransform* rect = GetRect();
  if (!rect) return;
  Vec3 corners[4];
  RectCorners(rect->LocalRect(), corners);
  out.AddQuad(corners, DrawColor());
}

void Image::SetNativeSize() {
  RectTransform* rect = GetRect();
  if (!sprite || !rect) return;
  rect->SetSize({sprite->Rect().width, sprite->Rect().height});
}

void Image::BuildMesh(Mesh& out) const {
  out.Clear();
  const RectTransform* rect = GetRect();
  if (!rect) return;
  Rect r = rect->LocalRect();
  if (sprite) out.texture = sprite->GetTexture();
  if (preserve_aspect && sprite && sprite->Rect().width > 0 && sprite->Rect().height > 0 && r.width > 0 &&
      r.height > 0) {
    const float aspect = sprite->Rect().width / sprite->Rect().height;
    // The pivot decides where the spare room goes. A square sprite in a 200 by 100 rectangle
    // becomes 100 wide, and a pivot.x of 0.5 moves it 50 to the right.
    if (r.width / r.height > aspect) {
      const float w = r.height * aspect;
      r = {r.x + (r.width - w) * rect->pivot.x, r.y, w, r.height};
    } else {
      const float h = r.width / aspect;
      r = {r.x, r.y + (r.height - h) * rect->pivot.y, r.width, h};
    }
  }
  Vec2 uv_min, uv_max;
  SpriteUv(sprite.get(), uv_min, uv_max);
  const Color c = DrawColor();
  // A full fill is the same as the plain quad, whatever the method or origin.
  if (type == ImageType::Simple || fill_amount >= 1.0f) {
    Vec3 corners[4];
    RectCorners(r, corners);
    out.AddQuad(corners, c, uv_min, uv_max);
    return;
  }
  const float amount = Clamp01(fill_amount);
  if (fill_method == FillMethod::Radial360) {
    RadialFill(r, fill_origin, amount, c, uv_min, uv_max, out);
    return;
  }
  const bool horizontal = fill_method == FillMethod::Horizontal;
  const bool from_far_end = fill_origin == 1;
  // t0 to t1 is the visible share of the axis. An amount of 0.3 from the far end gives 0.7 to 1,
  // so a width of 100 shows its last 30. The texture coordinates are cut by the same share, so the
  // picture is revealed rather than squeezed.
  float t0 = from_far_end ? 1 - amount : 0, t1 = from_far_end ? 1 : amount;
  Rect part = r;
  Vec2 part_uv_min = uv_min, part_uv_max = uv_max;
  if (horizontal) {
    part = {r.x + r.width * t0, r.y, r.width * (t1 - t0), r.height};
    part_uv_min.x = Lerp(uv_min.x, uv_max.x, t0);
    part_uv_max.x = Lerp(uv_min.x, uv_max.x, t1);
  } else {
    part = {r.x, r.y + r.height * t0, r.width, r.height * (t1 - t0)};
    part_uv_min.y = Lerp(uv_min.y, uv_max.y, t0);
    part_uv_max.y = Lerp(uv_min.y, uv_max.y, t1);
  }
  // The mesh then has its texture but no geometry.
  if (amount <= 0) return;
  Vec3 corners[4];
  RectCorners(part, corners);
  out.AddQuad(corners, c, part_uv_min, part_uv_max);
}

void RawImage::SetNativeSize() {
  RectTransform* rect = GetRect();
  if (!texture || !rect) return;
  // The pixel size of the shown part only: a 512 wide texture with a uv_rect width of 0.5 gives
  // 256.
  rect->SetSize({texture->Width() * uv_rect.width, texture->Height() * uv_rect.height});
}

void RawImage::BuildMesh(Mesh& out) const {
  out.Clear();
  const RectTransform* rect = GetRect();
  if (!rect) return;
  out.texture = texture;
  Vec3 corners[4];
  RectCorners(rect->LocalRect(), corners);
  out.AddQuad(corners, DrawColor(), uv_rect.Min(), uv_rect.Max());
}

// Repaired on the way in, so GetText may differ from what the caller passed.
void Text::SetText(std::string_view text) { text_ = text::SanitizeUtf8(text); }

Rect RectMask2D::ScreenBounds(const Camera* camera) const {
  const auto* rect = GetComponent<RectTransform>();
  return rect ? RectTransformUtility::ScreenBounds(*rect, camera) : Rect{};
}

RectMask2D* FindClippingMask(const GameObject& object) {
  // A disabled mask is passed over and the search goes on upwards.
  for (const GameObject* o = &object; o; o = o->Parent())
    if (auto* mask = o->GetComponent<RectMask2D>(); mask && mask->IsActiveAndEnabled()) return mask;
  return nullptr;
}

}  // namespace platform
