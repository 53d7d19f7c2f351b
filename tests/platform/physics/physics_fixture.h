#pragma once
// A headless engine stepping physics once per frame, and a listener that writes every trigger notice it
// hears.

#include <string>
#include <vector>

#include "platform/physics/physics2d.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/game_object.h"
#include "platform/testing/headless_engine.h"

namespace platform::testing {

using Notices = std::vector<std::string>;

// "<own object> enter <other object>" (or exit); 3D notices also name the other's tag.
class NoticeLog final : public Component, public TriggerListener2D, public TriggerListener3D {
 public:
  Notices* out = nullptr;
  void OnTriggerEnter2D(Collider2D& other) override { Note("enter", other.gameObject(), false); }
  void OnTriggerExit2D(Collider2D& other) override { Note("exit", other.gameObject(), false); }
  void OnTriggerEnter(Collider3D& other) override { Note("enter", other.gameObject(), true); }
  void OnTriggerExit(Collider3D& other) override { Note("exit", other.gameObject(), true); }

 private:
  void Note(const char* what, const GameObject& other, bool tag) {
    out->push_back(gameObject().Name() + " " + what + " " + other.Name() + (tag ? " #" + other.Tag() : ""));
  }
};

class PhysicsFixture {
 public:
  static constexpr double kStep = 0.02;  // one fixed step a frame

  PhysicsFixture() { Physics2D::SetGravity({0, -9.81f}); }

  GameObject* Make(const std::string& name, Vec3 position, bool listens = true) {
    GameObject* o = h.engine().CreateObject(name);
    o->SetPosition(position);
    if (listens) o->AddComponent<NoticeLog>()->out = &notices;
    return o;
  }
  // Runs frames of one fixed step each; returns the notices they gave and forgets them.
  Notices Step(int frames = 1) {
    h.RunFrames(frames, kStep);
    Notices seen = std::move(notices);
    notices.clear();
    return seen;
  }

  HeadlessEngine h;
  Notices notices;
};

}  // namespace platform::testing
