#pragma once
// Announces colliders entering and leaving the trigger area of its object's 2D colliders, through the
// process-wide ColliderTrigger (sender this component). isTrigger follows box colliders only: a box entering
// sets it, a box leaving clears it; the announcements cover every collider. Notices arrive after the physics
// step. Main thread only.

#include <string>

#include "platform/core/signal.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/component.h"

namespace CorvixEngine {

class Collider2DTrigger : public platform::Component, public platform::TriggerListener2D {
 public:
  enum class ColliderState { OUT = 0, IN = 1 };
  struct ColliderEventArgs {
    ColliderState state = ColliderState::OUT;
  };

  static inline platform::Signal<void(Collider2DTrigger& sender, const ColliderEventArgs&)> ColliderTrigger;

  bool isTrigger = false;

  std::string TypeName() const override { return "CorvixEngine.Collider2DTrigger"; }

  void OnTriggerEnter2D(platform::Collider2D& other) override;
  void OnTriggerExit2D(platform::Collider2D& other) override;
};

}  // namespace CorvixEngine
