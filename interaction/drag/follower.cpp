/*
 * Start settles once whether the follower is a UI element; LateUpdate then refreshes the target's
 * position each frame and picks the matching placement, so TargetChecking has to run before either
 * one.
 */
#include "interaction/drag/follower.h"

#include "interaction/drag/drag_space.h"
#include "platform/scene/game_object.h"

namespace CorvixEngine {

void Follower::Start() { SelfChecking(); }

bool Follower::SelfChecking() {
  imageRect = GetComponent<platform::RectTransform>();
  isUI = imageRect != nullptr;
  return isUI;
}

bool Follower::TargetChecking() {
  if (!target) {
    targetRect = nullptr;
    return false;
  }
  targetRect = target->GetComponent<platform::RectTransform>();
  isTargetUI = targetRect != nullptr;
  targetWorldVector = target->Position().xy();
  return true;
}

void Follower::UIFllow() {
  const platform::Vec2 t = ParentSpacePoint(*this, targetWorldVector);
  imageRect->SetAnchoredPosition({t.x + offset.x, t.y + offset.y});
}

void Follower::GoFllow() {
  // A target at (2, 3) with offset (0.5, -1) gives (2.5, 2, 0); the z of both is ignored.
  gameObject().SetPosition({targetWorldVector.x + offset.x, targetWorldVector.y + offset.y, 0});
}

void Follower::LateUpdate() {
  if (!canFollow || !TargetChecking()) return;
  if (isUI && imageRect) UIFllow();
  else GoFllow();
}

}  // namespace CorvixEngine
