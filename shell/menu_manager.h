#pragma once
// The persistent in-game menu: the component on the root of the menu canvas ("Menu/MenuCanvas", made before
// the first scene by NavigatorMenu::BeforeSceneLoad and kept for the whole run as a scene singleton). It
// registers itself as Navigator::Menu when it starts, in the first frame, and from then on:
//   - keys: it registers the canvas's panels and buttons as menu objects under short lower-case names, which
//   every
//     scene reaches through the navigator's string keys ("dialog_ok", "playmode_ews"; a key is lower-cased
//     and split at underscores: object, then member; Register, Get, Get<T>, Set, Do);
//   - scene changes: before a jump loads it hides every menu object and forgets every action the last scene
//   wired;
//     once the scene is active it sets its state from the scene's name and, in a lesson game, shows the intro
//     dialog one frame later with its voices and the focus on OK; it wires the part list and the back action;
//   - it keeps the menu's input hub and event system the only ones enabled (SetLocalNavi,
//   CloseAllEventSystem);
//   - watches, for the whole run: the eye-care rest reminder ("tr" lesson minutes, default 40, then the rest
//   panel
//     holds the focus until dismissed), the forced quit (more than 3 back presses in one 3-second window),
//     and the per-frame keys (Escape runs the back action, N ends the part, the touch back button on phone
//     builds).
// Its minute and second ticks and the 3-second windows run on unscaled engine time. Main thread only.
//
// The canvas sets the references below; the hub and the shared grid navigator sit on a child "rmn_MenuCanvas"
// and the event system on "EventSystem_MenuCanvas", never on the root, since every menu object's root is
// hidden at each scene change (the "MultiInputHelper" and "RowMajorNavi" objects are shown again at once).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config/app_config.h"
#include "foundation/corvix/scene_singleton.h"
#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/scene/handle.h"
#include "platform/task/frame_scheduler.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "shell/navigator.h"

class SoundQueue;

namespace RootScene {

class MenuManager : public CorvixEngine::SceneSingleton<MenuManager>, public Navigator::IMenu {
 public:
  // From the loaded scene's name.
  enum class State { NONE = 0, GAMEPART = 1, SELECTION = 2, COMMONPART = 3 };

  // One menu object: a panel or button of the canvas and its members, addressed by lower-case names.
  class MObject final : public Navigator::IMObject {
   public:
    MObject(std::string name, platform::GameObject* root);
    const std::string name;  // lower-cased
    const platform::Handle<platform::GameObject> root;
    // Made at the first member; absent for an object without members.
    std::optional<std::map<std::string, platform::Handle<platform::GameObject>>> gameobjects;

    // Sets the member of the lower-cased key (replacing an earlier one); a missing object is left out.
    void RegisterGameObject(std::string_view key, platform::GameObject* object);
    // The root for an absent key, else the member of the lower-cased key, or nullptr.
    platform::GameObject* Getter(std::optional<std::string_view> key) const;

    // Gives the member a text (its label, or the first one below it) or adds a click action to its button
    // (its own, or the first one below it; earlier actions stay). Anything else, an absent value or an
    // unknown member: nothing.
    IMObject& Inject(std::string_view key, Navigator::Value param) override;
    platform::GameObject* Get(std::string_view name) override { return Getter(name); }
    void Set(std::string_view key, Navigator::Value value) override { Inject(key, std::move(value)); }
    // The operation of that name on the part the root carries, through its GhostComponent; else nothing.
    IMObject& Do(std::string_view name, std::vector<std::any> args) override;
  };

  static constexpr const char* kDialogTitleDefault = "game description";
  static constexpr const char* kTitleAudioFolder = "common/titleAudio/";
  static constexpr const char* kSetting2Path = "ingane/setting2";
  static constexpr float kReplayHome = 813.34f;   // anchored x of the hear-again button
  static constexpr float kReplayBeside = 391.2f;  // ... beside the play-mode part
  static constexpr int kPartButtons = 5;
  static constexpr double kBackWindow = 3.0;  // seconds of the forced-quit windows
  static constexpr int kBackPressesToQuit = 4;

