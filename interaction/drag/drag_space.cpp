/*
 * Brings world points and pointer positions into an element's parent space, by a route that
 * depends on the canvas above it. Under a camera canvas or none, a world point goes through the
 * parent's transform; under an overlay, a screen point goes through the parent's rectangle.
 * ParentSpacePoint starts from a world point and PointerInParentSpace from a screen point, so each
 * converts only on the route that needs the other form.
 */
#include "interaction/drag/drag_space.h"

#include <fmt/format.h>

#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace CorvixEngine {

using platform::Vec2;
using platform::Vec3;

Vec3 ScreenToWorldFromCameraDepth(Vec3 screen) {
  const platform::Camera* camera = platform::Camera::Main();
  if (!camera) return screen;
  // The camera's local z is subtracted to get the depth: a camera at z -10 turns screen z 0 into
  // depth 10.
  return camera->ScreenToWorldPoint({screen.x, screen.y, screen.z - camera->gameObject().LocalPosition().z});
}

namespace {

enum class CanvasKind { Camera, Overlay, World };

// The kind of the nearest canvas above the element; under none it counts as a camera canvas.
CanvasKind KindAbove(const platform::GameObject& element) {
  const auto* canvas = element.GetComponentInParent<platform::Canvas>();
  // Tested first, so a world-space canvas counts as World even when it has an event camera.
  if (canvas && canvas->render_mode == platform::RenderMode::WorldSpace) return CanvasKind::World;
  return !canvas || canvas->EventCamera() ? CanvasKind::Camera : CanvasKind::Overlay;
}

Vec2 WorldToParentLocal(const platform::GameObject& element, Vec3 world) {
  const platform::GameObject* parent = element.Parent();
  return parent ? parent->InverseTransformPoint(world).xy() : world.xy();
}

Vec2 ScreenToParentRect(const platform::GameObject& element, Vec2 screen) {
  const platform::GameObject* parent = element.Parent();
  const auto* rect = parent ? parent->GetComponent<platform::RectTransform>() : nullptr;
  // Stands as the answer when the parent has no rectangle.
  Vec2 local = screen;
  if (rect) platform::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screen, nullptr, local);
  return local;
}

}  // namespace

Vec2 ParentSpacePoint(const platform::Component& element, Vec2 world) {
  const platform::GameObject& object = element.gameObject();
  const Vec3 point{world.x, world.y, 0};
  switch (KindAbove(object)) {
    case CanvasKind::World: return {0, 0};
    case CanvasKind::Camera: return WorldToParentLocal(object, point);
    case CanvasKind::Overlay: break;
  }
  const platform::Camera* camera = platform::Camera::Main();
  // The overlay route takes screen coordinates, so the world point is projected first; with no
  // main camera it is passed on as it is.
  return ScreenToParentRect(object, camera ? camera->WorldToScreenPoint(point).xy() : world);
}

Vec2 PointerInParentSpace(const platform::Component& element, Vec2 screen) {
  const platform::GameObject& object = element.gameObject();
  switch (KindAbove(object)) {
    case CanvasKind::World: return {0, 0};
    case CanvasKind::Camera: return WorldToParentLocal(object, ScreenToWorldFromCameraDepth({screen.x, screen.y, 0}));
    case CanvasKind::Overlay: break;
  }
  return ScreenToParentRect(object, screen);
}

Vec2 AnchoredPositionOf(const platform::GameObject& element) {
  const auto* rect = element.GetComponent<platform::RectTransform>();
  return rect ? rect->AnchoredPosition() : element.LocalPosition().xy();
}

// Makes the same choice as AnchoredPositionOf, so a value read there can be written back; without
// a rectangle the local z is kept.
void SetAnchoredPositionOf(platform::GameObject& element, Vec2 position) {
  if (auto* rect = element.GetComponent<platform::RectTransform>()) rect->SetAnchoredPosition(position);
  else element.SetLocalPosition({position.x, position.y, element.LocalPosition().z});
}

std::string VectorText(Vec2 v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); }

}  // namespace CorvixEngine
