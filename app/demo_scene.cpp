#include "app/demo_scene.h"

#include <string>
#include <vector>

#include "platform/anim/anim_components.h"
#include "platform/audio/audio_components.h"
#include "platform/core/log.h"
#include "platform/scene/component_registry.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_components.h"

namespace qev {

using namespace platform;

namespace {

// Steers the UI pointer with the keys: arrows move it between the buttons, Return or keypad Enter hold its button
// down. When the real mouse moves it hands over to the mouse until the next arrow key.
class KeyPointer final : public Component, public PointerInput {
 public:
  std::vector<Handle<Button>> targets;

  template <typename V>
  void Describe(V& v) {
    v.Field("targets", targets);
  }
  std::string TypeName() const override { return "qev.KeyPointer"; }

  bool PointerPresent() const override { return true; }
  bool GetButtonDown(int b) const override { return mouse_mode_ ? Real().GetPointerButtonDown(b) : b == 0 && down_; }
  bool GetButtonUp(int b) const override { return mouse_mode_ ? Real().GetPointerButtonUp(b) : b == 0 && up_; }
  bool GetButton(int b) const override { return mouse_mode_ ? Real().GetPointerButton(b) : b == 0 && held_; }
  Vec2 Position() const override { return mouse_mode_ ? Real().PointerPosition() : position_; }

 protected:
  void OnEnable() override {
    if (auto* module = engine().FindObjectOfType<InputModule>()) {
      module->InstallSource(this);
      module_ = module->HandleAs<InputModule>();
    }
    last_mouse_ = Real().PointerPosition();
  }
  void OnDisable() override {
    if (InputModule* module = module_.Get()) module->RemoveSource(this);
  }
  void Update() override {
    const Input& in = Real();
    int step = 0;
    if (in.GetKeyDown(KeyCode::RightArrow) || in.GetKeyDown(KeyCode::DownArrow)) step = 1;
    if (in.GetKeyDown(KeyCode::LeftArrow) || in.GetKeyDown(KeyCode::UpArrow)) step = -1;
    if (step != 0 && !targets.empty()) {
      mouse_mode_ = false;
      const int n = static_cast<int>(targets.size());
      focus_ = ((focus_ + step) % n + n) % n;
    }
    if (Vec2::Distance(in.PointerPosition(), last_mouse_) > 20) mouse_mode_ = true;
    if (mouse_mode_) last_mouse_ = in.PointerPosition();
    if (focus_ < static_cast<int>(targets.size()))
      if (Button* b = targets[static_cast<size_t>(focus_)].Get()) position_ = b->gameObject().Position().xy();
    const bool pressed = in.GetKey(KeyCode::Return) || in.GetKey(KeyCode::KeypadEnter) ||
                         in.GetKeyDown(KeyCode::Return) || in.GetKeyDown(KeyCode::KeypadEnter);
    down_ = pressed && !held_;
    up_ = !pressed && held_;
    held_ = pressed;
    if (down_ && !in.GetKey(KeyCode::Return) && !in.GetKey(KeyCode::KeypadEnter)) {
      up_ = true;  // pressed and released within the frame
      held_ = false;
    }
  }

 private:
  const Input& Real() const { return engine().GetInput(); }
  Handle<InputModule> module_;
  int focus_ = 0;
  bool mouse_mode_ = false;
  Vec2 position_, last_mouse_;
  bool down_ = false, up_ = false, held_ = false;
};

// Keeps the cursor picture on the UI pointer.
class CursorFollower final : public Component {
 public:
  Handle<KeyPointer> pointer;

  template <typename V>
  void Describe(V& v) {
    v.Field("pointer", pointer);
  }
  std::string TypeName() const override { return "qev.CursorFollower"; }

 protected:
  void LateUpdate() override {
    if (KeyPointer* p = pointer.Get()) {
      const Vec2 at = p->Position();
      gameObject().SetPosition({at.x + 14, at.y - 14, 0});
    }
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
  registry.Register<KeyPointer>("qev.KeyPointer");
  registry.Register<CursorFollower>("qev.CursorFollower");
  registry.Register<DemoActions>("qev.DemoActions");
}

void RegisterDemoScene(Engine& engine) {
  RegisterAppComponents();
  engine.RegisterSceneDocument(kDemoSceneName, kDemoScenePath);
}

}  // namespace qev
