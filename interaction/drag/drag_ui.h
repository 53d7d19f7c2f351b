#pragma once
// A UI element the child drags with the pointer, inside optional bounds around its parent's origin; it
// remembers where the last press began and can be sent back there. While the pointer hovers it takes
// imgReduceScale. A button on the same element gives no click at the end of a drag, and clicks again one
// frame after the release. Main thread only; the pointer notices come from the UI event system. A drag that
// ends while canDrag is off still gives the button back.
//
// Positions are anchored positions in the parent rectangle's units.

#include <string>

#include "interaction/drag/drag_space.h"
#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/ui/event_data.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_event.h"

namespace CorvixEngine {

class DragUI : public platform::Component,
               public platform::PointerDownHandler,
               public platform::DragHandler,
               public platform::PointerUpHandler,
               public platform::EndDragHandler,
               public platform::PointerEnterHandler,
               public platform::PointerExitHandler {
 public:
  // The scene-bound list type: its listeners get the element's rectangle.
  using DragEvent = platform::UiEvent<platform::RectTransform*>;

  // Pointer pressed on, released from any DragUI; the sender tells which.
  static inline platform::Signal<void(DragUI& sender, const EventArgs&)> DownPointTrigger;
  static inline platform::Signal<void(DragUI& sender, const EventArgs&)> UpPointTrigger;

  platform::RectTransform* imgRect = nullptr;  // the element's own rectangle, from the start
  platform::Vec2 offset;                       // element position minus pointer position at the press
  platform::Vec3 imgReduceScale = platform::Vec3::One();
  platform::Vec3 imgNormalScale = platform::Vec3::One();
  bool canDrag = true;
  platform::Vec2 content;  // half extent of the allowed area around the parent's origin; (0, 0): no bounds
  DragEvent DownPointerEvent;
  DragEvent UpPointerEvent;
  platform::Vec2 undoPoint;

  template <typename V>
  void Describe(V& v) {
    v.Field("imgReduceScale", imgReduceScale);
    v.Field("imgNormalScale", imgNormalScale);
    v.Field("canDrag", canDrag);
    v.Field("content", content);
    v.Field("DownPointerEvent", DownPointerEvent);
    v.Field("UpPointerEvent", UpPointerEvent);
  }
  std::string TypeName() const override { return "CorvixEngine.DragUI"; }
  static platform::MethodTable<DragUI> Methods();

  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnDrag(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;
  void OnEndDrag(platform::PointerEventData& eventData) override;
  void OnPointerEnter(platform::PointerEventData& eventData) override;
  void OnPointerExit(platform::PointerEventData& eventData) override;

  // True when content is not (0, 0) and pos lies outside it.
  bool CHeckoutContent(platform::Vec2 pos) const;
  void FixUndoPosotion(platform::Vec2 position);
  // Gives undoPoint back at once and puts the element there after `time` seconds.
  void Undo(float time, platform::Vec2& undoPos);
  // After `delay` seconds the element's anchored position becomes pos.
  platform::Routine AimDelay(platform::Vec2 pos, float delay);

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  // A button on the element, made not interactable during a drag, gets it back one frame after the drag's
  // end.
  void RestoreButtonNextFrame();
  platform::Routine GiveButtonBack();
  bool button_held_off_ = false;
};

}  // namespace CorvixEngine