  // Chosen unit (set by the unit cards of the selection scene): title, and "M" + its number.
  static inline std::string unitName;
  static inline std::string unitID;
  // The current back action (the back key, the touch back button); cleared at every scene change.
  static inline std::function<void()> back;
  // The rest interval in minutes over the stored setting "tr": 20, 40 or 60; anything else stored (or
  // nothing) reads as 40.
  static int tr();
  static void SetTr(int minutes);
  static constexpr const char* kTrKey = "tr";

  // Canvas references.
  platform::Handle<platform::GameObject> setting, dialog, answer, error, quitre, loading, progressbar, replay, playmode,
      another, backbtn, timelimit;
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rmn;
  platform::Handle<QEVUtils_1_0::MultiInputHelper> mih;
  platform::Handle<platform::EventSystem> eventSystem;

  template <typename V>
  void Describe(V& v) {
    v.Field("setting", setting);
    v.Field("dialog", dialog);
    v.Field("answer", answer);
    v.Field("error", error);
    v.Field("quitre", quitre);
    v.Field("loading", loading);
    v.Field("progressbar", progressbar);
    v.Field("replay", replay);
    v.Field("playmode", playmode);
    v.Field("another", another);
    v.Field("backbtn", backbtn);
    v.Field("rmn", rmn);
    v.Field("mih", mih);
    v.Field("eventSystem", eventSystem);
    v.Field("timelimit", timelimit);
  }
  std::string TypeName() const override { return "RootScene.MenuManager"; }
  // What the canvas's controls may bind: "ResetTimeLimit".
  static platform::MethodTable<MenuManager> Methods();

  State state = State::NONE;
  const std::vector<std::string> LocalRootScenes{"Login", "Logo", "RootScene"};
  const std::vector<std::string> CommonPartList{"CommonGame", "ExpandingPart", "NextEpisode"};
  std::string intialScene;  // the scene name state was last derived from
  std::map<std::string, std::shared_ptr<MObject>> mObjects;
  int tr_count = -1;  // minutes left; -1 before the reminder begins and while the rest panel is up
  // The device kind the build is made for (a phone build shows the touch back button outside "Logo").
  Target_Duan target_duan = AppConfig::target_duan;

  State StateOf(std::string_view scene) const;

  // Navigator::IMenu
  std::shared_ptr<Navigator::IMObject> Register(std::string_view name) override;
  platform::GameObject* Get(std::string_view name) override;
  void Set(std::string_view key, Navigator::Value value) override;
  void Do(std::string_view name, std::function<void()> cb) override;
  void OnSceneChangeBegan(bool showloading) override;
  void OnLoadLevelProgress(float progress) override;
  void OnSceneChangeEnded() override;
  void BackSelection() override;

  // The back action of lesson parts: opens or closes the part list of the current unit.
  void BackControl();
  // Keeps the menu's hub the only one; true takes the shell's grid navigator off it, false puts it on top.
  void SetLocalNavi(bool isbak);
  // Keeps the menu's event system the only one.
  void CloseAllEventSystem();

  void InitMObject();
  void AddMObject(std::shared_ptr<MObject> object);

  // The watches (each begun once, at the start).
  void TakeRest();
  void ForceQuit();
  // tr_count = tr, and the rest panel hides (its navigator leaves the hub).
  void ResetTimeLimit();

  // The part-list panel of the other unit kinds, and the navigator of a panel (nullptr when absent).
  platform::GameObject* Setting2() const;
  static QEVUtils_1_0::RowMajorNavi* NaviOf(platform::GameObject* panel);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  SoundQueue* QueueOf(std::string_view object) const;
  platform::Button* ButtonOf(std::string_view key) const;
  void HideAll();
  void WireSetting2();
  void WirePartButtons();
  void FollowUp();
  void FillPartList(const std::vector<int>& location, platform::GameObject& panel);
  void PlaceReplay(float x) const;
  void DetachNavi(platform::GameObject* panel) const;
  void CountMinute();
  void WatchRestFocus();
  void HandleKeys();

  platform::RoutineHandle disposable_;  // the pending follow-up of the last scene change
  platform::ScheduledWork minute_;
  platform::ScheduledWork rest_watch_;
  bool quit_watch_ = false;
  double quit_window_start_ = 0;
  int64_t quit_window_ = 0;
  int quit_presses_ = 0;
};

}  // namespace RootScene
