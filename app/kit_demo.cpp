/*
 * Supplies the behaviour of the kit's demo scene as three components. KitSnapper and
 * KitTriggerLamp react to signals of the kit that are shared between senders, so their handlers
 * first compare the sender's object with their own. KitPathRider listens to nothing and corrects
 * its body in each update instead. RegisterKitDemo makes the types known together with the
 * document that names them.
 */
#include "app/kit_demo.h"

#include <cmath>
#include <string>

#include "interaction/drag/adsorb_ui.h"
#include "interaction/drag/collider2d_trigger.h"
#include "interaction/drag/constraint_path.h"
#include "interaction/drag/drag_components.h"
#include "interaction/drag/drag_ui.h"
#include "platform/anim/renderers.h"
#include "platform/core/log.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/graphic.h"

namespace qev {

using namespace platform;

namespace {

class KitSnapper final : public Component {
 public:
  float snap_seconds = 0.2f;
  float back_seconds = 0.3f;

  // Hands the fields to the visitor under fixed names; a field left out here stays unknown to it
  // and keeps its default.
  template <typename V>
  void Describe(V& v) {
    v.Field("snap_seconds", snap_seconds);
    v.Field("back_seconds", back_seconds);
  }
  std::string TypeName() const override { return "qev.KitSnapper"; }

 protected:
  void Start() override {
    // The handler captures a bare `this`, so the connection must not outlive the component; that
    // is why it is handed to Own.
    Own(CorvixEngine::DragUI::UpPointTrigger.Connect(
        [this](CorvixEngine::DragUI& sender, const CorvixEngine::EventArgs&) {
          // Without this test, letting go of one piece would also move the others that carry a
          // KitSnapper.
          if (&sender.gameObject() == &gameObject()) Released(sender);
        }));
  }

 private:
  // The choice rests on the state AdsorbUI holds at the moment of release. A piece without an
  // AdsorbUI takes the other branch and goes back. `where` is there because both calls take it;
  // its value is not used here.
  void Released(CorvixEngine::DragUI& drag) {
    auto* adsorb = GetComponent<CorvixEngine::AdsorbUI>();
    Vec2 where;
    if (adsorb && adsorb->state == CorvixEngine::AdsorbUI::AdsorbState::IN) {
      adsorb->AdsorbTarget(snap_seconds, where);
      Log::Info("qev kit demo: " + gameObject().Name() + " snaps onto its target");
    } else {
      drag.Undo(back_seconds, where);
      Log::Info("qev kit demo: " + gameObject().Name() + " goes back");
    }
  }
};

class KitPathRider final : public Component {
 public:
  Handle<CorvixEngine::ConstraintPath> path;
  Handle<Text> label;

  template <typename V>
  void Describe(V& v) {
    v.Field("path", path);
    v.Field("label", label);
  }
  std::string TypeName() const override { return "qev.KitPathRider"; }

 protected:
  void Update() override {
    if (!path) return;
    const Vec3 position = gameObject().Position();
    float fraction = 0;
    // When the path gives no fraction for this position, the body and the label stay as they are.
    if (!path->ConstraintPosition(position, fraction)) return;
    Vec3 onto = position;
    // This overload changes the point it is given. Only x and y are taken from it, so the body
    // keeps its own depth.
    if (path->ConstraintPosition(&onto)) gameObject().SetPosition({onto.x, onto.y, position.z});
    // Rounds to the nearest whole percent: a fraction of 0.734 shows as 73%, and 0.996 as 100%.
    if (label) label->SetText("路径 lùjìng " + std::to_string(static_cast<int>(std::lround(fraction * 100))) + "%");
  }
};

class KitTriggerLamp final : public Component {
 public:
  Handle<SpriteRenderer> lamp;
  Handle<Text> label;
  Color on{0.3f, 0.8f, 0.35f, 1};
  Color off{0.6f, 0.6f, 0.6f, 1};
  std::string on_text = "到了 dào le!";
  std::string off_text;

  template <typename V>
  void Describe(V& v) {
    v.Field("lamp", lamp);
    v.Field("label", label);
    v.Field("on", on);
    v.Field("off", off);
    v.Field("on_text", on_text);
    v.Field("off_text", off_text);
  }
  std::string TypeName() const override { return "qev.KitTriggerLamp"; }

 protected:
  void Start() override {
    // Signals report changes alone, so the lamp and the label need a starting state before the
    // first one comes.
    Show(false);
    Own(CorvixEngine::Collider2DTrigger::ColliderTrigger.Connect(
        [this](CorvixEngine::Collider2DTrigger& sender, const CorvixEngine::Collider2DTrigger::ColliderEventArgs& e) {
          if (&sender.gameObject() != &gameObject()) return;
          // Every state other than IN counts as having left.
          const bool in = e.state == CorvixEngine::Collider2DTrigger::ColliderState::IN;
          Show(in);
          Log::Info(std::string("qev kit demo: ") + (in ? "something entered " : "something left ") +
                    gameObject().Name());
        }));
  }

 private:
  // The lamp and the label are independent: either handle may be empty, and the other is still
  // updated.
  void Show(bool in) {
    if (lamp) lamp->color = in ? on : off;
    if (label) label->SetText(in ? on_text : off_text);
  }
};

}  // namespace

// The three classes are local to this source, so registering them here is what lets a document
// name them.
void RegisterKitDemo(Engine& engine) {
  CorvixEngine::RegisterDragComponents();
  ComponentRegistry& registry = ComponentRegistry::Shared();
  registry.Register<KitSnapper>("qev.KitSnapper");
  registry.Register<KitPathRider>("qev.KitPathRider");
  registry.Register<KitTriggerLamp>("qev.KitTriggerLamp");
  engine.RegisterSceneDocument(kKitDemoSceneName, kKitDemoScenePath);
}

}  // namespace qev
