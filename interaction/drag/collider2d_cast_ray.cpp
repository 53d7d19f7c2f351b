/*
 * Reduces a point to world x and y and asks 2D physics whether the chosen collider is there. Both
 * wrappers end in CastRayPoint; the screen one converts its point first.
 */
#include "interaction/drag/collider2d_cast_ray.h"

#include <algorithm>

#include "interaction/drag/drag_space.h"
#include "platform/scene/game_object.h"

namespace CorvixEngine {

void Collider2DCastRay::Start() {
  if (targetCollider) return;
  if (auto* own = GetComponent<platform::Collider2D>()) targetCollider = own->HandleAs<platform::Collider2D>();
}

bool Collider2DCastRay::CastRayPoint(platform::Vec3 touchPosition, bool isgroup) const {
  const platform::Collider2D* target = targetCollider.Get();
  if (!target) return false;
  const platform::Vec2 p = touchPosition.xy();
  // A collider lying in front of the target makes the single query false, while the group query
  // below still finds the target.
  if (!isgroup) return platform::Physics2D::OverlapPoint(p) == target;
  const auto all = platform::Physics2D::OverlapPointAll(p);
  return std::find(all.begin(), all.end(), target) != all.end();
}

bool Collider2DCastRay::CastRayWithScreenPoint(platform::Vec3 pos, bool isgroup) const {
  return CastRayPoint(ScreenToWorldFromCameraDepth(pos), isgroup);
}

bool Collider2DCastRay::CastRayWithWorldPoint(platform::Vec3 pos, bool isgroup) const {
  return CastRayPoint(pos, isgroup);
}

}  // namespace CorvixEngine
