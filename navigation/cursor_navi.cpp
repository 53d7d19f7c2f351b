/*
 * Keeps the state that navigators share: a handle to their hub, whether they are active, and
 * whether the cursor may show. Attaching, detaching and activation come in from outside;
 * visibility goes the other way, stored here first and then announced to the hub.
 */
#include "navigation/cursor_navi.h"

#include "navigation/multi_input_helper.h"
#include "platform/scene/game_object.h"

namespace QEVUtils_1_0 {

void CursorNaviBase::OnAttach(MultiInputHelper* mih) {
  _mih = mih ? mih->HandleAs<MultiInputHelper>() : platform::Handle<MultiInputHelper>();
}

void CursorNaviBase::OnDetach() {
  _mih.Reset();
  _is_active = false;
}

void CursorNaviBase::SetActive(bool is_active) { _is_active = is_active; }

void CursorNaviBase::ShowCursor() {
  _is_visible = true;
  if (auto* hub = _mih.Get()) hub->SyncCursor(0);
}

void CursorNaviBase::HideCursor(float delay) {
  _is_visible = false;
  if (auto* hub = _mih.Get()) hub->SyncCursor(delay);
}

std::string CursorNaviBase::DisplayText() const {
  // A navigator without an owning object has no object name to give, so the type name stands
  // alone.
  return Object() ? gameObject().Name() + " (" + TypeName() + ")" : TypeName();
}

void CursorNaviBase::OnDestroy() {
  if (auto* hub = _mih.Get()) hub->DetachNavi(this);
  _mih.Reset();
}

}  // namespace QEVUtils_1_0
