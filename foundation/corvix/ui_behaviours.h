#pragma once
// Small UI behaviours that scenes attach to their own objects: press feedback for a button, a hit switch that lets
// pointer hits through only while an element has the focus, and a window with two alternative panels. Main
// thread only.

#include <string>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/event_data.h"
#include "platform/ui/graphic.h"

namespace CorvixEngine {

// Shrinks its object while the pointer holds it down, and gives back exactly the scale the object had when the
// press began, whatever it was. A second press before the release, or a release without a press, changes
// nothing; a press that the object's disabling cuts short is released then.
//   isLerp false: pressed scale (x * scale, y * scale, 1)
//   isLerp true:  pressed scale (scale, scale, 1)
class ScaleButton : public platform::Component, public platform::PointerDownHandler, public platform::PointerUpHandler {
 public:
  bool isLerp = false;
  float scale = 0.8f;

  template <typename V>
  void Describe(V& v) {
    v.Field("isLerp", isLerp);
    v.Field("scale", scale);
  }
  std::string TypeName() const override { return "CorvixEngine.ScaleButton"; }

  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;
  bool IsPressed() const { return pressed_; }

 protected:
  void OnDisable() override;

 private:
  void Release();
  bool pressed_ = false;
  platform::Vec3 released_scale_;
};

// Pointer hits reach the element on this object only while IsFocus is set, wherever they fall.
class UIFocus : public platform::Component, public platform::HitFilter {
 public:
  bool IsFocus = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("IsFocus", IsFocus);
  }
  std::string TypeName() const override { return "CorvixEngine.UIFocus"; }

  bool IsRaycastLocationValid(platform::Vec2 sp, const platform::Camera* eventCamera) const override;
};

}  // namespace CorvixEngine

// A window with two panels, one per difficulty. When it starts, every button on or under either panel (at any
// depth, also those of a panel hidden at that moment) gets a click listener that hides the window.
class WinDiff : public platform::Component {
 public:
  platform::Handle<platform::GameObject> p1;
  platform::Handle<platform::GameObject> p2;

  template <typename V>
  void Describe(V& v) {
    v.Field("p1", p1);
    v.Field("p2", p2);
  }
  static platform::MethodTable<WinDiff> Methods();
  std::string TypeName() const override { return "WinDiff"; }

  // Shows the window: p1 for diff 0 or 1, p2 for any other value.
  void SetDiff(int diff);

 protected:
  void Start() override;
};
