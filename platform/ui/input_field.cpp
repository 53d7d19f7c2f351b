/*
 * Holds an edited string and the focus state that decides whether keys reach it. Typed and
 * assigned text both go through Set, which filters, stores, refreshes the display and then
 * notifies. Clicks, selection and submit start an edit; submit, deselection, disabling or an Enter
 * key end it. Both switches record the frame, so one key press seen by both OnSubmit and Update
 * acts once.
 */
#include "platform/ui/input_field.h"

#include "platform/core/text.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace platform {

namespace {
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
}  // namespace

std::string InputField::Filter(std::string_view input) const {
  std::u32string out;
  bool has_point = false;
  for (char32_t c : text::DecodeUtf8Lenient(input)) {
    // The limit counts characters kept so far, so rejected ones use up none of it.
    if (character_limit > 0 && static_cast<int>(out.size()) >= character_limit) break;
    bool keep = false;
    switch (content_type) {
      case ContentType::Standard: keep = c >= 0x20 && c != 0x7F; break;
      case ContentType::Alphanumeric: keep = IsDigit(c) || IsAsciiLetter(c); break;
      // The minus must be the first character kept, not the first given: "a-5" becomes "-5".
      case ContentType::IntegerNumber: keep = IsDigit(c) || (c == U'-' && out.empty()); break;
      case ContentType::DecimalNumber:
        // Later points are dropped and the digits stay: "1.2.3" becomes "1.23".
        keep = IsDigit(c) || (c == U'-' && out.empty()) || (c == U'.' && !has_point);
        has_point = has_point || (keep && c == U'.');
        break;
    }
    if (keep) out.push_back(c);
  }
  return text::EncodeUtf8(out);
}

void InputField::Set(std::string_view input, bool notify) {
  std::string filtered = Filter(input);
  // Compared after filtering, so a rejected key causes no display update and no event.
  if (filtered == text_) return;
  text_ = std::move(filtered);
  UpdateDisplay();
  if (notify) on_value_changed.Invoke(text_);
}

void InputField::UpdateDisplay() {
  if (Text* t = text_component.Get()) t->SetText(text_);
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

bool InputField::AlreadyToggledThisFrame() const { return toggled_frame_ == engine().Time().frame; }
void InputField::MarkToggled() { toggled_frame_ = engine().Time().frame; }

void InputField::ActivateInputField() {
  if (focused_ || !IsActiveAndEnabled() || !Interactable()) return;
  focused_ = true;
  MarkToggled();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a listener that calls DeactivateInputField again returns at once
  // instead of recursing.
  focused_ = false;
  MarkToggled();
  on_end_edit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerButton::Left) ActivateInputField();
}

void InputField::OnSubmit() {
  if (AlreadyToggledThisFrame()) return;
  if (focused_) DeactivateInputField();
  else ActivateInputField();
}

void InputField::OnSelect() {
  Selectable::OnSelect();
  ActivateInputField();
}

void InputField::OnDeselect() {
  DeactivateInputField();
  Selectable::OnDeselect();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::Update() {
  Selectable::Update();
  // The Return press that began the edit through OnSubmit must not end it in the same frame.
  if (!focused_ || AlreadyToggledThisFrame()) return;
  const Input& input = engine().GetInput();
  if (input.GetKeyDown(KeyCode::Return) || input.GetKeyDown(KeyCode::KeypadEnter)) {
    DeactivateInputField();
    return;
  }
  // Keys of one frame are added as digits, then letters in lower case, then a space, whatever
  // order they were pressed in.
  std::string typed;
  for (int k = static_cast<int>(KeyCode::Alpha0); k <= static_cast<int>(KeyCode::Alpha9); ++k)
    if (input.GetKeyDown(static_cast<KeyCode>(k))) typed.push_back(static_cast<char>('0' + k - 48));
  for (int k = static_cast<int>(KeyCode::A); k <= static_cast<int>(KeyCode::Z); ++k)
    if (input.GetKeyDown(static_cast<KeyCode>(k))) typed.push_back(static_cast<char>('a' + k - 97));
  if (input.GetKeyDown(KeyCode::Space)) typed.push_back(' ');
  if (input.GetKeyDown(KeyCode::Backspace) && !text_.empty()) {
    std::u32string points = text::DecodeUtf8Lenient(text_);
    points.pop_back();
    // The removal comes before the typed keys: "ab" with Backspace and C in one frame becomes
    // "ac", reported as one change.
    Set(text::EncodeUtf8(points) + typed, true);
  } else if (!typed.empty()) {
    Set(text_ + typed, true);
  }
}

}  // namespace platform
