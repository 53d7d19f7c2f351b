#pragma once
// The UI event system: every frame (Phase::AfterUpdate, after the components' updates) its input module reads the
// pointer from its pointer-input source, hit tests the canvases and sends the pointer notices; with
// send_navigation_events it also moves the selection with the arrow keys and submits the selected control with
// Return or keypad Enter.
//
// Pointer notices of one button: down (to the hit control or its nearest ancestor that handles it); up (to the
// control that took the down); click when the button is released over the control that took the down; begin drag
// once the pointer has moved drag_threshold pixels while held, then drag while it moves, end drag at release. A drag
// that starts on another object than the pressed one cancels the press (up, and no click). Enter and exit follow the
// pointer over each object of the hit chain.
//
// Hit testing follows the draw order: the topmost graphic with raycast_target whose rectangle holds the point (and
// whose hit filters and clipping masks allow it) wins, so a shown full-screen mask blocks everything under it.
// Main thread only.

#include <array>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/event_data.h"

namespace platform {

class Engine;
class GameObject;

// Where the input module reads the pointer. Button 0 is the primary button. Positions are screen pixels, origin at
// the bottom left, y up. The answers concern the current frame.
class PointerInput {
 public:
  virtual ~PointerInput() = default;
  virtual bool PointerPresent() const = 0;
  virtual bool GetButtonDown(int button) const = 0;  // went down this frame
  virtual bool GetButtonUp(int button) const = 0;    // was released this frame
  virtual bool GetButton(int button) const = 0;      // held
  virtual Vec2 Position() const = 0;
};

// The real mouse or touch pointer of the engine's input.
class EnginePointerInput final : public PointerInput {
 public:
  explicit EnginePointerInput(Engine& engine) : engine_(&engine) {}
  bool PointerPresent() const override;
  bool GetButtonDown(int button) const override;
  bool GetButtonUp(int button) const override;
  bool GetButton(int button) const override;
  Vec2 Position() const override;

 private:
  Engine* engine_;
};

// Hit tests every canvas of the engine at a screen point; hits come topmost first.
std::vector<RaycastResult> RaycastAll(Engine& engine, Vec2 screen);

class InputModule : public Component {
 public:
  std::string TypeName() const override { return "InputModule"; }

  // The source the module reads: the most recently installed one still installed, else the engine's pointer.
  PointerInput& CurrentSource();
  // Installs a source on top (sources are not owned: remove one before destroying it). Installing a source that is
  // already installed moves it to the top.
  void InstallSource(PointerInput* source);
  // Removes the source wherever it is in the stack, so hubs that take over in turn may leave in any order. False
  // when it was not installed.
  bool RemoveSource(PointerInput* source);
  size_t InstalledSourceCount() const { return sources_.size(); }

  // One frame of pointer and navigation processing (the event system calls it).
  void Process(Engine& engine, bool send_navigation_events);

 private:
  struct ButtonState {
    PointerEventData data;
    Handle<GameObject> press, raw_press, drag;
  };
  void ProcessButton(int index, PointerInput& source, const RaycastResult& hit, Vec2 position, Vec2 delta);
  void ProcessEnterExit(const RaycastResult& hit, Vec2 position);
  void ProcessNavigation(Engine& engine);
  void ReleaseAll();

  std::vector<PointerInput*> sources_;
  std::unique_ptr<EnginePointerInput> engine_source_;
  std::array<ButtonState, 3> buttons_;
  std::vector<Handle<GameObject>> hovered_;  // the hit chain, object first
  Vec2 last_position_;
  bool had_position_ = false;
};

class EventSystem : public Component {
 public:
  bool send_navigation_events = true;
  float drag_threshold = 10.0f;  // pixels
  Handle<GameObject> first_selected;

  template <typename V>
  void Describe(V& v) {
    v.Field("send_navigation_events", send_navigation_events);
    v.Field("drag_threshold", drag_threshold);
    v.Field("first_selected", first_selected);
  }
  std::string TypeName() const override { return "EventSystem"; }

  // The most recently enabled event system still enabled; nullptr when none.
  static EventSystem* Current();

  GameObject* CurrentSelectedGameObject() const { return selected_.Get(); }
  // Deselects the old object and selects the new one (their select handlers run); nullptr clears the selection.
  void SetSelectedGameObject(GameObject* object);
  // The object under the pointer in the last processed frame.
  GameObject* PointerOverObject() const { return pointer_over_.Get(); }
  bool IsPointerOverGameObject() const { return static_cast<bool>(pointer_over_); }

  // Runs one frame of processing now (the frame hook calls it; tests may too).
  void Process();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  friend class InputModule;
  ScopedConnection hook_;
  Handle<GameObject> selected_;
  Handle<GameObject> pointer_over_;
  bool selecting_ = false;
};

}  // namespace platform
