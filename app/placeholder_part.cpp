/*
 * Shows the caption and picture of a lesson part, then lets its one button end the part. Start
 * fills the screen, hooks up the navigator and the button, and leaves the button off. Begin turns
 * it on, called from the menu's dialog callback or straight from Start. Two flags hold the order:
 * begun_ lets the part open once, ending_ lets it end once.
 */
#include "app/placeholder_part.h"

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "navigation/row_major_navi.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "shell/navigator.h"

namespace qev {

std::string PlaceholderPart::Caption(const std::string& scene_name) {
  const std::vector<int>& at = Navigator::Location;
  if (at.size() != 2 || !Navigator::LessonInfo || at[0] < 0 || at[1] < 0) return scene_name;
  const auto& units = *Navigator::LessonInfo;
  // The casts are sound because negative indexes were turned away above; the unit is checked
  // before its parts are.
  if (static_cast<size_t>(at[0]) >= units.size() || static_cast<size_t>(at[1]) >= units[at[0]].size())
    return scene_name;
  const Navigator::GameParam& part = units[at[0]][at[1]];
  return fmt::format("第{}单元 · 第{}部分 · {}", part.unit, at[1] + 1, part.title);
}

void PlaceholderPart::Start() {
  const std::string scene = gameObject().GetScene() ? gameObject().GetScene()->Name() : std::string();
  if (platform::Text* title = _title.Get()) title->SetText(Caption(scene));
  // The unit's own picture, from its bundle ("PY" and the two-digit unit).
  if (platform::Image* picture = _picture.Get(); picture && scene.size() >= 4 && scene.rfind("PY", 0) == 0) {
    // A scene named "PY05_PQ" loads "PY05/Pictures/unit.png"; with no sprite the picture's object
    // is hidden.
    picture->sprite =
        CorvixEngine::Tools::LoadResourceByPath<platform::Sprite>(scene.substr(0, 4) + "/Pictures/unit.png");
    picture->gameObject().SetActive(picture->sprite != nullptr);
  }

  auto* navi = GetComponent<QEVUtils_1_0::RowMajorNavi>();
  if (navi) {
    navi->Reload();
    Navigator::Do("AttachCursorNavi", navi, {});
  }
  if (platform::Button* done = _done.Get()) {
    // Must come before Begin, which without a menu runs at the end of this method and enables the
    // button.
    done->SetInteractable(false);
    // A handle, not `this`, so a click after the component is gone finds null and does nothing.
    const platform::Handle<PlaceholderPart> self = HandleAs<PlaceholderPart>();
    done->on_click.AddListener([self] {
      PlaceholderPart* part = self.Get();
      if (!part || part->ending_) return;
      part->ending_ = true;
      if (platform::Button* button = part->_done.Get()) button->SetInteractable(false);
      platform::Log::Info("placeholder part: done, next part in 1 s");
      part->StartRoutine(CorvixEngine::Tools::DelayAction([] { Navigator::Next(); }, kEndDelaySeconds));
    });
  }
  const platform::Handle<PlaceholderPart> self = HandleAs<PlaceholderPart>();
  if (Navigator::HasMenu())
    Navigator::Set("dialog_ok", std::function<void()>([self] {
                     if (PlaceholderPart* part = self.Get()) part->Begin();
                   }));
  else Begin();
}

void PlaceholderPart::Begin() {
  // A repeated call must not enable the button again once the part is ending, nor move the cursor
  // back.
  if (begun_) return;
  begun_ = true;
  if (platform::Button* done = _done.Get()) done->SetInteractable(true);
  if (auto* navi = GetComponent<QEVUtils_1_0::RowMajorNavi>()) navi->SetPos(0, 0);
}

}  // namespace qev
