#pragma once
// An engine with an event system, an overlay canvas (world units are screen pixels) and an input hub whose virtual
// pointer drives the event system, as on the menu canvas.

#include <string>

#include "navigation/multi_input_helper.h"
#include "platform/input/key_code.h"
#include "platform/scene/engine.h"
#include "platform/testing/headless_engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"

namespace nav_test {

using platform::GameObject;
using platform::KeyCode;
using platform::Vec2;
using QEVUtils_1_0::MultiInputHelper;

class NavFixture {
 public:
  NavFixture() {
    GameObject* system = h.engine().CreateObject("EventSystem");
    events = system->AddComponent<platform::EventSystem>();
    module = system->AddComponent<platform::InputModule>();
    canvas_object = h.engine().CreateObject("Canvas");
    canvas = canvas_object->AddComponent<platform::Canvas>();
    cursor = h.engine().CreateObject("Cursor", canvas_object);
    hub = MakeHub("Hub");
    // The real pointer rests at the bottom left when the hub starts (its reference point), as a window reports it.
    h.keys().Pointer(1, {platform::PointerEvent::Kind::Move, {0, 0}, 0});
  }

  MultiInputHelper* MakeHub(const std::string& name, GameObject* with_cursor = nullptr) {
    platform::Engine::ConstructionBatch batch(h.engine());
    GameObject* o = h.engine().CreateObject(name);
    auto* made = o->AddComponent<MultiInputHelper>();
    made->_event_system = events->HandleAs<platform::EventSystem>();
    made->_base_input_module = module->HandleAs<platform::InputModule>();
    if (!with_cursor && name == "Hub") with_cursor = cursor;
    if (with_cursor) made->_cursor = with_cursor->SelfHandle();
    return made;
  }

  // A control at a screen point.
  GameObject* Target(const std::string& name, Vec2 at) {
    GameObject* o = h.engine().CreateObject(name, canvas_object);
    o->SetPosition({at.x, at.y, 0});
    return o;
  }

  // Presses the key in the next frame (released the frame after) and runs that frame.
  void Tap(KeyCode key) {
    h.keys().Tap(h.Frame() + 1, key);
    h.RunFrames(1);
  }
  void MovePointer(Vec2 to) {
    h.keys().Pointer(h.Frame() + 1, {platform::PointerEvent::Kind::Move, to, 0});
    h.RunFrames(1);
  }

  platform::testing::HeadlessEngine h;
  platform::EventSystem* events = nullptr;
  platform::InputModule* module = nullptr;
  GameObject* canvas_object = nullptr;
  platform::Canvas* canvas = nullptr;
  GameObject* cursor = nullptr;
  MultiInputHelper* hub = nullptr;
};

}  // namespace nav_test
