#pragma once
// A scroll view: a content rectangle moved inside a viewport by dragging or by code, kept inside the viewport
// (content smaller than the viewport stays at its top left). on_value_changed reports the normalized position once
// in every frame in which the content moved, whoever moved it (drag, code, tweens). Normalized positions: x 0 = left
// edge shown, 1 = right edge; y 0 = bottom shown, 1 = top. Main thread only.

#include "platform/ui/event_data.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_event.h"

namespace platform {

class ScrollRect : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
 public:
  Handle<RectTransform> content;
  Handle<RectTransform> viewport;  // the object's own rectangle when empty
  bool horizontal = true;
  bool vertical = true;
  UiEvent<Vec2> on_value_changed;

  template <typename V>
  void Describe(V& v) {
    v.Field("content", content);
    v.Field("viewport", viewport);
    v.Field("horizontal", horizontal);
    v.Field("vertical", vertical);
    v.Field("on_value_changed", on_value_changed);
  }
  std::string TypeName() const override { return "ScrollRect"; }

  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 position);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, NormalizedPosition().y}); }
  void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({NormalizedPosition().x, y}); }
  // Checks the content for movement now and reports it (LateUpdate does this every frame).
  void ReportMovement();

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  bool Dragging() const { return dragging_; }

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  RectTransform* View() const;
  // Content and view bounds in the viewport's local space.
  bool Bounds(Rect& content_bounds, Rect& view_bounds) const;
  Vec2 ClampOffset(Vec2 position) const;
  bool PointerInView(const PointerEventData& data, Vec2& local) const;
  bool dragging_ = false;
  Vec2 pointer_start_;
  Vec2 content_start_;
  Vec2 last_position_;
  bool has_last_ = false;
};

}  // namespace platform
