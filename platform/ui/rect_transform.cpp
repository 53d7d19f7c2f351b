/*
 * Computes rectangles from anchors and parent sizes, and keeps the anchored position and the
 * object's local position in step. Sync takes in moves made on the object, Apply writes the
 * anchored position back, and written_ lets Sync tell the two apart. Sizes are worked out up the
 * parent chain at each call. The utility functions below map between screen and rectangle by
 * meeting a view ray with the rectangle's plane.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/ui/blend.h"
#include "platform/ui/camera.h"

namespace platform {

RectTransform* RectTransform::ParentRect() const {
  GameObject* parent = gameObject().Parent();
  return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::Size() const {
  const RectTransform* parent = ParentRect();
  const Vec2 parent_size = parent ? parent->Size() : Vec2{};
  const Vec2 span = anchor_max - anchor_min;
  // With a parent 800 wide, anchors at 0.25 and 0.75 and a size_delta of 20, the width is 400 + 20
  // = 420. Without a parent rectangle size_delta is the whole size.
  return {parent_size.x * span.x + size_delta.x, parent_size.y * span.y + size_delta.y};
}

// The anchors' share of the size stays the same, so adding the missing difference to size_delta
// gives exactly the wanted size.
void RectTransform::SetSize(Vec2 size) { size_delta = size_delta + (size - Size()); }

Rect RectTransform::LocalRect() const {
  const Vec2 size = Size();
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::AnchorReference() const {
  const RectTransform* parent = ParentRect();
  if (!parent) return {};
  const Rect r = parent->LocalRect();
  // With separate anchors the pivot picks the point between them: in a parent 200 wide with a
  // centred pivot, anchors 0 and 1 and an own pivot of 0.25 give -100 + 200 * 0.25 = -50.
  const Vec2 anchor = LerpPerAxis(anchor_min, anchor_max, pivot);
  return {r.x + r.width * anchor.x, r.y + r.height * anchor.y};
}

void RectTransform::Sync() const {
  const Vec2 local = gameObject().LocalPosition().xy();
  // An unmoved object keeps its stored anchored position even if the parent has changed.
  // Recomputing here would turn a parent's resize into a new offset.
  if (synced_ && local == written_) return;
  anchored_ = local - AnchorReference();
  synced_ = true;
  const_cast<RectTransform*>(this)->written_ = local;
}

void RectTransform::Apply() {
  const Vec2 p = AnchorReference() + anchored_;
  gameObject().SetLocalPosition({p.x, p.y, gameObject().LocalPosition().z});
  // Must match what was just written, or the next Sync would take this for a move from outside.
  written_ = p;
  synced_ = true;
}

Vec2 RectTransform::AnchoredPosition() const {
  Sync();
  return anchored_;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
  anchored_ = position;
  Apply();
}

void RectTransform::PlaceFromDocument() {
  if (!document_anchored_) return;
  SetAnchoredPosition(*document_anchored_);
  // Cleared after use, so a later wake or Refresh does not undo moves made since.
  document_anchored_.reset();
}

void RectTransform::Refresh() {
  // A rectangle still hidden since its document was built has not woken yet: it is laid out where the document
  // puts it, so what reads positions before it is first shown (a grid navigator building its rows) sees them.
  if (document_anchored_) {
    SetAnchoredPosition(*document_anchored_);
    document_anchored_.reset();
    return;
  }
  // Sync comes first: Apply alone would overwrite a move made directly on the object.
  Sync();
  Apply();
}

void RectTransform::Place(Vec2 anchor, Vec2 anchored_position, Vec2 size) {
  anchor_min = anchor_max = anchor;
  size_delta = size;
  // Comes last because the placement depends on the anchors set above.
  SetAnchoredPosition(anchored_position);
}

void RectTransform::Stretch() {
  anchor_min = {0, 0};
  anchor_max = {1, 1};
  size_delta = {0, 0};
  SetAnchoredPosition({0, 0});
}

void RectTransform::WorldCorners(Vec3 (&corners)[4]) const {
  const Rect r = LocalRect();
  const Mat4 m = gameObject().LocalToWorld();
  corners[0] = m.MultiplyPoint({r.x, r.y, 0});
  corners[1] = m.MultiplyPoint({r.x + r.width, r.y, 0});
  corners[2] = m.MultiplyPoint({r.x + r.width, r.y + r.height, 0});
  corners[3] = m.MultiplyPoint({r.x, r.y + r.height, 0});
}

namespace RectTransformUtility {

namespace {

// The point of the rectangle's plane under the screen point: a ray from the screen point along the view, met with
// the plane through the object's origin. `to_world` is the object's local-to-world matrix.
bool PlanePoint(const Mat4& to_world, Vec2 screen, const Camera* camera, Vec3& world) {
  Vec3 origin{screen.x, screen.y, 0};
  // Without a camera world units are pixels, so the ray runs straight along z.
  Vec3 direction{0, 0, 1};
  if (camera) {
    origin = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    direction = camera->Forward();
  }
  const Vec3 normal = to_world.MultiplyVector({0, 0, 1});
  const Vec3 point = to_world.MultiplyPoint({0, 0, 0});
  const float denom = normal.x * direction.x + normal.y * direction.y + normal.z * direction.z;
  // The ray runs along the plane, or the object's scale has flattened the normal to zero; dividing
  // would give no usable point.
  if (std::fabs(denom) < 1e-12f) return false;
  const Vec3 to_plane = point - origin;
  // Distance along the ray to the plane. It may be negative, so a plane behind the starting point
  // is met too.
  const float t = (normal.x * to_plane.x + normal.y * to_plane.y + normal.z * to_plane.z) / denom;
  world = origin + direction * t;
  return true;
}

}  // namespace

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec3& world) {
  return PlanePoint(rect.gameObject().LocalToWorld(), screen, camera, world);
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec2& local) {
  const Mat4 to_world = rect.gameObject().LocalToWorld();
  Vec3 world;
  if (!PlanePoint(to_world, screen, camera, world)) return false;
  local = to_world.Inverse().MultiplyPoint(world).xy();
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen, const Camera* camera) {
  Vec2 local;
  return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) && rect.LocalRect().Contains(local);
}

Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world) {
  return camera ? camera->WorldToScreenPoint(world).xy() : world.xy();
}

Rect ScreenBounds(const RectTransform& rect, const Camera* camera) {
  Vec3 corners[4];
  rect.WorldCorners(corners);
  // Starts inside out, so the first corner replaces both limits.
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (const Vec3& corner : corners) {
    const Vec2 s = WorldToScreenPoint(camera, corner);
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace RectTransformUtility

}  // namespace platform
