#pragma once
// A scene-level service object through which a game reaches the in-game menu by a handful of text keys: its
// start action, the shared input objects and panels, a speaker figure saying a clip, help, finishing the part,
// and the play-together controls wired to a record of callbacks. Unrelated to the type registry
// CorvixEngine::CorGlobal.
//
// CorGlobal2's static operations forward to the ICorGlobal2 of the scene's one CorGlobal2: the one its first
// child carries, or one made from its _prefab_global. The system's implementation, CorGlobal2_QEV, works only
// through the static Navigator and the menu's keys. A scene holds the object; it lives and dies with its scene.
//
// Values and results travel as std::any:
//   CorSet "Reset"             clears the grid navigator's targets                       -> none
//   CorSet "Start"             std::function<void()>: the intro dialog's start action    -> none
//   CorSet "PlayerModeSwitch"  std::shared_ptr<PlayerModeSwitch>                         -> none
//   CorGet "MultiInputHelper"  -> MultiInputHelper*      CorGet "RowMajorNavi"          -> RowMajorNavi*
//   CorGet "ProgressBar"       -> std::shared_ptr<Navigator::IMObject>
//   CorGet "ButtonAskAgain"    -> platform::Button*      CorGet "ButtonQuitDoubleMode"  -> platform::Button*
//   CorGet "PlayerQRCodePanel" -> QRCodePanel*           CorGet "PlayerParentPanel"     -> ParentPanel*
//   CorDo  "speak"             std::shared_ptr<const platform::AudioClip>   -> platform::Sequence (cb not called)
//   CorDo  "help"              (any) -> none; cb(none) when the error voice has ended
//   CorDo  "finish"            (any) -> none; the answer part, then the next part (cb not called)
// Any other key: CorSet and CorGet do nothing, CorDo calls cb with none at once; all three give none.
//
// Main thread only.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "navigation/embedded_web_server.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/animator.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/document.h"
#include "platform/scene/handle.h"
#include "platform/tween/tween.h"

namespace QEVUtils_1_0 {

class ICorGlobal2 {
 public:
  using Callback = std::function<void(std::any)>;
  virtual ~ICorGlobal2() = default;
  virtual std::any CorSet(const std::string& key, std::any value) = 0;
  virtual std::any CorGet(const std::string& key) = 0;
  virtual std::any CorDo(const std::string& key, std::any arg, Callback cb) = 0;
};

class CorGlobal2 : public platform::Component {
 public:
  static constexpr const char* kMadeWarning = "CorGlobal2 is recommended to be added manually in the scene.";
  static constexpr const char* kAfterWarning = "CorGlobal2 is used after a predecessor has been destroyed.";
  static constexpr const char* kSecondWarning = "An instance of CorGlobal2 exists, this one will be destroyed.";

  static inline bool s_first_create = true;
  static inline platform::Handle<CorGlobal2> s_instance;

  std::shared_ptr<platform::ObjectTemplate> _prefab_global;  // carries an ICorGlobal2 on its root
  platform::Handle<ICorGlobal2> _global;                     // the implementation in use; none when absent

  template <typename V>
  void Describe(V& v) {
    v.Field("_prefab_global", _prefab_global);
  }
  std::string TypeName() const override { return "QEVUtils_1_0.CorGlobal2"; }

  // Forward to the instance's implementation. A failure (no instance, no implementation, a failing key) is logged
  // as an error with its message and gives none; CorDo then also calls cb with none.
  static std::any CorSet(const std::string& key, std::any value);
  static std::any CorGet(const std::string& key);
  static std::any CorDo(const std::string& key, std::any arg, ICorGlobal2::Callback cb = {});

  // The live instance. Without one: the first time (or again once the last one was destroyed) a warning and a new
  // scene object "CorGlobal2" carrying one in the active scene; otherwise a warning and nullptr. Nothing is made
  // while the active scene unloads (it would be lost with the scene): nullptr, logged.
  static CorGlobal2* GetInstance();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// The system's implementation, on the first child of a scene's CorGlobal2.
class CorGlobal2_QEV : public platform::Component, public ICorGlobal2 {
 public:
  // Filled by the game for "PlayerModeSwitch"; the wiring replaces OnScan and _transforms.
  struct PlayerModeSwitch {
    platform::Handle<EmbeddedWebServer> _ews;  // the phone-link server the QR panel shows
    std::function<bool()> CanSwitch;           // whether the toggles may switch now; unset counts as false
    std::function<void()> OnCancel, OnSingle, OnDouble, OnScan;
    std::vector<platform::Handle<platform::GameObject>> _transforms;  // set to [the double button]
  };

  platform::Handle<RowMajorNavi> _rmn;
  platform::Handle<platform::GameObject> _speaker;  // with an animator that has the integer "speek"
  platform::Handle<platform::AudioSource> _audio_source;

  template <typename V>
  void Describe(V& v) {
    v.Field("_rmn", _rmn);
    v.Field("_speaker", _speaker);
    v.Field("_audio_source", _audio_source);
  }
  std::string TypeName() const override { return "QEVUtils_1_0.CorGlobal2_QEV"; }

  std::any CorSet(const std::string& key, std::any value) override;
  std::any CorGet(const std::string& key) override;
  std::any CorDo(const std::string& key, std::any arg, Callback cb) override;

 private:
  void WirePlayerModeSwitch(const std::shared_ptr<PlayerModeSwitch>& r);
  void FocusOn(std::vector<platform::Handle<platform::GameObject>> targets, platform::GameObject* focus) const;
  platform::Sequence Speak(std::shared_ptr<const platform::AudioClip> clip);
};

}  // namespace QEVUtils_1_0
