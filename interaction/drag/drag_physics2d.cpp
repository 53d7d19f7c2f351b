/*
 * Leaves the movement to physics: Update polls the pointer, CastRay starts a drag by enabling the
 * joint, and JointInit then feeds it the pointer's world point each frame. moveAllowed carries the
 * drag from press to release.
 */
#include "interaction/drag/drag_physics2d.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace CorvixEngine {

namespace {
constexpr int kPrimaryButton = 0;
}  // namespace

void DragPhysics2D::Awake() {
  joint_ = GetComponent<platform::TargetJoint2D>();
  if (!joint_) joint_ = gameObject().AddComponent<platform::TargetJoint2D>();
}

void DragPhysics2D::Start() {
  joint_->auto_configure_target = false;
  joint_->SetEnabled(false);
}

platform::Vec3 DragPhysics2D::PointerWorldPoint() const {
  return ScreenToWorldFromCameraDepth(platform::Vec3(engine().GetInput().PointerPosition()));
}

void DragPhysics2D::CastRay() {
  const platform::Vec3 w = PointerWorldPoint();
  const auto* own = GetComponent<platform::Collider2D>();
  const auto all = platform::Physics2D::OverlapPointAll(w.xy());
  if (!own || std::find(all.begin(), all.end(), own) == all.end()) return;
  moveAllowed = true;
  joint_->SetEnabled(true);
  // The anchor is in the object's own space, so the grabbed spot stays fixed to the body as it
  // turns.
  joint_->anchor = gameObject().InverseTransformPoint(w).xy();
  DragEnable.Emit(gameObject(), EventArgs{});
}

void DragPhysics2D::JointInit() { joint_->target = PointerWorldPoint().xy(); }

void DragPhysics2D::Update() {
  if (!joint_ || joint_->IsDestroyed()) return;
  const platform::Input& input = engine().GetInput();
  // The press is handled before the release, so when both come in one frame the drag ends at once
  // with the joint off.
  if (input.GetPointerButtonDown(kPrimaryButton)) CastRay();
  if (input.GetPointerButtonUp(kPrimaryButton)) {
    moveAllowed = false;
    joint_->SetEnabled(false);
  }
  if (moveAllowed && canDrag) JointInit();
  else joint_->SetEnabled(false);
}

}  // namespace CorvixEngine
