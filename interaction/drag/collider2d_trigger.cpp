/*
 * Turns physics trigger notices into signals, setting isTrigger before each emit so that a
 * listener reading it from the sender sees the new value.
 */
#include "interaction/drag/collider2d_trigger.h"

namespace CorvixEngine {

void Collider2DTrigger::OnTriggerEnter2D(platform::Collider2D& other) {
  if (dynamic_cast<platform::BoxCollider2D*>(&other)) isTrigger = true;
  ColliderTrigger.Emit(*this, {ColliderState::IN});
}

void Collider2DTrigger::OnTriggerExit2D(platform::Collider2D& other) {
  if (dynamic_cast<platform::BoxCollider2D*>(&other)) isTrigger = false;
  ColliderTrigger.Emit(*this, {ColliderState::OUT});
}

}  // namespace CorvixEngine
