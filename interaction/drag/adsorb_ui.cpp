/*
 * Compares two points in the parent's space each frame: the target's, converted from the world
 * position stored in OnEnable, and the element's anchored position. Update keeps the state and
 * announces edges, while AdsorbTarget starts a delayed snap that moves the element itself.
 */
#include "interaction/drag/adsorb_ui.h"

#include "platform/scene/game_object.h"

namespace CorvixEngine {

using platform::Vec2;

platform::MethodTable<AdsorbUI> AdsorbUI::Methods() {
  return {{"AdsorbTarget", platform::ArgumentKind::Float, [](AdsorbUI& self, const platform::EventArgument& time) {
             Vec2 ignored;
             self.AdsorbTarget(time.AsFloat(), ignored);
           }}};
}

// Starts the edge latch level with isActive, so the first Update announces only a difference.
void AdsorbUI::Awake() { isActiveTemp = isActive; }

void AdsorbUI::OnEnable() {
  imgRect = GetComponent<platform::RectTransform>();
  if (target) targetWorldVector = target->Position().xy();  // a rectangle's world position is its object's
}

void AdsorbUI::Update() {
  if (!canAdsorb) return;
  const Vec2 t = ParentSpacePoint(*this, targetWorldVector);
  if (Vec2::Distance(t, AnchoredPositionOf(gameObject())) <= distance) {
    adsorbEvent.Invoke();
    isActive = true;
    state = AdsorbState::IN;
    // isActiveTemp holds the side last announced; later frames inside stop here.
    if (isActiveTemp) return;
    isActiveTemp = true;
    onceAdsorbEvent.Invoke();
    AdsorbTrigger.Emit(*this, {AdsorbState::IN});
  } else {
    isActive = false;
    state = AdsorbState::OUT;
    separateEvent.Invoke();
    if (!isActiveTemp) return;
    isActiveTemp = false;
    AdsorbTrigger.Emit(*this, {AdsorbState::OUT});
  }
}

void AdsorbUI::AdsorbTarget(float time, Vec2& tarPos) {
  tarPos = ParentSpacePoint(*this, targetWorldVector);
  if (IsActiveAndEnabled()) StartRoutine(AimDelay(tarPos, time));
}

// pos is taken by value because the routine outlives the caller's variable, such as the local in
// Methods.
platform::Routine AdsorbUI::AimDelay(Vec2 pos, float delay) {
  co_await platform::WaitSeconds{delay};
  state = AdsorbState::AIM;
  SetAnchoredPositionOf(gameObject(), pos);
  AdsorbTrigger.Emit(*this, {AdsorbState::AIM});
}

}  // namespace CorvixEngine
