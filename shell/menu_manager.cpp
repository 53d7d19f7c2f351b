// The menu's start, its scene-change preparation, the part lists and the rule of one hub and one event
// system.
#include "shell/menu_manager.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "foundation/corvix/resource_loader.h"
#include "foundation/corvix/tools.h"
#include "platform/assets/audio_clip.h"
#include "platform/core/log.h"
#include "platform/settings/settings.h"
#include "platform/ui/graphic.h"
#include "services/trace_helper.h"
#include "shell/asset_manager.h"
#include "shell/root_scene.h"
#include "shell/sound_queue.h"

namespace RootScene {

namespace {

using platform::GameObject;
using QEVUtils_1_0::MultiInputHelper;
using QEVUtils_1_0::RowMajorNavi;

// A null object is ignored, so callers can pass the result of a lookup or a handle directly.
void Show(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The two lists are tried in order and everything else counts as a lesson game: "CommonGame" gives
// COMMONPART, while an unlisted name, the empty one included, gives GAMEPART.
MenuManager::State MenuManager::StateOf(std::string_view scene) const {
  if (Contains(LocalRootScenes, scene)) return State::SELECTION;
  if (Contains(CommonPartList, scene)) return State::COMMONPART;
  return State::GAMEPART;
}

GameObject* MenuManager::Setting2() const { return gameObject().FindChild(kSetting2Path); }

RowMajorNavi* MenuManager::NaviOf(GameObject* panel) { return panel ? panel->GetComponent<RowMajorNavi>() : nullptr; }

// Does nothing for a null panel, a panel without a navigator or a missing hub, so callers need no
// checks of their own.
void MenuManager::DetachNavi(GameObject* panel) const {
  RowMajorNavi* navi = NaviOf(panel);
  if (MultiInputHelper* hub = mih.Get(); hub && navi) hub->DetachNavi(navi);
}

void MenuManager::Start() {
  Navigator::SetMenu(this);
  state = State::SELECTION;
  InitMObject();
  WireSetting2();
  const std::string first = engine().ActiveScene().Name();
  state = StateOf(first);
  // A first scene outside the root list means the run began directly in a part, so the navigator
  // gets the development asset manager. The state set here is brief: both scene-change calls below
  // derive it again from a scene name.
  if (!Contains(LocalRootScenes, first)) {
    state = State::GAMEPART;
    Navigator::SetAsset(&DevelopAssetManager::Shared());
  }
  // The first scene did not come through a jump, so both halves of a scene change run by hand.
  // Their order matters: the first removes listeners and hides objects, the second wires and shows
  // them.
  OnSceneChangeBegan(false);
  OnSceneChangeEnded();
  TakeRest();
  ForceQuit();
}

void MenuManager::OnDestroy() {
  StopRoutine(disposable_);
  minute_.Cancel();
  rest_watch_.Cancel();
}

// Wired once, from Start: the listeners cleared at a scene change are those of other keys, so
// wiring again would add a second action to each button.
void MenuManager::WireSetting2() {
  GameObject* panel = Setting2();
  if (!panel) {
    platform::Log::Warning(fmt::format("the menu canvas has no \"{}\"", kSetting2Path));
    return;
  }
  // The listeners capture a handle instead of this, so a click can test whether the menu still
  // exists.
  auto self = HandleAs<MenuManager>();
  if (auto* leave = panel->FindChild("btn1") ? panel->FindChild("btn1")->GetComponent<platform::Button>() : nullptr)
    leave->on_click.AddListener([self] {
      if (!self) return;
      TraceHelper::TraceCECRA(-1);  // the class timing closes, as with the part list's quit
      GameObject* setting2 = self->Setting2();
      Show(setting2, false);
      self->DetachNavi(setting2);
      self->BackSelection();
    });
  if (auto* close = panel->FindChild("btn2") ? panel->FindChild("btn2")->GetComponent<platform::Button>() : nullptr)
    close->on_click.AddListener([self] {
      if (self) self->BackControl();
    });
}

void MenuManager::HideAll() {
  for (auto& [name, object] : mObjects) Show(object->root.Get(), false);
}

// Runs before the new scene is active, so the state comes from the name the navigator was asked
// for; OnSceneChangeEnded derives it again from the scene that really became active.
void MenuManager::OnSceneChangeBegan(bool showloading) {
  intialScene = Navigator::scenename.value_or("");
  state = StateOf(intialScene);
  back = nullptr;
  // A follow-up still waiting from the previous change would otherwise open its dialog during this
  // one.
  StopRoutine(disposable_);
  HideAll();
  Set("dialog_title", std::string(kDialogTitleDefault));
  Set("dialog_text", std::string());
  // Setting an action on a button adds to the earlier ones, so without this removal each scene
  // change would leave one more action to run per click.
  for (const char* key : {"dialog_ok", "setting_1", "setting_2", "setting_3", "setting_4", "setting_5", "setting_quit"})
    if (platform::Button* button = ButtonOf(key)) button->on_click.RemoveAllListeners();
  for (const char* name : {"dialog", "answer", "error"})
    if (SoundQueue* queue = QueueOf(name)) queue->Clear();
  // A game wires the hear-again and go-on buttons for its own scene only: a listener left behind would act on a
  // destroyed game.
  for (const char* key : {"replay", "another"})
    if (platform::Button* button = ButtonOf(key)) button->on_click.RemoveAllListeners();
  PlaceReplay(kReplayHome);
  // FollowUp appends the OK button to this list; emptying it here keeps OK from being listed again
  // with each game.
  if (RowMajorNavi* navi = rmn.Get()) navi->_targets.clear();
  Register("MultiInputHelper");
  Register("RowMajorNavi");
  if (showloading) Register("loading");
}

void MenuManager::OnLoadLevelProgress(float progress) {
  if (auto* bar = Navigator::Get<platform::Image>("loading_progress")) bar->SetFillAmount(progress);
}

void MenuManager::OnSceneChangeEnded() {
  intialScene = engine().ActiveScene().Name();
  state = StateOf(intialScene);
  CloseAllEventSystem();
  if (MultiInputHelper* hub = mih.Get(); hub && rmn) hub->DetachNavi(rmn.Get());
  auto self = HandleAs<MenuManager>();
  // This action stays on the button when a lesson game adds its own below, so there one press on
  // OK both hides the dialog and releases the grid navigator.
  Set("dialog_ok", std::function<void()>([self] {
        if (self) Show(self->dialog.Get(), false);
      }));
  if (state == State::COMMONPART) {
    Set("setting_title", unitName);
    back = [self] {
      if (self) self->BackControl();
    };
  } else if (state == State::GAMEPART) {
    // The old voices go first, then the title voice and the dialog voice are queued in that order.
    // An empty name is skipped, so without a title voice the dialog voice is entry 0, where
    // FollowUp starts playing.
    SoundQueue* queue = QueueOf("dialog");
    if (queue) queue->audioClips.clear();
    try {
      const Navigator::GameParam part = Navigator::PartAt(Navigator::Location);
      Set("dialog_title", part.title);
      Set("dialog_text", part.dialog);
      for (const std::string* voice : {&part.titleAudio, &part.dialogAudio})
        if (queue && !voice->empty())
          queue->audioClips.push_back(CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(
              std::string(kTitleAudioFolder) + *voice + ".mp3"));
    } catch (const std::exception&) {
      // A scene started on its own, or a part the table lacks: the dialog keeps its defaults.
    }
    Set("setting_title", unitName);
    Set("dialog_ok", std::function<void()>([self] {
          if (self) self->SetLocalNavi(true);
        }));
    back = [self] {
      if (self) self->BackControl();
    };
  }
  WirePartButtons();
  // The handle is kept so that the next scene change, or the menu's destruction, can stop the
  // routine before it runs.
  disposable_ = StartRoutine(CorvixEngine::Tools::DelayOneFrame([self] {
    if (self) self->FollowUp();
  }));
}

void MenuManager::WirePartButtons() {
  auto self = HandleAs<MenuManager>();
  if (!Navigator::Location.empty()) {
    const int u = Navigator::Location[0];
    // Buttons past the unit's parts stay without an action (the part list hides them).
    int parts = 0;
    if (Navigator::LessonInfo && u >= 0 && u < static_cast<int>(Navigator::LessonInfo->size()))
      parts = static_cast<int>((*Navigator::LessonInfo)[u].size());
    // Keys and trace numbers count from 1, part indices from 0: in unit 2 with 3 parts, setting_1
    // to setting_3 get an action and setting_2 jumps to {2, 1}. A unit of 7 parts wires only the
    // first 5.
    for (int n = 1; n <= std::min(parts, kPartButtons); ++n)
      Set(fmt::format("setting_{}", n), std::function<void()>([self, u, n] {
            if (!self) return;
            TraceHelper::TraceCECRA(n);
            self->DetachNavi(self->setting.Get());
            Navigator::JumpTo({u, n - 1});
            if (GameObject* qr = self->Get("playmode_QRCodePanel")) qr->SetActive(false);
          }));
  }
  Set("setting_quit", std::function<void()>([self] {
        if (!self) return;
        TraceHelper::TraceCECRA(-1);
        self->DetachNavi(self->setting.Get());
        self->BackSelection();
      }));
}

// Runs one frame after the scene change. Scenes that are not lesson games only give up the grid
// navigator; a game puts it on the hub, opens the dialog, starts its voices and then places the
// focus.
void MenuManager::FollowUp() {
  Show(loading.Get(), false);
  if (state != State::GAMEPART) {
    SetLocalNavi(true);
    return;
  }
  SetLocalNavi(false);
  Register("dialog");
  if (SoundQueue* queue = QueueOf("dialog")) queue->Play(0);
  RowMajorNavi* navi = rmn.Get();
  GameObject* ok = Get("dialog_ok");
  if (!navi || !ok) return;
  // The target has to be in the list before Reload, and the position is set last, on the first
  // cell.
  navi->_targets.push_back(ok->SelfHandle());
  navi->Reload();
  navi->SetPos(0, 0);
}

void MenuManager::BackSelection() {
  state = State::SELECTION;
  Navigator::JumpToScene(Navigator::kRootScene, true);
}

// Works as a toggle: an open panel is closed and its navigator leaves the hub, a closed one is
// shown and its navigator joins. Without a location, or with a unit index outside the unit list,
// it only logs a warning.
void MenuManager::BackControl() {
  const std::vector<int> location = Navigator::Location;
  if (location.empty()) {
    platform::Log::Warning("Location invalid");
    return;
  }
  const auto& units = RootScene::unitinfos;
  if (location[0] < 0 || location[0] >= static_cast<int>(units.size())) {
    platform::Log::Warning(
        fmt::format("BackControl: unit index {} is not in the unit list of {} units", location[0], units.size()));
    return;
  }
  // Teaching units use the part list, which is refilled at each opening; the other kinds use the
  // setting2 panel as it stands, with the focus on column 1.
  const bool teaching = units[location[0]].type == RootScene::kTeachingUnit;
  GameObject* panel = teaching ? setting.Get() : Setting2();
  if (!panel) return;
  RowMajorNavi* navi = NaviOf(panel);
  if (panel->ActiveSelf()) {
    panel->SetActive(false);
    DetachNavi(panel);
    TraceHelper::TraceCECRA(0);
    return;
  }
  panel->SetActive(true);
  if (MultiInputHelper* hub = mih.Get(); hub && navi) hub->AttachNavi(navi, -1);
  int column = 1;
  if (teaching) {
    FillPartList(location, *panel);
    column = location.size() > 1 ? location[1] : 0;
  }
  // The focus is set a frame after the panel is shown; the navigator is held by handle because it
  // may be gone by then.
  StartRoutine(CorvixEngine::Tools::DelayOneFrame([navi = navi ? navi->HandleAs<RowMajorNavi>() : nullptr, column] {
    if (navi) navi->SetPos(0, column);
  }));
}

// Expects a location with a non-negative unit index, which BackControl has checked; only the upper
// bound is tested here.
void MenuManager::FillPartList(const std::vector<int>& location, GameObject& panel) {
  RowMajorNavi* navi = NaviOf(&panel);
  const int u = location[0];
  // With no stored progress this is 0, so the first part still counts as reached.
  const int furthest = platform::Settings::Default().GetInt(Navigator::ProgressKey(u), 0);
  int parts = 0;
  if (Navigator::LessonInfo && u < static_cast<int>(Navigator::LessonInfo->size()))
    parts = static_cast<int>((*Navigator::LessonInfo)[u].size());
  // The targets are rebuilt at every opening, the quit button first and then the existing parts;
  // without the clear they would pile up.
  if (navi) navi->_targets.clear();
  if (GameObject* quit = panel.FindChild("Button"); quit && navi) navi->_targets.push_back(quit->SelfHandle());
  GameObject* names = panel.FindChild("name");
  GameObject* cur = panel.FindChild("cur");
  const int part = location.size() > 1 ? location[1] : -1;
  if (names && cur && part >= 0 && part < static_cast<int>(names->ChildCount()))
    cur->SetPosition(names->GetChild(part)->Position());
  else platform::Log::Warning(fmt::format("BackControl: part index {} has no name label", part));
  GameObject* layout = panel.FindChild("layout");
  for (int i = 0; layout && i < kPartButtons && i < static_cast<int>(layout->ChildCount()); ++i) {
    GameObject* button = layout->GetChild(i);
    const bool exists = i < parts;
    button->SetActive(exists);
    if (!exists) continue;
    // With 4 parts and a furthest index of 2, the second child shows on buttons 0 to 2 and hides
    // on button 3, while button 4 is inactive and left out of the targets.
    if (button->ChildCount() > 1) button->GetChild(1)->SetActive(i <= furthest);
    if (navi) navi->_targets.push_back(button->SelfHandle());
  }
  if (navi) navi->SuperAutoNavi(10);
}

// Foreign hubs are disabled even when the menu's own hub or navigator is missing, and nothing here
// enables them again. The name test spares the menu's hub should its reference be unset.
void MenuManager::SetLocalNavi(bool isbak) {
  for (MultiInputHelper* hub : engine().FindObjectsOfType<MultiInputHelper>())
    if (hub != mih.Get() && hub->gameObject().Name() != "rmn_MenuCanvas" && hub->Enabled()) hub->SetEnabled(false);
  auto* hub = Navigator::Get<MultiInputHelper>("MultiInputHelper");
  if (!hub || !rmn) return;
  if (isbak) hub->DetachNavi(rmn.Get());
  else hub->AttachNavi(rmn.Get(), -1);
}

// Deactivates the whole object that carries a foreign event system, not just the component, so
// anything else on that object stops with it.
void MenuManager::CloseAllEventSystem() {
  for (platform::EventSystem* system : engine().FindObjectsOfType<platform::EventSystem>())
    if (system != eventSystem.Get() && system->gameObject().Name() != "EventSystem_MenuCanvas")
      system->gameObject().SetActive(false);
}

}  // namespace RootScene
