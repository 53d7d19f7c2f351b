/*
 * Turns confirm keys and the real pointer into one virtual pointer, and decides which navigator
 * and which cursor graphic are live. Each frame the pointer counts presses, follows or ignores the
 * real mouse according to the mode, then moves button 0 one state on. Its two signals lead back to
 * the hub, which re-evaluates the cursor on a mode switch and plays the click on a release.
 * Changes to the navigator stack end in UpdateActiveNavi, except for the teardown in OnDestroy.
 * Enabled hubs share one list, through which the event system's saved navigation flag is handed on
 * until the last of them leaves.
 */
#include "navigation/multi_input_helper.h"

#include <algorithm>
#include <cmath>

#include "navigation/focus_widgets.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/routine/routine.h"
#include "platform/scene/engine.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"

namespace QEVUtils_1_0 {

using platform::Vec2;
using platform::Vec3;

namespace {

// The key queries are static and have no component to ask for its engine, so they go through the
// current one; without a running engine this is null and they answer false.
platform::Input* CurrentInput() {
  platform::Engine* engine = platform::Engine::Current();
  return engine ? &engine->GetInput() : nullptr;
}

platform::Routine SyncCursorLater(MultiInputHelper* hub, float delay) {
  co_await platform::WaitSeconds{delay};
  // The delay is over, so 0 is passed on: any other value would start another wait instead of
  // evaluating.
  hub->SyncCursor(0);
}

// Enabled hubs in the order they were enabled: the arrow-key navigation flag of an event system goes back to what
// it was before the first of them only when the last one leaves.
std::vector<MultiInputHelper*>& EnabledHubs() {
  static std::vector<MultiInputHelper*> hubs;
  return hubs;
}

}  // namespace

// ---- MultiInput ----

void MultiInputHelper::MultiInput::SetPos(Vec2 pos, bool by_user) {
  // A placement that is not by the user leaves the mode alone; in mouse mode the next Update
  // overwrites it with the real position.
  if (by_user) {
    TakeReference(engine().GetInput());
    // Guarded so that OnMouseIdle is raised on a real switch only, not on every key step.
    if (!_mouse_idle) SetMouseIdle(true);
  }
  _mouse_pos = pos;
}

// While no real pointer is present the position is marked unknown, and each Update in remote mode
// takes a fresh reference until one is reported.
void MultiInputHelper::MultiInput::TakeReference(const platform::Input& input) {
  _mouse_last = input.PointerPosition();
  _mouse_last_known = input.PointerPresent();
}

bool MultiInputHelper::MultiInput::GetButtonDown(int button) const {
  if (button == 0) return _mouse_btn0_state == kDown;
  return engine().GetInput().GetPointerButtonDown(button);
}

bool MultiInputHelper::MultiInput::GetButtonUp(int button) const {
  if (button == 0) return _mouse_btn0_state == kUp;
  return engine().GetInput().GetPointerButtonUp(button);
}

bool MultiInputHelper::MultiInput::GetButton(int button) const {
  if (button == 0) return _mouse_btn0_state == kDown || _mouse_btn0_state == kHeld;
  return engine().GetInput().GetPointerButton(button);
}

void MultiInputHelper::MultiInput::Start() { TakeReference(engine().GetInput()); }

// Counts presses first, then settles mode and position, and steps the button last. The order
// matters: the mode check must already see a press of this frame, and in mouse mode the click must
// begin at this frame's position.
void MultiInputHelper::MultiInput::Update() {
  const platform::Input& input = engine().GetInput();
  bool held = input.GetPointerButton(0);
  if (input.GetPointerButtonDown(0)) ++_presses_waiting;
  for (KeyCode key : CONFIRM_KEYS) {
    held = held || input.GetKey(key);
    if (input.GetKeyDown(key)) ++_presses_waiting;
  }
  if (!_mouse_btn0_enabled) _presses_waiting = 0;

  const Vec2 real = input.PointerPosition();
  if (_mouse_idle) {
    // A press still waiting counts as clicking too. The reference stays where it was meanwhile, so
    // motion made during the click is not lost: it triggers the switch once the button is idle
    // again.
    const bool clicking = _mouse_btn0_state != kIdle || _presses_waiting > 0;
    const float dx = real.x - _mouse_last.x, dy = real.y - _mouse_last.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // A non-finite reference would make every later distance non-finite as well, and the mode
    // could never switch; taking a new reference recovers from that.
    if (!_mouse_last_known || !std::isfinite(d)) {
      TakeReference(input);
    } else if (d > kModeSwitchPixels && !clicking) {
      // The distance is measured from a fixed reference, not from the last frame, so slow motion
      // adds up: 15 pixels and then 10 more the same way make 25 and switch. An offset of (12, 16)
      // is exactly 20 and does not. The virtual position starts following in the next Update.
      _mouse_last = real;
      SetMouseIdle(false);
    }
  } else {
    _mouse_last = real;
    _mouse_pos = real;
  }
  StepButton(held);
}

// One transition per call. A tap pressed and released within frame 1 gives down in 1, held in 2,
// up in 3 and idle in 4. If a second press comes in frame 2 it waits, ends the first click in
// frame 3 and goes down itself in frame 5.
void MultiInputHelper::MultiInput::StepButton(bool held) {
  switch (_mouse_btn0_state) {
    case kIdle:
      if (_presses_waiting > 0) {
        --_presses_waiting;
        _mouse_btn0_state = kDown;
      }
      break;
    case kDown: _mouse_btn0_state = kHeld; break;
    case kHeld:
      // Released, or pressed again (released and pressed between two frames): this click ends, the next follows.
      if (!held || _presses_waiting > 0) {
        _mouse_btn0_state = kUp;
        OnMouseBtn0Up.Emit();
      }
      break;
    default:  // up
      _mouse_btn0_state = kIdle;
      break;
  }
}

void MultiInputHelper::MultiInput::SetMouseIdle(bool idle) {
  _mouse_idle = idle;
  OnMouseIdle.Emit();
}

// ---- the hub: stack ----

void MultiInputHelper::AttachNavi(ICursorNavi* navi, int index) {
  // A navigator already on the stack keeps its place here, whatever index is asked for;
  // AttachOrTopNavi is the one that moves it.
  if (!navi || std::find(_navi_stack.begin(), _navi_stack.end(), navi) != _navi_stack.end()) return;
  if (index < 0 || index >= static_cast<int>(_navi_stack.size())) {
    _navi_stack.push_back(navi);
    platform::Log::Info("AttachNavi(Add): " + navi->DisplayText());
  } else {
    // With [A, B] on the stack, index 1 gives [A, new, B]: B stays on top and the new navigator is
    // set inactive.
    _navi_stack.insert(_navi_stack.begin() + index, navi);
    platform::Log::Info("AttachNavi(" + std::to_string(index) + "): " + navi->DisplayText());
  }
  // The navigator gets its hub before UpdateActiveNavi calls its SetActive, which may already
  // place the pointer through that hub.
  navi->OnAttach(this);
  UpdateActiveNavi();
}

void MultiInputHelper::DetachNavi(ICursorNavi* navi) {
  auto it = std::find(_navi_stack.begin(), _navi_stack.end(), navi);
  if (it == _navi_stack.end()) return;
  platform::Log::Info("DetachNavi(" + std::to_string(it - _navi_stack.begin()) + "): " + navi->DisplayText());
  // Removed before OnDetach runs, so a nested DetachNavi for the same navigator finds nothing and
  // returns.
  _navi_stack.erase(it);
  navi->OnDetach();
  UpdateActiveNavi();
}

void MultiInputHelper::AttachOrTopNavi(ICursorNavi* navi) {
  if (!navi) return;
  auto it = std::find(_navi_stack.begin(), _navi_stack.end(), navi);
  if (it == _navi_stack.end()) {
    _navi_stack.push_back(navi);
    platform::Log::Info("AttachOrTopNavi(Add): " + navi->DisplayText());
    navi->OnAttach(this);
  } else if (it + 1 != _navi_stack.end()) {
    _navi_stack.erase(it);
    _navi_stack.push_back(navi);
    platform::Log::Info("AttachOrTopNavi(Top): " + navi->DisplayText());
  } else {
    // Already on top: nothing changes, and no navigator gets a repeated SetActive.
    return;
  }
  UpdateActiveNavi();
}

void MultiInputHelper::UpdateActiveNavi() {
  platform::Log::Info("UpdateActiveNavi: " + std::to_string(_navi_stack.size()));
  // A navigator's SetActive may change the stack (it may place the pointer): walk a copy.
  const std::vector<ICursorNavi*> stack = _navi_stack;
  // Runs from bottom to top, so the others are switched off before the top one is switched on.
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->SetActive(i + 1 == stack.size());
  SyncCursor(0);
}

// ---- cursor ----

bool MultiInputHelper::CursorShown() const {
  const platform::GameObject* cursor = _cursor.Get();
  return cursor && cursor->ActiveSelf();
}

void MultiInputHelper::SyncCursor(float delay) {
  if (delay != 0) {
    // A hub that is going away (scene unload) hosts no routine; its cursor is re-evaluated when it comes back.
    if (IsActiveAndEnabled()) StartRoutine(SyncCursorLater(this, delay));
    return;
  }
  platform::GameObject* cursor = _cursor.Get();
  if (!cursor) return;
  // The emptiness test must stay ahead of back(), which is undefined on an empty vector.
  const bool show = IsMouseIdle() && !_navi_stack.empty() && _navi_stack.back()->IsCursorVisible();
  cursor->SetActive(show);
}

// Requires a live cursor object; callers check CursorShown first. The pixel position is converted
// into the parent's space, so a scaled or shifted parent does not displace the hand.
void MultiInputHelper::MoveCursorTo(Vec2 pos) {
  platform::GameObject* cursor = _cursor.Get();
  Vec3 local{pos.x, pos.y, 0};
  if (const platform::GameObject* parent = cursor->Parent()) local = parent->InverseTransformPoint(local);
  local.z = 0;
  cursor->SetLocalPosition(local);
}

// ---- virtual pointer ----

void MultiInputHelper::SetPos(Vec2 pos, bool by_user) {
  // Must come before the CursorShown test: a key step in mouse mode switches back to remote mode
  // here, and the signal shows the cursor at once through SyncCursor. Tested earlier, that first
  // step would neither move the hand nor play its sound.
  if (_multi_input) _multi_input->SetPos(pos, by_user);
  if (!CursorShown()) return;
  MoveCursorTo(pos);
  if (by_user)
    if (auto* sound = _cursor->GetComponent<platform::AudioSource>()) sound->Play();
}

void MultiInputHelper::SetPos(const platform::GameObject* t, bool by_user) {
  if (!t) return;
  const Vec3 p = GetScreenPos(t);
  SetPos(Vec2{p.x, p.y}, by_user);
}

Vec2 MultiInputHelper::GetPos() const { return _multi_input ? _multi_input->Position() : Vec2{}; }

bool MultiInputHelper::IsMouseIdle() const { return !_multi_input || _multi_input->IsMouseIdle(); }

// The target must not be null. Without a main camera the world position is returned unprojected.
Vec3 MultiInputHelper::GetScreenPos(const platform::GameObject* t) {
  const Vec3 world = t->Position();
  const auto* canvas = t->GetComponentInParent<platform::Canvas>();
  // Overlays (and camera canvases without their camera, which draw as overlays) are laid out in screen pixels.
  if (canvas && canvas->IsOverlay()) return world;
  const platform::Camera* camera = platform::Camera::Main();
  return camera ? camera->WorldToScreenPoint(world) : world;
}

// ---- keys ----

bool MultiInputHelper::GetKeyDown(std::span<const KeyCode> codes) {
  const platform::Input* input = CurrentInput();
  if (!input) return false;
  return std::any_of(codes.begin(), codes.end(), [&](KeyCode k) { return input->GetKeyDown(k); });
}

bool MultiInputHelper::GetKeyUp(std::span<const KeyCode> codes) {
  const platform::Input* input = CurrentInput();
  if (!input) return false;
  return std::any_of(codes.begin(), codes.end(), [&](KeyCode k) { return input->GetKeyUp(k); });
}

// Covers the letter and page keys of both sets as well as the arrows.
bool MultiInputHelper::GetArrayKeyDown() { return GetKeyDown(PREV_KEYS) || GetKeyDown(NEXT_KEYS); }

bool MultiInputHelper::GetAnyKeyDown() { return GetArrayKeyDown() || GetKeyDown(CONFIRM_KEYS); }

bool MultiInputHelper::GetBackKeyDown() { return GetKeyDown(BACK_KEYS); }

// ---- lifecycle ----

void MultiInputHelper::Awake() {
  _multi_input = gameObject().AddComponent<MultiInput>();
  Own(_multi_input->OnMouseIdle.Connect([this] { SyncCursor(0); }));
  Own(_multi_input->OnMouseBtn0Up.Connect([this] {
    // In mouse mode the hand is hidden, so real mouse clicks play no click animation.
    if (!CursorShown()) return;
    if (auto* cursor = _cursor->GetComponent<Cursor>()) cursor->ShowClick();
  }));
}

void MultiInputHelper::OnEnable() {
  TakeOverNavigationEvents();
  if (auto* module = _base_input_module.Get(); module && _multi_input) {
    module->InstallSource(_multi_input);
    // Remembers the module actually used, so OnDisable removes the pointer from there even if
    // _base_input_module has been set to another one since.
    _installed_in = _base_input_module;
  }
  // The cursor object comes active from its document: a scene that attaches no navigator must not show it.
  SyncCursor(0);
}

void MultiInputHelper::OnDisable() {
  if (auto* module = _installed_in.Get()) module->RemoveSource(_multi_input);
  _installed_in.Reset();
  GiveBackNavigationEvents();
}

void MultiInputHelper::TakeOverNavigationEvents() {
  EnabledHubs().push_back(this);
  if (auto* events = _event_system.Get()) {
    // With another hub already enabled on this event system, the value saved here is that hub's
    // "off", not the original one.
    _bak_sendNavigationEvents = events->send_navigation_events;
    events->send_navigation_events = false;
  }
}

// Example: A saves true, then B saves false. If A leaves first, B inherits true and the flag stays
// off until B restores true. If B leaves first it writes false back, and A restores true later.
void MultiInputHelper::GiveBackNavigationEvents() {
  auto& hubs = EnabledHubs();
  auto me = std::find(hubs.begin(), hubs.end(), this);
  if (me == hubs.end()) return;
  // A hub enabled after this one on the same event system saw this hub's "off"; it inherits what this one saved.
  auto later = std::find_if(me + 1, hubs.end(), [&](MultiInputHelper* h) { return h->_event_system == _event_system; });
  if (later != hubs.end()) (*later)->_bak_sendNavigationEvents = _bak_sendNavigationEvents;
  else if (auto* events = _event_system.Get()) events->send_navigation_events = _bak_sendNavigationEvents;
  hubs.erase(me);
}

void MultiInputHelper::OnDestroy() {
  // The stack is emptied first, so a navigator that calls DetachNavi from OnDetach finds nothing,
  // and the loop runs over a list no one else changes.
  const std::vector<ICursorNavi*> stack = std::exchange(_navi_stack, {});
  for (ICursorNavi* navi : stack) navi->OnDetach();
}

void MultiInputHelper::Update() {
  // Repeated each frame, so the hand stays on the pointer when its parent moves or is rescaled.
  if (CursorShown() && IsMouseIdle()) MoveCursorTo(GetPos());
}

}  // namespace QEVUtils_1_0
