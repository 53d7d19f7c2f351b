/*
 * Keeps a UI element under the pointer during a drag: the press stores the element's place and its
 * distance from the pointer, each drag step adds that distance to the pointer's place and applies
 * the sum if the bounds allow, and the release or drag end clears it. The press has to come first,
 * since the steps rely on its offset. button_held_off_ is shared by the drag, the delayed routine
 * and OnDisable, so only a button switched off here is switched on again.
 */
#include "interaction/drag/drag_ui.h"

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"

namespace CorvixEngine {

using platform::Vec2;
using platform::Vec3;

namespace {
constexpr int kSecondaryButton = 1;
}  // namespace

platform::MethodTable<DragUI> DragUI::Methods() {
  return {{"Undo", platform::ArgumentKind::Float, [](DragUI& self, const platform::EventArgument& time) {
             Vec2 ignored;
             self.Undo(time.AsFloat(), ignored);
           }}};
}

void DragUI::Start() {
  imgRect = GetComponent<platform::RectTransform>();
  undoPoint = AnchoredPositionOf(gameObject());
}

void DragUI::OnDisable() {
  // The routine that would give the button back ends with the component: give it back now.
  if (!button_held_off_) return;
  button_held_off_ = false;
  if (auto* button = GetComponent<platform::Button>()) button->SetInteractable(true);
}

void DragUI::OnPointerDown(platform::PointerEventData& eventData) {
  if (engine().GetInput().GetPointerButtonDown(kSecondaryButton) || !canDrag) return;
  // Stored before the notices go out, so their listeners already read this press's start point.
  undoPoint = AnchoredPositionOf(gameObject());
  DownPointTrigger.Emit(*this, EventArgs{});
  DownPointerEvent.Invoke(imgRect);
  const platform::GameObject* parent = gameObject().Parent();
  const auto* parent_rect = parent ? parent->GetComponent<platform::RectTransform>() : nullptr;
  Vec2 local;
  // With the element at (30, 10) and the pointer at (25, 4), offset becomes (5, 6); a pointer at
  // (45, 4) then gives (50, 10). Without a parent rectangle offset keeps its value.
  if (parent_rect && platform::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                         *parent_rect, eventData.position, eventData.PressEventCamera(), local))
    offset = AnchoredPositionOf(gameObject()) - local;
}

void DragUI::OnDrag(platform::PointerEventData& eventData) {
  if (!canDrag) return;
  if (auto* button = GetComponent<platform::Button>()) {
    button->SetInteractable(false);  // a drag is not a click
    button_held_off_ = true;
  }
  const Vec2 position = offset + PointerInParentSpace(*this, eventData.position);
  // A position outside is dropped, not clamped: the element stays at the last one accepted.
  if (CHeckoutContent(position)) return;
  SetAnchoredPositionOf(gameObject(), position);
  platform::Log::Info(VectorText(position));
}

void DragUI::OnPointerUp(platform::PointerEventData&) {
  if (engine().GetInput().GetPointerButtonUp(kSecondaryButton) || !canDrag) return;
  UpPointTrigger.Emit(*this, EventArgs{});
  UpPointerEvent.Invoke(imgRect);
  offset = {0, 0};
  RestoreButtonNextFrame();
}

void DragUI::OnEndDrag(platform::PointerEventData&) {
  offset = {0, 0};
  // Also when dragging was switched off before the release, which skips the release above.
  RestoreButtonNextFrame();
}

void DragUI::RestoreButtonNextFrame() {
  if (button_held_off_ && IsActiveAndEnabled()) StartRoutine(GiveButtonBack());
}

platform::Routine DragUI::GiveButtonBack() {
  co_await platform::NextFrame{};
  // The release and the drag end can each start this routine; the one resuming second finds the
  // flag clear.
  if (!button_held_off_) co_return;
  button_held_off_ = false;
  if (auto* button = GetComponent<platform::Button>()) button->SetInteractable(true);
}

void DragUI::OnPointerEnter(platform::PointerEventData&) { gameObject().SetLocalScale(imgReduceScale); }

void DragUI::OnPointerExit(platform::PointerEventData&) { gameObject().SetLocalScale(imgNormalScale); }

// The edges count as inside: with content (100, 50), the point (100, 50) gives false and (101, 0)
// gives true.
bool DragUI::CHeckoutContent(Vec2 pos) const {
  if (content == Vec2{0, 0}) return false;
  return pos.x < -content.x || pos.x > content.x || pos.y > content.y || pos.y < -content.y;
}

void DragUI::FixUndoPosotion(Vec2 position) { undoPoint = position; }

void DragUI::Undo(float time, Vec2& undoPos) {
  undoPos = undoPoint;
  // The point is copied now, so a press during the wait does not change where the element goes.
  if (IsActiveAndEnabled()) StartRoutine(AimDelay(undoPoint, time));
}

platform::Routine DragUI::AimDelay(Vec2 pos, float delay) {
  co_await platform::WaitSeconds{delay};
  SetAnchoredPositionOf(gameObject(), pos);
}

}  // namespace CorvixEngine
