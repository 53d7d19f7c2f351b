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
  return camera->ScreenToWorldPoint({screen.x, screen.y, screen.z - camera->gameObject().LocalPosition().z});
}

Vec2 ParentSpacePoint(const platform::Component& element, Vec2 world) {
  const platform::GameObject& object = element.gameObject();
  const auto* canvas = object.GetComponentInParent<platform::Canvas>();
  const platform::GameObject* parent = object.Parent();
  const Vec3 point{world.x, world.y, 0};
  if (canvas && canvas->render_mode == platform::RenderMode::WorldSpace) return {0, 0};
  if (!canvas || canvas->EventCamera()) return parent ? parent->InverseTransformPoint(point).xy() : world;
  const platform::Camera* camera = platform::Camera::Main();
  const Vec2 screen = camera ? camera->WorldToScreenPoint(point).xy() : world;
  const auto* parent_rect = parent ? parent->GetComponent<platform::RectTransform>() : nullptr;
  Vec2 local = screen;
  if (parent_rect)
    platform::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent_rect, screen, nullptr, local);
  return local;
}

std::string VectorText(Vec2 v) {
  return fmt::format("({:.2f}, {:.2f})", v.x, v.y);
}

}  // namespace CorvixEngine
