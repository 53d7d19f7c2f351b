/*
 * Shrinks a pressed button until its release or disabling, answers hit tests from a flag, and lets
 * the buttons of two panels close their window.
 */
#include "foundation/corvix/ui_behaviours.h"

#include <set>

#include "platform/scene/game_object.h"
#include "platform/ui/selectable.h"

namespace CorvixEngine {

void ScaleButton::OnPointerDown(platform::PointerEventData&) {
  if (pressed_) return;
  pressed_ = true;
  platform::GameObject& object = gameObject();
  // Saved before shrinking and on the first press alone: with scale 0.8 and isLerp false, a second
  // save would take 0.8 for 1, and Release would leave the button small.
  released_scale_ = object.LocalScale();
  if (isLerp) object.SetLocalScale({scale, scale, 1});
  else object.SetLocalScale({released_scale_.x * scale, released_scale_.y * scale, 1});
}

void ScaleButton::OnPointerUp(platform::PointerEventData&) { Release(); }

void ScaleButton::OnDisable() { Release(); }

void ScaleButton::Release() {
  if (!pressed_) return;
  pressed_ = false;
  gameObject().SetLocalScale(released_scale_);
}

bool UIFocus::IsRaycastLocationValid(platform::Vec2, const platform::Camera*) const { return IsFocus; }

}  // namespace CorvixEngine

platform::MethodTable<WinDiff> WinDiff::Methods() {
  return {platform::MakeMethod<WinDiff>("SetDiff", &WinDiff::SetDiff)};
}

void WinDiff::Start() {
  std::set<platform::Button*> wired;
  // The listeners keep a handle and test it at the click, since a button may outlive the window.
  const platform::Handle<platform::GameObject> window = gameObject().SelfHandle();
  for (const auto& panel : {p1, p2}) {
    if (!panel) continue;
    for (platform::Button* button : panel->GetComponentsInChildren<platform::Button>(true)) {
      // A button found under both panels still gets one listener.
      if (!wired.insert(button).second) continue;
      button->on_click.AddListener([window] {
        if (window) window->SetActive(false);
      });
    }
  }
}

void WinDiff::SetDiff(int diff) {
  gameObject().SetActive(true);
  const bool first = diff == 0 || diff == 1;
  if (p1) p1->SetActive(first);
  if (p2) p2->SetActive(!first);
}
