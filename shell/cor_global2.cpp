/*
 * Carries a game's text-keyed requests to the in-game menu. CorGlobal2's static calls find the
 * scene's one instance through GetInstance, pass the request to the implementation Awake picked,
 * and turn standard exceptions into a log entry and an empty result, so CorGlobal2_QEV can simply
 * throw on a bad value or a missing control. s_instance and s_first_create together allow one
 * registered instance and are reset when it is destroyed. For play-together, WirePlayerModeSwitch
 * adds listeners to the menu's buttons; from then on clicks and OnScan drive the game's callbacks.
 */
#include "shell/cor_global2.h"

#include <stdexcept>
#include <utility>

#include "foundation/corvix/tools.h"
#include "navigation/multi_input_helper.h"
#include "navigation/qr_code_panel.h"
#include "platform/assets/audio_clip.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/selectable.h"
#include "shell/navigator.h"

namespace QEVUtils_1_0 {

namespace {

using platform::GameObject;
using platform::Handle;

ICorGlobal2* Implementation() {
  CorGlobal2* instance = CorGlobal2::GetInstance();
  if (!instance) throw std::logic_error("no CorGlobal2");
  ICorGlobal2* global = instance->_global.Get();
  if (!global) throw std::logic_error("CorGlobal2 has no implementation");
  return global;
}

void LogFailure(const char* operation, const std::string& key, const std::exception& e) {
  platform::Log::Error(std::string("CorGlobal2.") + operation + " \"" + key + "\": " + e.what());
}

// ICorGlobal2 is not itself a component type, so the cast finds the component that can issue a
// handle; an implementation that is no component gives an empty handle and counts as absent.
Handle<ICorGlobal2> HandleOf(ICorGlobal2* global) {
  auto* component = dynamic_cast<platform::Component*>(global);
  return component ? component->HandleAs<ICorGlobal2>() : Handle<ICorGlobal2>();
}

// A member of the play-mode part, with the part shown and cleared first when it was hidden.
template <typename T>
T* PlayModeMember(const char* key) {
  GameObject* member = Navigator::Get(key);
  GameObject* part = member ? member->Parent() : nullptr;
  if (part && !part->ActiveSelf()) Navigator::Register("playmode")->Do("ClearMode", {});
  if constexpr (std::is_same_v<T, GameObject>) return member;
  else return member ? member->GetComponent<T>() : nullptr;
}

void SetShown(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}
bool Shown(const GameObject* object) { return object && object->ActiveSelf(); }

// Runs one of the game's callbacks; an unset one is logged and skipped.
void Run(const std::function<void()>& callback, const char* name) {
  if (callback) callback();
  else platform::Log::Warning(std::string("PlayerModeSwitch: ") + name + " is not set");
}
bool CanSwitch(const CorGlobal2_QEV::PlayerModeSwitch& r) {
  if (r.CanSwitch) return r.CanSwitch();
  platform::Log::Warning("PlayerModeSwitch: CanSwitch is not set; the toggles stay");
  return false;
}

}  // namespace

// ---- CorGlobal2

std::any CorGlobal2::CorSet(const std::string& key, std::any value) {
  try {
    return Implementation()->CorSet(key, std::move(value));
  } catch (const std::exception& e) {
    LogFailure("CorSet", key, e);
    return {};
  }
}

std::any CorGlobal2::CorGet(const std::string& key) {
  try {
    return Implementation()->CorGet(key);
  } catch (const std::exception& e) {
    LogFailure("CorGet", key, e);
    return {};
  }
}

std::any CorGlobal2::CorDo(const std::string& key, std::any arg, ICorGlobal2::Callback cb) {
  try {
    // cb is copied, not moved, since the catch below still needs it to answer a waiting caller.
    return Implementation()->CorDo(key, std::move(arg), cb);
  } catch (const std::exception& e) {
    LogFailure("CorDo", key, e);
    if (cb) cb(std::any());
    return {};
  }
}

CorGlobal2* CorGlobal2::GetInstance() {
  if (CorGlobal2* live = s_instance.Get()) return live;
  platform::Engine* engine = platform::Engine::Current();
  if (!engine) return nullptr;
  if (engine->QuitRequested() || engine->IsUnloading(engine->ActiveScene())) {
    platform::Log::Warning("CorGlobal2 is asked for while its scene unloads: none is made");
    return nullptr;
  }
  // False with no live instance means one was registered and its OnDestroy has not yet reset the
  // flag, so no successor is made.
  if (!s_first_create) {
    platform::Log::Warning(kAfterWarning);
    return nullptr;
  }
  platform::Log::Warning(kMadeWarning);
  engine->CreateObject("CorGlobal2")->AddComponent<CorGlobal2>();
  // Awake is what fills s_instance, so this relies on it having run inside AddComponent.
  return s_instance.Get();
}

void CorGlobal2::Awake() {
  if (!s_instance && s_first_create) {
    s_first_create = false;
    s_instance = HandleAs<CorGlobal2>();
    if (GameObject* first = gameObject().GetChild(0)) _global = HandleOf(first->GetComponent<ICorGlobal2>());
    // The prefab is only a fallback, for when the first child is absent or carries no ICorGlobal2.
    if (!_global && _prefab_global)
      if (GameObject* made = platform::Instantiate(*_prefab_global, &gameObject(), platform::Placement::KeepLocal))
        _global = HandleOf(made->GetComponent<ICorGlobal2>());
  }
  // A second copy gets here with the first still registered and removes its own component; the
  // test in OnDestroy then keeps it from clearing the first one's registration.
  if (s_instance.Get() != this) {
    platform::Log::Warning(kSecondWarning);
    engine().Destroy(this);
  }
}

void CorGlobal2::OnDestroy() {
  if (s_instance.Get() != this) return;
  s_instance.Reset();
  s_first_create = true;
}

// ---- CorGlobal2_QEV

std::any CorGlobal2_QEV::CorSet(const std::string& key, std::any value) {
  if (key == "Reset") {
    if (!_rmn) throw std::logic_error("_rmn is not set");
    _rmn->_targets.clear();
    _rmn->ManualNavi();
  } else if (key == "Start") {
    // any_cast wants the exact stored type: a bare lambda in the any throws std::bad_any_cast, so
    // the caller has to wrap it in std::function<void()> first.
    Navigator::Set("dialog_ok", std::any_cast<std::function<void()>>(value));
  } else if (key == "PlayerModeSwitch") {
    WirePlayerModeSwitch(std::any_cast<std::shared_ptr<PlayerModeSwitch>>(value));
  }
  return {};
}

std::any CorGlobal2_QEV::CorGet(const std::string& key) {
  if (key == "MultiInputHelper") return Navigator::Get<MultiInputHelper>("MultiInputHelper");
  if (key == "RowMajorNavi") {
    if (!_rmn) throw std::logic_error("_rmn is not set");
    _rmn->HideCursor(0);
    return _rmn.Get();
  }
  if (key == "ProgressBar") {
    std::shared_ptr<Navigator::IMObject> bar = Navigator::Register("progressbar");
    bar->Do("DoShowStar", {0});
    return bar;
  }
  if (key == "ButtonAskAgain") {
    Navigator::Register("replay");
    return Navigator::Get<platform::Button>("replay_replay");
  }
  // A missing member comes back as an any holding a null pointer, not as an empty any, so for
  // these keys the caller has to test the pointer and not just has_value().
  if (key == "ButtonQuitDoubleMode") return PlayModeMember<platform::Button>("playmode_single");
  if (key == "PlayerQRCodePanel") return PlayModeMember<QRCodePanel>("playmode_QRCodePanel");
  if (key == "PlayerParentPanel") return PlayModeMember<ParentPanel>("playmode_parentPanel");
  return {};
}

std::any CorGlobal2_QEV::CorDo(const std::string& key, std::any arg, Callback cb) {
  if (key == "speak") return Speak(std::any_cast<std::shared_ptr<const platform::AudioClip>>(arg));
  if (key == "help") {
    Navigator::Do("error", [cb] {
      if (cb) cb(std::any());
    });
    return {};
  }
  if (key == "finish") {
    Navigator::Do("answer", [] { Navigator::Next(); });
    return {};
  }
  if (cb) cb(std::any());
  return {};
}

// Builds the steps in playing order: 0.3 s to the parent's origin, "speek" to 1, the clip, "speek"
// to 0, then 0.3 s back, so the moves add 0.6 s to the audio step. Missing pieces throw before
// anything is animated.
platform::Sequence CorGlobal2_QEV::Speak(std::shared_ptr<const platform::AudioClip> clip) {
  GameObject* speaker = _speaker.Get();
  if (!speaker || !_audio_source) throw std::logic_error("_speaker or _audio_source is not set");
  auto* animator = speaker->GetComponent<platform::Animator>();
  if (!animator) throw std::logic_error("the speaker has no animator");
  // The callbacks run later, when the speaker may be gone; the handle is then empty and the step
  // does nothing.
  const Handle<platform::Animator> anim = animator->HandleAs<platform::Animator>();
  const platform::Vec3 former = speaker->LocalPosition();
  platform::Sequence sequence = platform::Tweens::Sequence(*this);
  sequence.Append(platform::DOLocalMove(*speaker, {0, 0, 0}, 0.3));
  sequence.AppendCallback([anim] {
    if (anim) anim->SetInteger("speek", 1);
  });
  sequence.Append(CorvixEngine::Tools::DOPlayAudio(*_audio_source, std::move(clip), 1.0));
  sequence.AppendCallback([anim] {
    if (anim) anim->SetInteger("speek", 0);
  });
  sequence.Append(platform::DOLocalMove(*speaker, former, 0.3));
  return sequence;
}

void CorGlobal2_QEV::FocusOn(std::vector<Handle<GameObject>> targets, GameObject* focus) const {
  RowMajorNavi* navi = _rmn.Get();
  if (!navi) return;
  // The list is replaced first, so that SuperAutoNavi and SetPos both run with the new targets in
  // place.
  navi->_targets = std::move(targets);
  navi->SuperAutoNavi(10);
  navi->SetPos(focus);
}

void CorGlobal2_QEV::WirePlayerModeSwitch(const std::shared_ptr<PlayerModeSwitch>& r) {
  if (!r) throw std::invalid_argument("no PlayerModeSwitch record");
  Navigator::Register("playmode")->Do("ClearMode", {});
  GameObject* single = Navigator::Get("playmode_single");
  GameObject* double_ = Navigator::Get("playmode_double");
  auto* qr = Navigator::Get<QRCodePanel>("playmode_QRCodePanel");
  GameObject* quit = Navigator::Get("playmode_quitDoubleModePanel");
  auto* ok = Navigator::Get<platform::Button>("playmode_quitDoubleModeOK");
  auto* no = Navigator::Get<platform::Button>("playmode_quitDoubleModeNO");
  auto* single_button = single ? single->GetComponent<platform::Button>() : nullptr;
  auto* double_button = double_ ? double_->GetComponent<platform::Button>() : nullptr;
  // Every control is checked before the first listener is added, so a menu that lacks one is not
  // left half wired.
  if (!single_button || !double_button || !qr || !quit || !ok || !no)
    throw std::logic_error("the menu has no play-mode controls");
  SetShown(double_, true);
  qr->_ews = r->_ews;

  const auto self = HandleAs<CorGlobal2_QEV>();
  const Handle<GameObject> single_h = single->SelfHandle(), double_h = double_->SelfHandle(),
                           quit_h = quit->SelfHandle(), qr_h = qr->gameObject().SelfHandle(),
                           ok_h = ok->gameObject().SelfHandle(), no_h = no->gameObject().SelfHandle();
  const Handle<QRCodePanel> panel = qr->HandleAs<QRCodePanel>();
  // A function rather than a ready list, so the panel's _cursorPosition is read at the click and
  // not at wiring time.
  auto code_targets = [single_h, panel] {
    return std::vector<Handle<GameObject>>{single_h, panel ? panel->_cursorPosition : Handle<GameObject>()};
  };
  // Only asks for confirmation: no callback runs until OK or NO is clicked, and the cursor starts
  // on NO.
  single_button->on_click.AddListener([self, r, quit_h, ok_h, no_h] {
    if (!self || !CanSwitch(*r)) return;
    SetShown(quit_h.Get(), true);
    self->FocusOn({ok_h, no_h}, no_h.Get());
  });
  // Shows the code and swaps the double button for the single one, but runs no callback: OnDouble
  // waits until OnScan finds the panel still shown.
  double_button->on_click.AddListener([self, r, single_h, double_h, qr_h, code_targets] {
    if (!self || !CanSwitch(*r)) return;
    SetShown(qr_h.Get(), true);
    SetShown(single_h.Get(), true);
    SetShown(double_h.Get(), false);
    self->FocusOn(code_targets(), single_h.Get());
  });
  ok->on_click.AddListener([r, single_h, double_h, quit_h, qr_h] {
    SetShown(single_h.Get(), false);
    SetShown(double_h.Get(), true);
    SetShown(quit_h.Get(), false);
    // The QR panel tells two cases apart. Hidden, as after a scan, means leaving double mode, so
    // OnSingle runs; shown means the code is still waiting for a phone, so it is closed and
    // OnCancel runs.
    if (!Shown(qr_h.Get())) {
      Run(r->OnSingle, "OnSingle");
      return;
    }
    SetShown(qr_h.Get(), false);
    Run(r->OnCancel, "OnCancel");
  });
  no->on_click.AddListener([self, r, single_h, quit_h, qr_h, code_targets] {
    SetShown(quit_h.Get(), false);
    // With the code still waiting, NO just puts the cursor back on it and runs no callback;
    // otherwise the game hears of the refusal through OnCancel.
    if (!Shown(qr_h.Get())) {
      Run(r->OnCancel, "OnCancel");
      return;
    }
    if (self) self->FocusOn(code_targets(), single_h.Get());
  });
  // The record's own OnScan is replaced: the game calls it when a phone has opened the page.
  std::weak_ptr<PlayerModeSwitch> weak = r;
  // The record stores this function, so a strong capture would make the record own itself and
  // never be freed. A scan counts only while the panel is shown: one arriving after OK has closed
  // the panel is ignored.
  r->OnScan = [weak, single_h, double_h, qr_h] {
    auto record = weak.lock();
    if (!record || !Shown(qr_h.Get())) return;
    SetShown(single_h.Get(), true);
    SetShown(double_h.Get(), false);
    SetShown(qr_h.Get(), false);
    Run(record->OnDouble, "OnDouble");
  };
  r->_transforms = {double_h};
}

}  // namespace QEVUtils_1_0
