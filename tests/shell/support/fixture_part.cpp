#include "tests/shell/support/fixture_part.h"

#include "foundation/corvix/tools.h"
#include "navigation/component_types.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/anim_components.h"
#include "platform/audio/audio_components.h"
#include "platform/scene/component_registry.h"
#include "platform/ui/ui_components.h"
#include "shell/navigator.h"

namespace shell_test {

void FixturePart::Start() {
  auto* navi = GetComponent<QEVUtils_1_0::RowMajorNavi>();
  if (navi) {
    navi->Reload();
    Navigator::Do("AttachCursorNavi", navi, {});
  }
  auto self = HandleAs<FixturePart>();
  Navigator::Set("dialog_ok", std::function<void()>([self, navi] {
                   if (!self) return;
                   self->started_ = true;
                   if (navi) navi->SetPos(0, 0);
                 }));
  if (_done)
    _done->on_click.AddListener([self] {
      if (!self) return;
      self->StartRoutine(CorvixEngine::Tools::DelayAction(
          [] {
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
  platform::ComponentRegistry::Shared().Register<FixturePart>("shell_test.FixturePart");
}

}  // namespace shell_test
