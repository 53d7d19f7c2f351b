#pragma once
// A drop-down: a caption showing the chosen option and, when clicked, a list of the options over the rest of the
// canvas (with a full-screen blocker behind it that closes the list). Options and the value are reachable from code;
// on_value_changed reports the chosen index when it changes; on_opened fires once the list is shown, its entries in
// place (ListItems), so scenes can put the remote's focus on them. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/selectable.h"

namespace platform {

class Dropdown : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
    template <typename V>
    void Describe(V& v) {
      v.Field("text", text);
      v.Field("image", image);
    }
  };

  std::vector<OptionData> options;
  Handle<Text> caption_text;
  Handle<Image> caption_image;
  float item_height = 40.0f;  // canvas units of a list entry
  UiEvent<int> on_value_changed;
  UiEvent<> on_opened;

  template <typename V>
  void Describe(V& v) {
    DescribeSelectable(v);
    v.Field("options", options);
    v.Field("value", value_);
    v.Field("caption_text", caption_text);
    v.Field("caption_image", caption_image);
    v.Field("item_height", item_height);
    v.Field("on_value_changed", on_value_changed);
    v.Field("on_opened", on_opened);
  }
  std::string TypeName() const override { return "Dropdown"; }
  static MethodTable<Dropdown> Methods();

  int Value() const { return value_; }
  // Clamped into the options (0 when there are none, with an empty caption); reports a change.
  void SetValue(int value) { Set(value, true); }
  void SetValueWithoutNotify(int value) { Set(value, false); }
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  // Shows the chosen option in the caption (after code changed `options`).
  void RefreshShownValue();

  void Show();
  // Closes the list; when the selection was on one of its entries, the drop-down is selected again.
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list_); }
  // The list entry buttons while expanded, in option order.
  std::vector<Button*> ListItems() const;

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit() override;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  void Set(int value, bool notify);
  Handle<GameObject> list_;
  Handle<GameObject> blocker_;
  int value_ = 0;
};

}  // namespace platform
