#pragma once
// UI rectangles. A RectTransform sits on a UI object and gives it a size, anchors in its parent's rectangle and a
// pivot. The anchored position is the pivot's offset from the anchor reference point in the parent's rectangle; it
// is written to the object's local position, and it stays put when the parent's rectangle changes (the canvases
// re-lay their trees every frame before hit testing and drawing, or Refresh does it at once). Moving the object
// itself (code, tweens) moves the rectangle: the next read takes the new anchored position from the object. Sizes and
// positions are in the parent's local units (canvas units). Main thread only.

#include <optional>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace platform {

class Camera;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the bottom-left corner
  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Center() const { return {x + width / 2, y + height / 2}; }
  Vec2 Size() const { return {width, height}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size_delta{100, 100};  // size minus the anchors' span of the parent

  template <typename V>
  void Describe(V& v) {
    v.Field("anchor_min", anchor_min);
    v.Field("anchor_max", anchor_max);
    v.Field("pivot", pivot);
    v.Field("size_delta", size_delta);
    v.Field("anchored_position", document_anchored_);
  }
  std::string TypeName() const override { return "RectTransform"; }

  // The rectangle of the parent RectTransform; nullptr at a root or under a plain object.
  RectTransform* ParentRect() const;
  Vec2 Size() const;
  void SetSize(Vec2 size);  // keeps the anchors; changes size_delta
  // The rectangle in the object's own local space (its pivot at the origin).
  Rect LocalRect() const;
  Vec2 AnchoredPosition() const;
  void SetAnchoredPosition(Vec2 position);
  // Anchors at one point (both corners) and the size in one call, the usual way code lays out a control.
  void Place(Vec2 anchor, Vec2 anchored_position, Vec2 size);
  // Stretches over the whole parent.
  void Stretch();
  // World corners counter-clockwise from the bottom left.
  void WorldCorners(Vec3 (&corners)[4]) const;
  // Places the object from the anchored position against the parent's current rectangle (the one its document gave,
  // for a rectangle that has not woken yet).
  void Refresh();

 protected:
  // Places the object at the anchored position a document gave: once built, so that the rectangles of objects built
  // inactive have their place before they wake (a parent that measures its children when it is enabled sees them
  // placed), else when it wakes.
  void OnBuilt() override { PlaceFromDocument(); }
  void Awake() override { PlaceFromDocument(); }

 private:
  Vec2 AnchorReference() const;
  // Takes the anchored position from the object when something else moved it.
  void Sync() const;
  void Apply();
  void PlaceFromDocument();
  mutable Vec2 anchored_;
  mutable bool synced_ = false;
  Vec2 written_;  // the local position last written
  // Given by documents, which cannot place a rectangle through the object's position alone (that depends on the
  // parent's size); applied once when the rectangle wakes.
  std::optional<Vec2> document_anchored_;
};

// Conversions between screen points and UI rectangles. `camera` is the camera of the rectangle's canvas (nullptr
// for screen-overlay canvases, where world units are screen pixels).
namespace RectTransformUtility {
// The point of the rectangle's plane under the screen point, in the rectangle's local space; false when the
// camera's view is parallel to the plane.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec2& local);
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* camera, Vec3& world);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen, const Camera* camera);
// The screen point of a world point: through the camera, or unchanged x and y without one.
Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world);
// The screen-aligned bounds of the rectangle's corners seen through the camera.
Rect ScreenBounds(const RectTransform& rect, const Camera* camera);
}  // namespace RectTransformUtility

}  // namespace platform
