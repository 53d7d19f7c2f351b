#pragma once
// Answers whether a world or screen point hits one chosen 2D collider: targetCollider, or when none is chosen
// the first 2D collider of its own object at the start. With no collider every answer is false. Main thread
// only.

#include <string>

#include "platform/core/math.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace CorvixEngine {

class Collider2DCastRay : public platform::Component {
 public:
  platform::Handle<platform::Collider2D> targetCollider;

  template <typename V>
  void Describe(V& v) {
    v.Field("targetCollider", targetCollider);
  }
  std::string TypeName() const override { return "CorvixEngine.Collider2DCastRay"; }

  // p = (x, y) of the point. Group: true when targetCollider is among all colliders holding p. Single: true
  // when the one collider the point query gives (the nearest the camera, Physics2D::OverlapPoint) is
  // targetCollider.
  bool CastRayPoint(platform::Vec3 touchPosition, bool isgroup) const;
  // CastRayPoint of the screen point's world point (ScreenToWorldFromCameraDepth).
  bool CastRayWithScreenPoint(platform::Vec3 pos, bool isgroup) const;
  bool CastRayWithWorldPoint(platform::Vec3 pos, bool isgroup) const;

 protected:
  void Start() override;
};

}  // namespace CorvixEngine
