#include "app/demo_scene.h"

#include <string>
#include <vector>

#include "navigation/component_types.h"
#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/anim_components.h"
#include "platform/audio/audio_components.h"
#include "platform/core/log.h"
#include "platform/scene/component_registry.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_components.h"
#include "shell/navigator.h"

namespace qev {

using namespace platform;

namespace {

// Puts the navigator of its object on the in-game menu's hub, as a lesson part does, or, without a menu, on the
// hub of its own object: the remote's keys move the focus between the buttons and press the focused one through
// the hub's virtual pointer. Under the menu the buttons take the keys once the intro dialog is confirmed.
class AttachToHub final : public Component {
 public:
  std::string TypeName() const override { return "qev.AttachToHub"; }

 protected:
  void Start() override {
    auto* navi = GetComponent<QEVUtils_1_0::RowMajorNavi>();
    if (!navi) return;
    if (Navigator::HasMenu()) {
      Navigator::Do("AttachCursorNavi", navi, {});
      return;
    }
    if (auto* hub = GetComponent<QEVUtils_1_0::MultiInputHelper>()) hub->AttachNavi(navi);
  }
};

// What the demo's buttons do beyond the platform's own methods.
class DemoActions final : public Component {
 public:
  std::string TypeName() const override { return "qev.DemoActions"; }
  void ReportClick(const std::string& button) { Log::Info("qev demo: clicked " + button); }
  void Quit() { engine().Quit(); }
  static MethodTable<DemoActions> Methods() {
    return {MakeMethod<DemoActions>("ReportClick", &DemoActions::ReportClick),
            MakeMethod<DemoActions>("Quit", &DemoActions::Quit)};
  }
};

}  // namespace

void RegisterAppComponents() {
  RegisterUiComponents();
  RegisterAudioComponents();
  RegisterAnimComponents();
  ComponentRegistry& registry = ComponentRegistry::Shared();
  QEVUtils_1_0::RegisterNavigationComponents();
  registry.Register<AttachToHub>("qev.AttachToHub");
  registry.Register<DemoActions>("qev.DemoActions");
}

void RegisterDemoScene(Engine& engine) {
  RegisterAppComponents();
  engine.RegisterSceneDocument(kDemoSceneName, kDemoScenePath);
}

}  // namespace qev
