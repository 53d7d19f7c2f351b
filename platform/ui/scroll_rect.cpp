/*
 * Moves a content rectangle behind a view by dragging or by a normalized position, and reports the
 * movement. Bounds brings both rectangles into the view's local space, and the position and
 * clamping code work on that result. A drag records its start in OnBeginDrag and OnDrag places the
 * content from there. LateUpdate compares positions, so moves made by other code are reported as
 * well.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>

#include "platform/scene/game_object.h"

namespace platform {

RectTransform* ScrollRect::View() const { return viewport ? viewport.Get() : GetComponent<RectTransform>(); }

bool ScrollRect::Bounds(Rect& content_bounds, Rect& view_bounds) const {
  const RectTransform* view = View();
  const RectTransform* c = content.Get();
  if (!view || !c) return false;
  view_bounds = view->LocalRect();
  Vec3 corners[4];
  c->WorldCorners(corners);
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (const Vec3& corner : corners) {
    // Going through world space takes in any scale or rotation between content and view; the
    // result is the box around the four corners.
    const Vec2 p = view->gameObject().InverseTransformPoint(corner).xy();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  content_bounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  return true;
}

Vec2 ScrollRect::NormalizedPosition() const {
  Rect c, v;
  if (!Bounds(c, v)) return {};
  auto axis = [](float c_min, float c_size, float v_min, float v_size) {
    const float hidden = c_size - v_size;
    // Content that fits has no range to scroll, so the result is just one end or the other.
    if (hidden <= 0) return v_min > c_min ? 1.0f : 0.0f;
    // Content 300 wide starting at -50 behind a view 100 wide starting at 0 gives 50 / 200 = 0.25.
    return (v_min - c_min) / hidden;
  };
  return {axis(c.x, c.width, v.x, v.width), axis(c.y, c.height, v.y, v.height)};
}

void ScrollRect::SetNormalizedPosition(Vec2 position) {
  Rect c, v;
  RectTransform* rect = content.Get();
  if (!rect || !Bounds(c, v)) return;
  Vec2 offset;
  // The inverse of NormalizedPosition: 0.25 with 200 hidden puts the content's left edge at -50.
  // An axis whose content fits is left alone.
  if (c.width > v.width) offset.x = (v.x - Clamp01(position.x) * (c.width - v.width)) - c.x;
  if (c.height > v.height) offset.y = (v.y - Clamp01(position.y) * (c.height - v.height)) - c.y;
  rect->SetAnchoredPosition(rect->AnchoredPosition() + offset);
}

Vec2 ScrollRect::ClampOffset(Vec2 position) const {
  Rect c, v;
  const RectTransform* rect = content.Get();
  if (!rect || !Bounds(c, v)) return position;
  // Tries the move on a copy of the bounds, then corrects it. For a view from 0 to 100 and content
  // 300 wide, a left edge at 20 shifts by -20, and one at -250 leaves the right edge at 50 and
  // shifts by 50.
  const Vec2 move = position - rect->AnchoredPosition();
  c.x += move.x;
  c.y += move.y;
  Vec2 shift;
  if (c.width <= v.width) shift.x = v.x - c.x;  // short content keeps to the left
  else if (c.x > v.x) shift.x = v.x - c.x;
  else if (c.x + c.width < v.x + v.width) shift.x = v.x + v.width - (c.x + c.width);
  if (c.height <= v.height) shift.y = v.y + v.height - (c.y + c.height);  // and to the top
  else if (c.y > v.y) shift.y = v.y - c.y;
  else if (c.y + c.height < v.y + v.height) shift.y = v.y + v.height - (c.y + c.height);
  return position + shift;
}

// Succeeds when the pointer can be projected onto the view's plane; it may lie outside the view's
// edges, so a drag goes on there.
bool ScrollRect::PointerInView(const PointerEventData& data, Vec2& local) const {
  const RectTransform* view = View();
  return view &&
         RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, data.position, data.PressEventCamera(), local);
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (data.button != PointerButton::Left || !content || !PointerInView(data, pointer_start_)) return;
  content_start_ = content->AnchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  Vec2 local;
  if (!dragging_ || data.button != PointerButton::Left || !content || !PointerInView(data, local)) return;
  Vec2 offset = local - pointer_start_;
  if (!horizontal) offset.x = 0;
  if (!vertical) offset.y = 0;
  // Measured from the start of the drag rather than the last event, so clamped steps do not add up
  // and the content meets the pointer again when it comes back.
  content->SetAnchoredPosition(ClampOffset(content_start_ + offset));
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
  if (data.button == PointerButton::Left) dragging_ = false;
}

// Forgets the old position, so moves made while disabled are not reported.
void ScrollRect::OnEnable() { has_last_ = false; }

void ScrollRect::LateUpdate() { ReportMovement(); }

void ScrollRect::ReportMovement() {
  const RectTransform* rect = content.Get();
  if (!rect) return;
  const Vec2 position = rect->AnchoredPosition();
  if (!has_last_) {
    has_last_ = true;
    last_position_ = position;
    return;
  }
  if (position == last_position_) return;
  // Stored before the event, so content moved by a listener is noticed at the next check.
  last_position_ = position;
  on_value_changed.Invoke(NormalizedPosition());
}

}  // namespace platform
