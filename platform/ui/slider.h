#pragma once
// Value controls. A Slider holds a value in [min_value, max_value] (rounded with whole_numbers) and shows it by its
// fill and handle rectangles; a Scrollbar holds a value in [0, 1] and a handle size. Both follow the pointer when
// pressed or dragged inside their rectangle. on_value_changed reports changes from code and from the pointer,
// never an unchanged value. Main thread only.

#include "platform/core/describe.h"
#include "platform/ui/selectable.h"

namespace platform {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

template <>
struct EnumNames<SliderDirection> {
  static constexpr std::array<std::pair<SliderDirection, std::string_view>, 4> kValues{{
      {SliderDirection::LeftToRight, "LeftToRight"},
      {SliderDirection::RightToLeft, "RightToLeft"},
      {SliderDirection::BottomToTop, "BottomToTop"},
      {SliderDirection::TopToBottom, "TopToBottom"},
  }};
};

// The part shared by sliders and scrollbars: a normalized value along one direction of a rectangle.
class AxisControl : public Selectable, public DragHandler {
 public:
  SliderDirection direction = SliderDirection::LeftToRight;

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;

 protected:
  virtual float Normalized() const = 0;
  virtual void SetNormalized(float normalized, bool notify) = 0;
  // The rectangle the pointer is measured in.
  virtual RectTransform* PointerArea() const = 0;
  // Lays a rectangle along the value: its anchors span [from, to] on the control's axis.
  void AnchorAlong(RectTransform& rect, float from, float to) const;
  bool Reversed() const;
  int Axis() const;  // 0 horizontal, 1 vertical

 private:
  void FollowPointer(const PointerEventData& data);
};

class Slider : public AxisControl {
 public:
  float min_value = 0;
  float max_value = 1;
  bool whole_numbers = false;
  Handle<RectTransform> fill_rect;
  Handle<RectTransform> handle_rect;
  UiEvent<float> on_value_changed;

  template <typename V>
  void Describe(V& v) {
    DescribeSelectable(v);
    v.Field("min_value", min_value);
    v.Field("max_value", max_value);
    v.Field("whole_numbers", whole_numbers);
    v.Field("value", value_);
    v.Field("direction", direction);
    v.Field("fill_rect", fill_rect);
    v.Field("handle_rect", handle_rect);
    v.Field("on_value_changed", on_value_changed);
  }
  std::string TypeName() const override { return "Slider"; }
  static MethodTable<Slider> Methods();

  float Value() const { return value_; }
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  float NormalizedValue() const { return Normalized(); }
  void SetNormalizedValue(float n) { SetNormalized(n, true); }

 protected:
  void OnEnable() override;
  float Normalized() const override;
  void SetNormalized(float normalized, bool notify) override;
  RectTransform* PointerArea() const override;

 private:
  void Set(float value, bool notify);
  void UpdateVisuals();
  float value_ = 0;
};

class Scrollbar : public AxisControl {
 public:
  Handle<RectTransform> handle_rect;
  float size = 0.2f;        // the handle's share of the bar, 0 to 1
  int number_of_steps = 0;  // 0 or 1: continuous
  UiEvent<float> on_value_changed;

  template <typename V>
  void Describe(V& v) {
    DescribeSelectable(v);
    v.Field("value", value_);
    v.Field("size", size);
    v.Field("number_of_steps", number_of_steps);
    v.Field("direction", direction);
    v.Field("handle_rect", handle_rect);
    v.Field("on_value_changed", on_value_changed);
  }
  std::string TypeName() const override { return "Scrollbar"; }
  static MethodTable<Scrollbar> Methods();

  float Value() const { return value_; }
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }

 protected:
  void OnEnable() override;
  float Normalized() const override { return value_; }
  void SetNormalized(float normalized, bool notify) override { Set(normalized, notify); }
  RectTransform* PointerArea() const override;

 private:
  void Set(float value, bool notify);
  void UpdateVisuals();
  float value_ = 0;
};

}  // namespace platform
