/*
 * Turns pointer positions into values and values into anchor positions for sliders and scrollbars.
 * AxisControl measures the pointer along the chosen direction as a fraction from 0 to 1 and hands
 * it to the subclass's SetNormalized. That leads to Set, which limits and rounds the value, lays
 * out the rectangles and then notifies listeners if the value changed.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"

namespace platform {

namespace {
RectTransform* ParentRectOf(const Handle<RectTransform>& rect) { return rect ? rect->ParentRect() : nullptr; }
}  // namespace

int AxisControl::Axis() const {
  return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool AxisControl::Reversed() const {
  return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

// Reversed directions mirror the span and swap its ends so that lo stays below hi: [0, 0.3]
// becomes [0.7, 1]. The other axis is stretched over the whole parent.
void AxisControl::AnchorAlong(RectTransform& rect, float from, float to) const {
  const float lo = Reversed() ? 1 - to : from;
  const float hi = Reversed() ? 1 - from : to;
  if (Axis() == 0) {
    rect.anchor_min = {lo, 0};
    rect.anchor_max = {hi, 1};
  } else {
    rect.anchor_min = {0, lo};
    rect.anchor_max = {1, hi};
  }
}

void AxisControl::FollowPointer(const PointerEventData& data) {
  RectTransform* area = PointerArea();
  Vec2 local;
  if (!area ||
      !RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, data.position, data.PressEventCamera(), local))
    return;
  const Rect r = area->LocalRect();
  const float extent = Axis() == 0 ? r.width : r.height;
  if (extent <= 0) return;
  // In an area 200 wide starting at x = -100, a pointer at local x 50 gives 150 / 200 = 0.75, or
  // 0.25 when reversed. Dragging past an end holds the value there.
  float t = Clamp01(Axis() == 0 ? (local.x - r.x) / extent : (local.y - r.y) / extent);
  if (Reversed()) t = 1 - t;
  SetNormalized(t, true);
}

void AxisControl::OnPointerDown(PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (data.button == PointerButton::Left && Interactable()) FollowPointer(data);
}

void AxisControl::OnDrag(PointerEventData& data) {
  if (data.button == PointerButton::Left && Interactable()) FollowPointer(data);
}

// ---- Slider

void Slider::OnEnable() {
  AxisControl::OnEnable();
  // Applies the limits to the stored value and lays out the visuals without notifying; this works
  // because Set updates the visuals even for an unchanged value.
  Set(value_, false);
}

float Slider::Normalized() const {
  // Avoids dividing by zero for an empty range. A descending range still works: 7.5 between 10 and
  // 0 gives 0.25.
  if (max_value == min_value) return 0;
  return Clamp01((value_ - min_value) / (max_value - min_value));
}

void Slider::SetNormalized(float normalized, bool notify) { Set(Lerp(min_value, max_value, normalized), notify); }

// The handle is anchored within its parent, so measuring the pointer in that same rectangle puts
// the handle where the pointer is.
RectTransform* Slider::PointerArea() const {
  if (RectTransform* r = ParentRectOf(handle_rect)) return r;
  if (RectTransform* r = ParentRectOf(fill_rect)) return r;
  return GetComponent<RectTransform>();
}

void Slider::Set(float value, bool notify) {
  // std::clamp needs its bounds in order, and min_value may be the larger one.
  float v = std::clamp(value, std::min(min_value, max_value), std::max(min_value, max_value));
  if (whole_numbers) v = std::round(v);
  const bool changed = v != value_;
  value_ = v;
  UpdateVisuals();
  if (changed && notify) on_value_changed.Invoke(v);
}

void Slider::UpdateVisuals() {
  const float n = Normalized();
  if (RectTransform* fill = fill_rect.Get()) AnchorAlong(*fill, 0, n);
  // Both anchors meet at one point, so the handle moves with the value but is not stretched by it.
  if (RectTransform* handle = handle_rect.Get()) AnchorAlong(*handle, n, n);
}

// ---- Scrollbar

void Scrollbar::OnEnable() {
  AxisControl::OnEnable();
  Set(value_, false);
}

RectTransform* Scrollbar::PointerArea() const {
  if (RectTransform* r = ParentRectOf(handle_rect)) return r;
  return GetComponent<RectTransform>();
}

void Scrollbar::Set(float value, bool notify) {
  float v = Clamp01(value);
  // Snaps to evenly spaced stops including both ends: with 5 steps, 0.6 becomes round(2.4) / 4 =
  // 0.5. A single step would divide by zero, hence the test.
  if (number_of_steps > 1) v = std::round(v * (number_of_steps - 1)) / static_cast<float>(number_of_steps - 1);
  const bool changed = v != value_;
  value_ = v;
  UpdateVisuals();
  if (changed && notify) on_value_changed.Invoke(v);
}

void Scrollbar::UpdateVisuals() {
  if (RectTransform* handle = handle_rect.Get()) {
    const float s = Clamp01(size);
    // The handle travels only over the space it leaves free: size 0.2 spans 0.4 to 0.6 at value
    // 0.5, and 0.8 to 1 at value 1. A changed size shows at the next Set.
    const float from = value_ * (1 - s);
    AnchorAlong(*handle, from, from + s);
  }
}

}  // namespace platform
