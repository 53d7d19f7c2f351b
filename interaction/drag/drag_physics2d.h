#pragma once
// Drags a physics body by a target joint fixed at the grab point: a primary press whose world point the
// object's own 2D collider holds enables the joint with its anchor there and raises DragEnable (sender the
// object); every frame while the drag lasts and canDrag is set the joint's target is the pointer's world
// point, so the body follows under physics; the release, or canDrag off, disables the joint. Reads the
// engine's raw pointer every frame. Adds a TargetJoint2D to its object when it has none. Main thread only.

#include <string>

#include "interaction/drag/drag_space.h"
#include "platform/core/signal.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/component.h"

namespace CorvixEngine {

class DragPhysics2D : public platform::Component {
 public:
  static inline platform::Signal<void(platform::GameObject& sender, const EventArgs&)> DragEnable;

  bool moveAllowed = false;  // a drag began on this object
  bool canDrag = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("canDrag", canDrag);
  }
  std::string TypeName() const override { return "CorvixEngine.DragPhysics2D"; }

  // Starts a drag when the press hit the body.
  void CastRay();
  // Moves the joint's target to the pointer's world point.
  void JointInit();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  platform::Vec3 PointerWorldPoint() const;
  platform::TargetJoint2D* joint_ = nullptr;
};

}  // namespace CorvixEngine
