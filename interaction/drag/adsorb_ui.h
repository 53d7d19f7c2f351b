#pragma once
// Watches the distance between its UI element and a target object, and can snap the element onto the target.
// The target's world position is taken when the component is enabled. Main thread only.
//
// Every frame while canAdsorb: within `distance` (in the parent's units, the boundary included) adsorbEvent
// is called and the state is IN; outside, separateEvent and OUT. Only edges are announced: onceAdsorbEvent
// and AdsorbTrigger IN on coming within the distance, AdsorbTrigger OUT on leaving it, AdsorbTrigger AIM when
// a snap completes (a following frame within the distance sets IN again without announcing it).

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "interaction/drag/drag_space.h"
#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_event.h"

namespace CorvixEngine {

class AdsorbUI : public platform::Component {
 public:
  enum class AdsorbState { OUT = 0, IN = 1, AIM = 2 };
  struct AdsorbEventArgs {
    AdsorbState state = AdsorbState::OUT;
  };
  using AdsorbEvent = platform::UiEvent<>;

  // State changes and snaps of any AdsorbUI; the sender tells which.
  static inline platform::Signal<void(AdsorbUI& sender, const AdsorbEventArgs&)> AdsorbTrigger;

  platform::Vec2 targetWorldVector;
  platform::Handle<platform::GameObject> target;
  bool canAdsorb = true;
  float distance = 100;
  AdsorbEvent adsorbEvent;
  AdsorbEvent separateEvent;
  AdsorbEvent onceAdsorbEvent;
  platform::RectTransform* imgRect = nullptr;  // the element's own rectangle, taken when enabled
  bool isActive = false;
  bool isActiveTemp = false;
  AdsorbState state = AdsorbState::OUT;

  template <typename V>
  void Describe(V& v) {
    v.Field("target", target);
    v.Field("canAdsorb", canAdsorb);
    v.Field("distance", distance);
    v.Field("adsorbEvent", adsorbEvent);
    v.Field("separateEvent", separateEvent);
    v.Field("onceAdsorbEvent", onceAdsorbEvent);
  }
  std::string TypeName() const override { return "CorvixEngine.AdsorbUI"; }
  static platform::MethodTable<AdsorbUI> Methods();

  // Gives the target's parent-space point back at once and snaps the element onto it after `time` seconds,
  // whether or not canAdsorb is set.
  void AdsorbTarget(float time, platform::Vec2& tarPos);
  platform::Routine AimDelay(platform::Vec2 pos, float delay);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
};

}  // namespace CorvixEngine

template <>
struct platform::EnumNames<CorvixEngine::AdsorbUI::AdsorbState> {
  static constexpr std::array<std::pair<CorvixEngine::AdsorbUI::AdsorbState, std::string_view>, 3> kValues{{
      {CorvixEngine::AdsorbUI::AdsorbState::OUT, "OUT"},
      {CorvixEngine::AdsorbUI::AdsorbState::IN, "IN"},
      {CorvixEngine::AdsorbUI::AdsorbState::AIM, "AIM"},
  }};
};
