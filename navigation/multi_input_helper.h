#pragma once
// The input hub: turns the remote into ordinary pointer input for the UI event system. It owns a virtual pointer
// (MultiInput) that it installs as the input module's pointer source while it is enabled, so navigators only place
// the pointer on a control and a held confirm key is a click there. It keeps the stack of focus navigators (only
// the top one reads keys), shows or hides the cursor graphic, and switches between remote mode and mouse mode when
// the real mouse or a finger moves. Main thread only.
//
// Several hubs may be enabled at once (the menu's and a scene's own): each installs its pointer on top of the input
// module's source stack and removes exactly its own when disabled, in whatever order they leave; the event system's
// arrow-key navigation stays off while any hub is enabled and gets back the value it had before the first one.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "navigation/cursor_navi.h"
#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/input/input.h"
#include "platform/input/key_code.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/event_system.h"

namespace QEVUtils_1_0 {

using platform::KeyCode;

class MultiInputHelper : public platform::Component {
 public:
  // Key sets, in the order they are tested.
  static constexpr std::array CONFIRM_KEYS{KeyCode::Return, KeyCode::KeypadEnter, KeyCode::JoystickButton0,
                                           KeyCode::Code10};
  static constexpr std::array CANCEL_KEYS{KeyCode::Escape, KeyCode::Backspace};
  static constexpr std::array BACK_KEYS{KeyCode::Escape, KeyCode::Backspace};
  static constexpr std::array PREV_KEYS{KeyCode::UpArrow, KeyCode::LeftArrow, KeyCode::W, KeyCode::A, KeyCode::PageUp};
  static constexpr std::array NEXT_KEYS{KeyCode::DownArrow, KeyCode::RightArrow, KeyCode::S, KeyCode::D,
                                        KeyCode::PageDown};
  static constexpr std::array UP_KEYS{KeyCode::UpArrow, KeyCode::W};
  static constexpr std::array DOWN_KEYS{KeyCode::DownArrow, KeyCode::S};
  static constexpr std::array LEFT_KEYS{KeyCode::LeftArrow, KeyCode::A};
  static constexpr std::array RIGHT_KEYS{KeyCode::RightArrow, KeyCode::D};

  // The virtual pointer. Remote mode (initial): the navigators place it; mouse mode: it follows the real pointer.
  // Button 0 is pressed by the real button 0 or any confirm key; its state runs idle -> down -> held -> up -> idle,
  // down and up lasting exactly one frame each. Other buttons are the real mouse's.
  //
  // No press is lost: every press (a down edge of the real button or of a confirm key) plays one whole click,
  // also one released within the frame it began (a real window often delivers a tap's press and release
  // together) and one that comes while an earlier click is still running (it plays next). The mode follows what
  // the user did last: a key step takes the real pointer's position of that moment as the new reference, so mouse
  // motion seen before it (in the same frame too) does not switch back; the first position the real pointer
  // reports is a reference, not a motion; and a switch to mouse mode waits until the click under way has ended,
  // so a press ends where it began.
  class MultiInput : public platform::Component, public platform::PointerInput {
   public:
    enum Btn0State { kIdle = 0, kUp = 1, kDown = 2, kHeld = 3 };
    static constexpr float kModeSwitchPixels = 20.0f;

    platform::Signal<void()> OnMouseIdle;    // every switch between the modes, either way
    platform::Signal<void()> OnMouseBtn0Up;  // virtual button 0 released

    std::string TypeName() const override { return "QEVUtils_1_0.MultiInputHelper.MultiInput"; }

    // Places the virtual pointer (screen pixels). by_user (a key step) returns to remote mode.
    void SetPos(platform::Vec2 pos, bool by_user);
    bool IsMouseIdle() const { return _mouse_idle; }
    int Btn0State() const { return _mouse_btn0_state; }

    bool PointerPresent() const override { return true; }
    bool GetButtonDown(int button) const override;
    bool GetButtonUp(int button) const override;
    bool GetButton(int button) const override;
    platform::Vec2 Position() const override { return _mouse_pos; }

   protected:
    void Start() override;
    void Update() override;

   private:
    void SetMouseIdle(bool idle);
    void TakeReference(const platform::Input& input);
    void StepButton(bool held);

    bool _mouse_idle = true;
    bool _mouse_btn0_enabled = true;
    platform::Vec2 _mouse_last;
    bool _mouse_last_known = false;  // _mouse_last is a position the real pointer reported
    platform::Vec2 _mouse_pos;
    int _mouse_btn0_state = kIdle;
    int _presses_waiting = 0;  // presses seen and not yet begun
  };

  // Set in the scene (or by the creator) before the hub is enabled.
  platform::Handle<platform::EventSystem> _event_system;
  platform::Handle<platform::InputModule> _base_input_module;
  platform::Handle<platform::GameObject> _cursor;  // under a screen-overlay canvas; may be empty

  template <typename V>
  void Describe(V& v) {
    v.Field("_event_system", _event_system);
    v.Field("_base_input_module", _base_input_module);
    v.Field("_cursor", _cursor);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.MultiInputHelper"; }

  // Navigator stack; each change ends with UpdateActiveNavi. A navigator is held at most once and must leave the
  // stack before it is destroyed (CursorNaviBase does so itself). index < 0 or >= size appends.
  void AttachNavi(ICursorNavi* navi, int index = -1);
  void DetachNavi(ICursorNavi* navi);
  // Appends a navigator not on the stack, or moves one below the top to the top (no second OnAttach).
  void AttachOrTopNavi(ICursorNavi* navi);
  void UpdateActiveNavi();
  const std::vector<ICursorNavi*>& NaviStack() const { return _navi_stack; }

  // Shows the cursor iff remote mode, a non-empty stack and a top navigator whose cursor is visible. A delay other
  // than 0 re-evaluates after that many seconds of scaled time (each call waits on its own).
  void SyncCursor(float delay);

  // Places the virtual pointer and, when shown, the cursor; by_user plays the cursor's move sound.
  void SetPos(platform::Vec2 pos, bool by_user);
  void SetPos(const platform::GameObject* t, bool by_user);
  platform::Vec2 GetPos() const;
  bool IsMouseIdle() const;
  MultiInput* VirtualPointer() const { return _multi_input; }

  // Screen pixels of t's origin (z: depth in front of the main camera): unchanged under a screen-overlay canvas,
  // projected through the main camera otherwise.
  static platform::Vec3 GetScreenPos(const platform::GameObject* t);

  // Keys of the current frame of the running engine.
  static bool GetKeyDown(std::span<const KeyCode> codes);
  static bool GetKeyUp(std::span<const KeyCode> codes);
  static bool GetArrayKeyDown();
  static bool GetAnyKeyDown();
  static bool GetBackKeyDown();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  bool CursorShown() const;
  void MoveCursorTo(platform::Vec2 pos);
  void TakeOverNavigationEvents();
  void GiveBackNavigationEvents();

  MultiInput* _multi_input = nullptr;
  bool _bak_sendNavigationEvents = true;
  platform::Handle<platform::InputModule> _installed_in;  // where the virtual pointer is installed
  std::vector<ICursorNavi*> _navi_stack;
};

}  // namespace QEVUtils_1_0
