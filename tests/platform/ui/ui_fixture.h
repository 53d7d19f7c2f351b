/*
 * Lets a test act as the user's pointer. The helpers write HandPointer's fields and run engine
 * frames, during which the input module reads them back through PointerInput, so a changed field
 * has no effect until a frame runs. Objects are made under the canvas by default, where their
 * centres are screen pixels.
 */
#pragma once
// A screen-overlay canvas with an event system whose pointer comes from a pointer source the test moves by hand.

#include <string>

#include "platform/testing/headless_engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace platform::testing {

// Edges last one frame: Down/Up set them for the next frame only.
class HandPointer final : public PointerInput {
 public:
  bool PointerPresent() const override { return present; }
  // Reports edges for the one chosen button; others read as up, whatever the flags say.
  bool GetButtonDown(int b) const override { return b == button && down; }
  bool GetButtonUp(int b) const override { return b == button && up; }
  bool GetButton(int b) const override { return b == button && held; }
  Vec2 Position() const override { return position; }

  bool present = true;
  Vec2 position;
  int button = 0;
  bool down = false, up = false, held = false;
};

class UiFixture {
 public:
  UiFixture() {
    GameObject* system = h.engine().CreateObject("EventSystem");
    events = system->AddComponent<EventSystem>();
    module = system->AddComponent<InputModule>();
    module->InstallSource(&pointer);
    canvas_object = h.engine().CreateObject("Canvas");
    canvas = canvas_object->AddComponent<Canvas>();
  }
  // The module holds the address of pointer, which is declared after h and so is destroyed before
  // the engine; it has to be taken out first. A test may have destroyed the module already, hence
  // the check.
  ~UiFixture() {
    if (module && !module->IsDestroyed()) module->RemoveSource(&pointer);
  }

  RectTransform* AddRect(GameObject* object, Vec2 center, Vec2 size) {
    auto* rect = object->AddComponent<RectTransform>();
    rect->Place({0, 0}, center, size);  // anchored at the canvas's bottom left: positions are screen pixels
    return rect;
  }
  // With a parent, center counts from that parent's bottom left corner instead of the canvas's.
  GameObject* MakeObject(const std::string& name, Vec2 center, Vec2 size, GameObject* parent = nullptr) {
    GameObject* o = h.engine().CreateObject(name, parent ? parent : canvas_object);
    AddRect(o, center, size);
    return o;
  }
  Image* MakeImage(const std::string& name, Vec2 center, Vec2 size, GameObject* parent = nullptr) {
    return MakeObject(name, center, size, parent)->AddComponent<Image>();
  }
  Button* MakeButton(const std::string& name, Vec2 center, Vec2 size = {100, 50}, GameObject* parent = nullptr) {
    GameObject* o = MakeObject(name, center, size, parent);
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    // No fade: tints switch at once unless a test sets a duration.
    b->colors.fade_duration = 0;
    return b;
  }

  // One frame with the pointer at `at`.
  void MoveTo(Vec2 at, int frames = 1) {
    pointer.position = at;
    h.RunFrames(frames);
  }
  void Down(Vec2 at) {
    pointer.position = at;
    // held stays set after the frame, so MoveTo drags until Up releases it; down is an edge and is
    // cleared.
    pointer.down = pointer.held = true;
    h.RunFrames(1);
    pointer.down = false;
  }
  void Up(Vec2 at) {
    pointer.position = at;
    pointer.up = true;
    pointer.held = false;
    h.RunFrames(1);
    pointer.up = false;
  }
  void Click(Vec2 at) {
    Down(at);
    Up(at);
  }

  HeadlessEngine h;
  HandPointer pointer;
  EventSystem* events = nullptr;
  InputModule* module = nullptr;
  GameObject* canvas_object = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace platform::testing
