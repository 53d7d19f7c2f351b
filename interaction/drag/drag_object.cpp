/*
 * Runs a press, hold and release cycle in Update by polling the pointer. A press that hits the
 * collider sets _canDrag and stores the grab offset; while the button is held, the object goes to
 * the pointer's world point plus that offset; the release clears _canDrag.
 */
#include "interaction/drag/drag_object.h"

#include "interaction/drag/drag_space.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace CorvixEngine {

using platform::Vec3;

namespace {
constexpr int kPrimaryButton = 0;
}  // namespace

void DragObject::Awake() {
  cast_ = GetComponent<Collider2DCastRay>();
  if (!cast_) cast_ = gameObject().AddComponent<Collider2DCastRay>();
}

void DragObject::Update() {
  if (!CanDrag) return;
  const platform::Input& input = engine().GetInput();
  const Vec3 pointer(input.PointerPosition());
  if (input.GetPointerButtonDown(kPrimaryButton)) {
    previousPosition = pointer;
    if (!cast_ || cast_->IsDestroyed() || !cast_->CastRayWithScreenPoint(previousPosition, false)) return;
    _canDrag = true;
    const platform::Camera* camera = platform::Camera::Main();
    offset = gameObject().Position() - (camera ? camera->ScreenToWorldPoint(previousPosition) : previousPosition);
  } else if (input.GetPointerButton(kPrimaryButton)) {
    const Vec3 travel = pointer - previousPosition;
    // Both sides are squared pixels: a travel of (3, 4) gives 25, which the default 25 holds back,
    // while (4, 4) gives 32 and passes.
    if (travel.x * travel.x + travel.y * travel.y + travel.z * travel.z <= static_cast<float>(sqrMinPixelMove)) return;
    previousPosition = pointer;
    if (!_canDrag) return;
    const platform::Camera* camera = platform::Camera::Main();
    gameObject().SetPosition((camera ? camera->ScreenToWorldPoint(pointer) : pointer) + offset);
  } else if (input.GetPointerButtonUp(kPrimaryButton)) {
    _canDrag = false;
  }
}

}  // namespace CorvixEngine
