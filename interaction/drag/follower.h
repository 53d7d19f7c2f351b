#pragma once
// Keeps its object glued to a target with an offset, after all updates of each frame. A UI follower takes the
// target's world position into its parent's space (see ParentSpacePoint) plus (offset.x, offset.y) as its
// anchored position; any other follower is placed at the world point (target x + offset.x, target y +
// offset.y, 0). Deprecated in favour of the engine's position constraint; kept for the scenes that hold it.
// Main thread only.

#include <string>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/rect_transform.h"

namespace CorvixEngine {

class Follower : public platform::Component {
 public:
  platform::Handle<platform::GameObject> target;
  platform::Vec3 offset;  // x and y are used
  bool isUI = false;
  bool isTargetUI = false;                        // informational
  platform::RectTransform* imageRect = nullptr;   // the follower's own rectangle, from the start
  platform::RectTransform* targetRect = nullptr;  // the target's, looked up every frame
  platform::Vec2 targetWorldVector;
  bool canFollow = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("target", target);
    v.Field("offset", offset);
    v.Field("canFollow", canFollow);
  }
  std::string TypeName() const override { return "CorvixEngine.Follower"; }

  // Whether the follower is a UI element (sets imageRect and isUI).
  bool SelfChecking();
  // Finds the target's rectangle and world position; false when there is no target.
  bool TargetChecking();
  void UIFllow();
  void GoFllow();

 protected:
  void Start() override;
  void LateUpdate() override;
};

}  // namespace CorvixEngine
