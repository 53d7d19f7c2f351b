/*
 * Plays the part of a lesson game that the menu can start and end. Start hands the menu a
 * navigator and a start action; that action later records what it found in the part's own fields,
 * where tests read it, while the static count of ends outlasts the part.
 */
#include "tests/shell/support/fixture_part.h"

#include "foundation/corvix/tools.h"
#include "navigation/component_types.h"
#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/anim_components.h"
#include "platform/audio/audio_components.h"
#include "platform/scene/component_registry.h"
#include "platform/ui/ui_components.h"
#include "shell/navigator.h"
#include "shell/shell_components.h"

namespace shell_test {

void FixturePart::Start() {
  auto* navi = GetComponent<QEVUtils_1_0::RowMajorNavi>();
  if (navi) {
    navi->Reload();
    Navigator::Do("AttachCursorNavi", navi, {});
  }
  // The callbacks may be called after the part's scene is gone, so they hold a handle and do
  // nothing once it is empty.
  auto self = HandleAs<FixturePart>();
  Navigator::Set("dialog_ok", std::function<void()>([self, navi] {
                   if (!self) return;
                   self->started_ = true;
                   platform::GameObject* dialog = Navigator::Get("dialog");
                   // A missing dialog counts as not shown.
                   self->dialog_shown_at_start = dialog && dialog->ActiveSelf();
                   auto* hub = Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper");
                   auto* shell_navi = Navigator::Get<QEVUtils_1_0::RowMajorNavi>("RowMajorNavi");
                   if (hub && shell_navi)
                     for (auto* attached : hub->NaviStack())
                       self->shell_navi_on_hub_at_start = self->shell_navi_on_hub_at_start || attached == shell_navi;
                   if (navi) navi->SetPos(0, 0);
                 }));
  if (_done)
    _done->on_click.AddListener([self] {
      if (!self) return;
      self->StartRoutine(CorvixEngine::Tools::DelayAction(
          [] {
            // The count is static, so this delayed action needs nothing from the part.
            ++ends;
            Navigator::Next();
          },
          1.0));
    });
}

void RegisterFixtureComponents() {
  platform::RegisterUiComponents();
  platform::RegisterAudioComponents();
  platform::RegisterAnimComponents();
  QEVUtils_1_0::RegisterNavigationComponents();
  RootScene::RegisterShellComponents();
  // The name must match the one TypeName returns.
  platform::ComponentRegistry::Shared().Register<FixturePart>("shell_test.FixturePart");
}

}  // namespace shell_test
