/*
 * Lists the methods that scene documents may bind events to, and registers the UI component types
 * by name. Each control's table starts with the shared entries from ControlMethods and continues
 * with its own. The strings are what documents refer to, so renaming one breaks the documents that
 * use it, even if the C++ name stays.
 */
#include "platform/ui/ui_components.h"

#include "platform/scene/component_registry.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"

namespace platform {
namespace {

// What every control offers bindings, followed by its own methods.
template <typename T>
MethodTable<T> ControlMethods(MethodTable<T> own) {
  // The shared methods belong to Selectable but are wrapped for T, so that they fit in the same
  // table as the control's own methods.
  MethodTable<T> table{MakeMethod<T>("SetInteractable", &Selectable::SetInteractable),
                       MakeMethod<T>("Select", &Selectable::Select)};
  // The parameter was taken by value, so its entries can be moved out without touching the
  // caller's table.
  for (Method<T>& m : own) table.push_back(std::move(m));
  return table;
}

}  // namespace

// Image and Text list just their own method, without the shared SetInteractable and Select
// entries.
MethodTable<Image> Image::Methods() { return {MakeMethod<Image>("SetFillAmount", &Image::SetFillAmount)}; }

MethodTable<Text> Text::Methods() { return {MakeMethod<Text>("SetText", &Text::SetText)}; }

MethodTable<Button> Button::Methods() { return ControlMethods<Button>({MakeMethod<Button>("Press", &Button::Press)}); }

MethodTable<Toggle> Toggle::Methods() {
  // The notifying setter is bound, so a document's call also switches off the rest of the group
  // and runs on_value_changed if the state changes.
  return ControlMethods<Toggle>({MakeMethod<Toggle>("SetIsOn", &Toggle::SetIsOn)});
}

MethodTable<Slider> Slider::Methods() {
  // Both entries end in Slider::Set with notification: on a range of 0 to 10, SetNormalizedValue
  // with 0.5 does the same as SetValue with 5.
  return ControlMethods<Slider>({MakeMethod<Slider>("SetValue", &Slider::SetValue),
                                 MakeMethod<Slider>("SetNormalizedValue", &Slider::SetNormalizedValue)});
}

MethodTable<Scrollbar> Scrollbar::Methods() {
  return ControlMethods<Scrollbar>({MakeMethod<Scrollbar>("SetValue", &Scrollbar::SetValue)});
}

MethodTable<Dropdown> Dropdown::Methods() {
  return ControlMethods<Dropdown>({MakeMethod<Dropdown>("SetValue", &Dropdown::SetValue),
                                   MakeMethod<Dropdown>("Show", &Dropdown::Show),
                                   MakeMethod<Dropdown>("Hide", &Dropdown::Hide)});
}

MethodTable<InputField> InputField::Methods() {
  return ControlMethods<InputField>({MakeMethod<InputField>("SetText", &InputField::SetText)});
}

void RegisterUiComponents() {
  ComponentRegistry& registry = ComponentRegistry::Shared();
  registry.Register<RectTransform>("RectTransform");
  // Refers to the type by the name registered just above, so the two strings must stay equal.
  registry.SetRectType("RectTransform");
  registry.Register<Camera>("Camera");
  registry.Register<Canvas>("Canvas");
  registry.Register<EventSystem>("EventSystem");
  registry.Register<InputModule>("InputModule");
  registry.Register<Image>("Image");
  registry.Register<RawImage>("RawImage");
  registry.Register<Text>("Text");
  registry.Register<RectMask2D>("RectMask2D");
  // A new component needs its own line here, with the same string its TypeName() returns.
  registry.Register<Button>("Button");
  registry.Register<Toggle>("Toggle");
  registry.Register<ToggleGroup>("ToggleGroup");
  registry.Register<Slider>("Slider");
  registry.Register<Scrollbar>("Scrollbar");
  registry.Register<Dropdown>("Dropdown");
  registry.Register<ScrollRect>("ScrollRect");
  registry.Register<GridLayoutGroup>("GridLayoutGroup");
  registry.Register<InputField>("InputField");
}

}  // namespace platform
