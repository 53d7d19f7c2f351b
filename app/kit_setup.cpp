/*
 * Keeps the remote's focus in step with the setup screen, and separately puts stored network
 * parameters in place before the first scene. A change of role sets a flag, and the next Update
 * rebuilds the screen navigator's targets from the controls that show. Update also follows the
 * role list, attaching a second navigator when it opens and detaching it when it closes.
 */
#include "app/kit_setup.h"

#include <memory>
#include <string>

#include "foundation/corvix/cor_global.h"
#include "interaction/camera/components.h"
#include "interaction/event_bus/components.h"
#include "interaction/event_bus/init.h"
#include "interaction/mic/components.h"
#include "navigation/row_major_navi.h"
#include "platform/core/log.h"
#include "platform/scene/component_registry.h"
#include "platform/ui/dropdown.h"
#include "shell/navigator.h"

namespace qev {

using platform::GameObject;
using platform::Handle;
using QEVUtils_1_0::RowMajorNavi;

namespace {

class KitSetupNavigation final : public platform::Component {
 public:
  Handle<RowMajorNavi> screen;
  Handle<RowMajorNavi> list;
  Handle<platform::Dropdown> role;
  std::vector<Handle<GameObject>> controls;

  template <typename V>
  void Describe(V& v) {
    v.Field("screen", screen);
    v.Field("list", list);
    v.Field("role", role);
    v.Field("controls", controls);
  }
  std::string TypeName() const override { return "qev.KitSetupNavigation"; }

 protected:
  void Start() override {
    if (role) {
      // The listener belongs to the dropdown and may be called after this component is gone; the
      // handle then gives null, where a captured `this` would dangle.
      auto self = HandleAs<KitSetupNavigation>();
      role->on_value_changed.AddListener([self](int) {
        if (KitSetupNavigation* navigation = self.Get()) navigation->rows_changed_ = true;
      });
    }
    Navigator::Do("AttachCursorNavi", screen.Get(), {});
  }
  // After the screen's own handlers have shown the rows of the role, in this frame's updates.
  void Update() override {
    if (rows_changed_) ShowControls();
    rows_changed_ = false;
    const bool open = role && role->IsExpanded();
    // Acts on a change alone: nothing is attached or detached again while the list stays open or
    // stays closed.
    if (open == list_attached_ || !list) return;
    list_attached_ = open;
    if (!open) {
      Navigator::Do("DetachCursorNavi", list.Get(), {});
      return;
    }
    // The targets are refilled at each opening from the entries the dropdown lists then. They must
    // be in place before Reload, and the navigator attached before SetPos puts the focus on the
    // chosen entry, for example SetPos(2, 0) for value 2.
    list->_targets.clear();
    for (platform::Button* entry : role->ListItems()) list->_targets.push_back(entry->gameObject().SelfHandle());
    list->Reload();
    Navigator::Do("AttachCursorNavi", list.Get(), {});
    list->SetPos(role->Value(), 0);
  }
  void OnDestroy() override {
    // Takes the navigators off in the reverse order of attaching, the list's first if it is still
    // on.
    if (list_attached_) Navigator::Do("DetachCursorNavi", list.Get(), {});
    Navigator::Do("DetachCursorNavi", screen.Get(), {});
  }

 private:
  // The controls that show, in order: the hidden address row takes no focus.
  void ShowControls() {
    if (!screen) return;
    // Rebuilt from `controls`, which keeps their order; a control that is destroyed or hidden,
    // itself or through a parent, is left out.
    screen->_targets.clear();
    for (const Handle<GameObject>& control : controls)
      if (GameObject* shown = control.Get(); shown && shown->ActiveInHierarchy()) screen->_targets.push_back(control);
    screen->Reload();
  }
  // Starts true so that the first Update fills the targets without waiting for a change of role.
  bool rows_changed_ = true;
  bool list_attached_ = false;
};

}  // namespace

void RegisterKitSetup(platform::Engine& engine) {
  platform::ComponentRegistry::Shared().Register<KitSetupNavigation>("qev.KitSetupNavigation");
  CorvixEngine::RegisterEventBusComponents();
  CorvixEngine::Camera::RegisterCameraComponents();
  CorvixEngine::RegisterMicComponents();
  engine.RegisterSceneDocument(kKitSetupSceneName, kKitSetupScenePath);
}

void PrepareEventNetwork(platform::Engine& engine) {
  // The registry object is made even when nothing is stored, and before setInstance is called.
  engine.CreateObject("CorGlobal")->AddComponent<CorvixEngine::CorGlobal>();
  const std::optional<CorvixEngine::InitParams> stored = CorvixEngine::INIT::ReadFile();
  if (!stored) return;
  CorvixEngine::CorGlobal::setInstance(std::make_shared<CorvixEngine::InitParams>(*stored));
  platform::Log::Info("qev: event network of init.json: role " + std::to_string(stored->role) + ", host " +
                      stored->host_ip + ", port " + std::to_string(stored->host_port));
}

}  // namespace qev
