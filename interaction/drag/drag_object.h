#pragma once
// Drags its object with the raw primary pointer (mouse or touch) once a press hit the object's
// Collider2DCastRay (single-point query), moving it only when the pointer has travelled more than 5 pixels
// since the press or the last move, and keeping the grab offset: the point under the pointer at the press
// stays under it. Reads the engine's pointer every frame, not the UI event system. Adds a Collider2DCastRay
// to its object when it has none. Main thread only.

#include <string>

#include "interaction/drag/collider2d_cast_ray.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace CorvixEngine {

class DragObject : public platform::Component {
 public:
  platform::Vec3 previousPosition;  // pointer screen position at the press or the last applied move
  int sqrMinPixelMove = 25;         // squared pixels the pointer must exceed before the object moves
  platform::Vec3 offset;            // object position minus the pointer's world point at the press
  bool CanDrag = true;
  bool _canDrag = false;  // a drag that began on this object is under way

  template <typename V>
  void Describe(V& v) {
    v.Field("CanDrag", CanDrag);
  }
  std::string TypeName() const override { return "CorvixEngine.DragObject"; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  Collider2DCastRay* cast_ = nullptr;
};

}  // namespace CorvixEngine
