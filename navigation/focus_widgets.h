#pragma once
// Small components that go with focus navigation: the cursor graphic the hub moves and clicks, the selection notice
// of the directional navigator, a focus frame, a size keeper, a button locked while its sound plays, a radio-button
// group and a per-control key override for the UI's own selection. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/document.h"
#include "platform/scene/handle.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace QEVUtils_1_0 {

// The cursor hand. It mirrors itself at the right and lower screen edges so it stays visible.
class Cursor : public platform::Component {
 public:
  platform::Handle<platform::GameObject> _pointer;      // its first child is the hand picture
  platform::Handle<platform::GameObject> _check_point;  // at the hand's tip

  template <typename V>
  void Describe(V& v) {
    v.Field("_pointer", _pointer);
    v.Field("_check_point", _check_point);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.Cursor"; }
  // Fires the trigger "click" on the cursor's own animator (the hub calls it when the virtual button is released).
  void ShowClick();

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  platform::Handle<platform::Canvas> _canvas;  // the enclosing canvas, looked up at start
};

// The notice the directional navigator fires whenever a key step lands on this object.
class CursorEvent : public platform::Component {
 public:
  platform::UiEvent<> eventOnSelect;
  std::string TypeName() const override { return "QEVUtils_1_0.CursorEvent"; }
};

// A focus frame made from a template as a hidden child when the component starts.
class FrameFocus : public platform::Component {
 public:
  std::shared_ptr<platform::ObjectTemplate> _prefab;

  template <typename V>
  void Describe(V& v) {
    v.Field("_prefab", _prefab);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.FrameFocus"; }
  // True only while the frame exists and is shown; setting shows or hides it when it exists.
  bool Show() const;
  void SetShow(bool show);

 protected:
  void Start() override;

 private:
  platform::Handle<platform::GameObject> _go;
};

// Sizes its rectangle to the largest one of the aspect ratio (width over height) inside the bounds (UI units).
// A bound of 0 is unset: with one bound set, the other side follows from the ratio. A ratio that is not a positive
// finite number leaves the rectangle as it is.
class AspectKeeper : public platform::Component {
 public:
  float _maxW = 0;
  float _maxH = 0;
  float _aspectRatio = 1;

  template <typename V>
  void Describe(V& v) {
    v.Field("_maxW", _maxW);
    v.Field("_maxH", _maxH);
    v.Field("_aspectRatio", _aspectRatio);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.AspectKeeper"; }
  void SetBound(float w, float h);
  void Fit(float aspect_ratio);
  void Fit();

 protected:
  // Until a bound is set, takes the rectangle's size (one frame after start) as the bounds.
  void Start() override;
};

// The ask-again button, locked while its sound plays.
class AudioAgainButton : public platform::Component {
 public:
  platform::UiEvent<int> _radioEventHandler;  // never raised by this component
  platform::Handle<platform::Button> _button;

  template <typename V>
  void Describe(V& v) {
    v.Field("_button", _button);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.AudioAgainButton"; }
  void SetValue(bool isAudio);  // interactable exactly when isAudio is false

 protected:
  void Start() override { SetValue(false); }
};

// Buttons of which the chosen one is not interactable; a click raises the group's event with the button's index.
class RadioButtons : public platform::Component {
 public:
  using RadioEvent = platform::UiEvent<int>;
  RadioEvent _radioEventHandler;
  std::vector<platform::Handle<platform::Button>> _buttons;

  template <typename V>
  void Describe(V& v) {
    v.Field("_buttons", _buttons);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.RadioButtons"; }
  // Drops the listeners code added to the group and to its buttons (scene wiring stays) and wires the buttons.
  void Init();
  void SetValue(int i0);  // every button interactable except i0 (all when i0 is outside the array)

 protected:
  void Start() override { Init(); }
};

}  // namespace QEVUtils_1_0

// The cross-axis moves of a one-axis control and every move of a control without navigation, while its object is
// the UI event system's selected object.
class AddNavigation : public platform::Component {
 public:
  platform::Handle<platform::Selectable> up, down, left, right;

  template <typename V>
  void Describe(V& v) {
    v.Field("up", up);
    v.Field("down", down);
    v.Field("left", left);
    v.Field("right", right);
  }
  std::string TypeName() const override { return "AddNavigation"; }

 protected:
  void Update() override;
};
