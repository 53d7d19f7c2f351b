#pragma once
// Controls the pointer and the selection act on. A Selectable tints its target graphic by its state (normal,
// highlighted while the pointer is over it, pressed, selected, disabled when not interactable), fading over
// fade_duration seconds of real time. Main thread only.

#include <string>
#include <vector>

#include "platform/core/describe.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/event_data.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_event.h"

namespace platform {

struct ColorBlock {
  Color normal = Color::White();
  Color highlighted{0.96f, 0.96f, 0.96f, 1};
  Color pressed{0.78f, 0.78f, 0.78f, 1};
  Color selected{0.96f, 0.96f, 0.96f, 1};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
  float color_multiplier = 1.0f;
  float fade_duration = 0.1f;  // seconds; 0 switches at once

  template <typename V>
  void Describe(V& v) {
    v.Field("normal", normal);
    v.Field("highlighted", highlighted);
    v.Field("pressed", pressed);
    v.Field("selected", selected);
    v.Field("disabled", disabled);
    v.Field("color_multiplier", color_multiplier);
    v.Field("fade_duration", fade_duration);
  }
};

class Selectable;

enum class NavigationMode { None, Horizontal, Vertical, Automatic, Explicit };

template <>
struct EnumNames<NavigationMode> {
  static constexpr std::array<std::pair<NavigationMode, std::string_view>, 5> kValues{{
      {NavigationMode::None, "None"},
      {NavigationMode::Horizontal, "Horizontal"},
      {NavigationMode::Vertical, "Vertical"},
      {NavigationMode::Automatic, "Automatic"},
      {NavigationMode::Explicit, "Explicit"},
  }};
};

struct Navigation {
  NavigationMode mode = NavigationMode::Automatic;
  Handle<Selectable> select_on_up, select_on_down, select_on_left, select_on_right;  // Explicit mode

  template <typename V>
  void Describe(V& v) {
    v.Field("mode", mode);
    v.Field("select_on_up", select_on_up);
    v.Field("select_on_down", select_on_down);
    v.Field("select_on_left", select_on_left);
    v.Field("select_on_right", select_on_right);
  }
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public SelectHandler,
                   public DeselectHandler,
                   public MoveHandler {
 public:
  ColorBlock colors;
  Navigation navigation;
  Handle<Graphic> target_graphic;  // the graphic that shows the state; defaults to the object's own graphic

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  SelectionState CurrentState() const;
  bool IsPointerInside() const { return pointer_inside_; }
  bool IsPointerDown() const { return pointer_down_; }
  // Makes this the event system's selected object.
  void Select();
  // The fields every control has; each control's Describe starts with them.
  template <typename V>
  void DescribeSelectable(V& v) {
    v.Field("interactable", interactable_);
    v.Field("colors", colors);
    v.Field("navigation", navigation);
    v.Field("target_graphic", target_graphic);
  }

  // The neighbour a move would select from here: Explicit mode gives the set one; Automatic (and the matching axis
  // of Horizontal and Vertical) the nearest interactable selectable ahead on the screen; nullptr otherwise.
  Selectable* FindSelectable(MoveDirection direction) const;
  // Every enabled selectable on an active object, in the order they were enabled.
  static const std::vector<Selectable*>& AllSelectables();

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnMove(MoveDirection direction) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Where a control is on the screen, for automatic navigation.
  Vec2 ScreenCenter() const;
  // Sets the transition target at once (no fade), for state changes code asks for.
  void ApplyTransition(bool instant);

 private:
  Graphic* TargetGraphic() const;
  bool interactable_ = true;
  bool pointer_inside_ = false;
  bool pointer_down_ = false;
  bool has_selection_ = false;
  Color fade_from_ = Color::White();
  Color fade_to_ = Color::White();
  float fade_elapsed_ = 0;
  float fade_length_ = 0;
};

class Button : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  // Listeners receive the button that was clicked.
  using ClickEvent = UiEvent<Button&>;
  ClickEvent on_click;

  template <typename V>
  void Describe(V& v) {
    DescribeSelectable(v);
    v.Field("on_click", on_click);
  }
  std::string TypeName() const override { return "Button"; }
  static MethodTable<Button> Methods();

  // Clicks from code: the listeners run when the button is active, enabled and interactable.
  void Press();
  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit() override;
};

class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  UiEvent<bool> on_value_changed;
  Handle<Graphic> graphic;  // the check mark: shown while on
  Handle<ToggleGroup> group;

  template <typename V>
  void Describe(V& v) {
    DescribeSelectable(v);
    v.Field("is_on", is_on_);
    v.Field("graphic", graphic);
    v.Field("group", group);
    v.Field("on_value_changed", on_value_changed);
  }
  std::string TypeName() const override { return "Toggle"; }
  static MethodTable<Toggle> Methods();

  bool IsOn() const { return is_on_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit() override;

 protected:
  void Start() override;

 private:
  void Set(bool on, bool notify);
  void UpdateGraphic();
  bool is_on_ = false;
};

// At most one toggle of a group is on; with allow_switch_off false, clicking the one that is on keeps it on.
class ToggleGroup : public Component {
 public:
  bool allow_switch_off = false;
  template <typename V>
  void Describe(V& v) {
    v.Field("allow_switch_off", allow_switch_off);
  }
  std::string TypeName() const override { return "ToggleGroup"; }
  std::vector<Toggle*> ActiveToggles() const;

 private:
  friend class Toggle;
  void Register(Toggle* toggle);
  void NotifyOn(Toggle* toggle);
  std::vector<Handle<Toggle>> toggles_;
};

}  // namespace platform
