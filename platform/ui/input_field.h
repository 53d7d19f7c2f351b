#pragma once
// A one-line text entry. Clicking it (or selecting it) starts editing; while editing, letter, digit and space keys
// add characters, Backspace removes the last character (a whole UTF-8 character), Return or keypad Enter ends the
// edit. Text set from code is filtered the same way as typed text: by content_type and character_limit.
// on_value_changed reports every change of the text; on_end_edit the text when editing ends. Main thread only.

#include <string>

#include "platform/core/describe.h"
#include "platform/ui/selectable.h"

namespace platform {

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric };

template <>
struct EnumNames<ContentType> {
  static constexpr std::array<std::pair<ContentType, std::string_view>, 4> kValues{{
      {ContentType::Standard, "Standard"},
      {ContentType::IntegerNumber, "IntegerNumber"},
      {ContentType::DecimalNumber, "DecimalNumber"},
      {ContentType::Alphanumeric, "Alphanumeric"},
  }};
};

class InputField : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  Handle<Text> text_component;
  Handle<Graphic> placeholder;  // shown while the text is empty
  int character_limit = 0;      // characters (code points); 0 = no limit
  ContentType content_type = ContentType::Standard;
  UiEvent<const std::string&> on_value_changed;
  UiEvent<const std::string&> on_end_edit;

  template <typename V>
  void Describe(V& v) {
    DescribeSelectable(v);
    v.Field("text", text_);
    v.Field("text_component", text_component);
    v.Field("placeholder", placeholder);
    v.Field("character_limit", character_limit);
    v.Field("content_type", content_type);
    v.Field("on_value_changed", on_value_changed);
    v.Field("on_end_edit", on_end_edit);
  }
  std::string TypeName() const override { return "InputField"; }
  static MethodTable<InputField> Methods();

  const std::string& GetText() const { return text_; }
  void SetText(std::string_view text) { Set(text, true); }
  void SetTextWithoutNotify(std::string_view text) { Set(text, false); }
  bool IsFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit() override;
  void OnSelect() override;
  void OnDeselect() override;

 protected:
  void Start() override { UpdateDisplay(); }
  void Update() override;
  void OnDisable() override;

 private:
  void Set(std::string_view text, bool notify);
  std::string Filter(std::string_view text) const;
  void UpdateDisplay();
  std::string text_;
  bool AlreadyToggledThisFrame() const;
  void MarkToggled();
  bool focused_ = false;
  int64_t toggled_frame_ = -1;  // Return both ends an edit and submits: one key press does one of them
};

}  // namespace platform
