#pragma once
// A headless engine with a main camera (orthographic size 5 at z = -10: 72 pixels a world unit on the 1280 x
// 720 screen, the world's origin at the screen's centre), an event system reading the engine's own pointer,
// and a canvas of the chosen kind. The pointer is driven through the engine's input, one frame per call.

#include <string>

#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/testing/headless_engine.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace CorvixEngine::testing {

using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

inline constexpr float kPixelsPerUnit = 72;
inline constexpr Vec2 kScreenCentre{640, 360};

class DragFixture {
 public:
  explicit DragFixture(platform::RenderMode mode = platform::RenderMode::ScreenSpaceOverlay) {
    platform::Physics2D::SetGravity({0, -9.81f});
    GameObject* camera_object = h.engine().CreateObject("Main Camera");
    camera_object->SetTag("MainCamera");
    camera_object->SetPosition({0, 0, -10});
    camera = camera_object->AddComponent<platform::Camera>();
    GameObject* system = h.engine().CreateObject("EventSystem");
    system->AddComponent<platform::EventSystem>()->send_navigation_events = false;
    system->AddComponent<platform::InputModule>();
    canvas = MakeCanvas("Canvas", mode);
  }

  platform::Canvas* MakeCanvas(const std::string& name, platform::RenderMode mode) {
    GameObject* o = h.engine().CreateObject(name);
    auto* c = o->AddComponent<platform::Canvas>();
    c->render_mode = mode;
    if (mode != platform::RenderMode::ScreenSpaceOverlay) c->camera = camera->HandleAs<platform::Camera>();
    if (mode == platform::RenderMode::WorldSpace) o->GetComponent<platform::RectTransform>()->SetSize({1280, 720});
    c->UpdatePlacement();
    c->RefreshLayout();
    return c;
  }
  // A UI element anchored at its parent's centre, with an image to hit.
  GameObject* MakeElement(const std::string& name, Vec2 anchored, Vec2 size = {100, 100},
                          GameObject* parent = nullptr) {
    GameObject* o = h.engine().CreateObject(name, parent ? parent : &canvas->gameObject());
    o->AddComponent<platform::RectTransform>()->Place({0.5f, 0.5f}, anchored, size);
    o->AddComponent<platform::Image>();
    return o;
  }
  // A world object at (x, y) with a box collider of the given size.
  GameObject* MakeBox(const std::string& name, Vec3 position, Vec2 size = {1, 1}) {
    GameObject* o = h.engine().CreateObject(name);
    o->SetPosition(position);
    o->AddComponent<platform::BoxCollider2D>()->size = size;
    return o;
  }
  static Vec2 ScreenOfWorld(Vec2 world) { return kScreenCentre + world * kPixelsPerUnit; }

  void Down(Vec2 screen, int button = 0) { Send(platform::PointerEvent::Kind::ButtonDown, screen, button); }
  void Move(Vec2 screen) { Send(platform::PointerEvent::Kind::Move, screen, 0); }
  void Up(Vec2 screen, int button = 0) { Send(platform::PointerEvent::Kind::ButtonUp, screen, button); }
  void Frames(int count = 1) { h.RunFrames(count); }

  platform::testing::HeadlessEngine h;
  platform::Camera* camera = nullptr;
  platform::Canvas* canvas = nullptr;

 private:
  void Send(platform::PointerEvent::Kind kind, Vec2 screen, int button) {
    h.engine().GetInput().QueuePointer({kind, screen, button});
    h.RunFrames(1);
  }
};

}  // namespace CorvixEngine::testing
