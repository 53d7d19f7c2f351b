// The menu's watches: the eye-care rest reminder, the forced quit and the per-frame keys.
#include <cmath>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/input/key_code.h"
#include "platform/settings/settings.h"
#include "shell/menu_manager.h"

namespace RootScene {

namespace {

using platform::GameObject;
using QEVUtils_1_0::MultiInputHelper;

constexpr double kMinute = 60.0;
constexpr double kSecond = 1.0;

// Unscaled like the timers below, which take their first due time as an absolute value from it.
double RealNow() { return platform::FrameScheduler::OfCurrent().Now(platform::TimeKind::Unscaled); }

// The panel's navigator: any focus navigator component on the rest panel.
QEVUtils_1_0::ICursorNavi* RestNavi(GameObject* panel) {
  return panel ? panel->GetComponent<QEVUtils_1_0::ICursorNavi>() : nullptr;
}

}  // namespace

int MenuManager::tr() {
  // A stored value outside the three choices falls back to the default: 30 reads as 40.
  const int stored = platform::Settings::Default().GetInt(kTrKey, 40);
  return stored == 20 || stored == 40 || stored == 60 ? stored : 40;
}

void MenuManager::SetTr(int minutes) { platform::Settings::Default().SetInt(kTrKey, minutes); }

// Wires the panel's button and starts the repeating minute timer. Both callbacks hold a handle and
// test it first, so they do nothing once the menu is destroyed.
void MenuManager::TakeRest() {
  GameObject* panel = timelimit.Get();
  auto self = HandleAs<MenuManager>();
  if (auto* button = panel ? panel->GetComponentInChildren<platform::Button>(true) : nullptr)
    button->on_click.AddListener([self] {
      if (!self) return;
      GameObject* rest = self->timelimit.Get();
      if (rest) rest->SetActive(false);
      if (MultiInputHelper* hub = self->mih.Get(); hub && RestNavi(rest)) hub->DetachNavi(RestNavi(rest));
      self->tr_count = tr();
    });
  tr_count = tr();
  minute_ =
      platform::FrameScheduler::OfCurrent().At(RealNow() + kMinute, kMinute, platform::TimeKind::Unscaled, [self] {
        if (self) self->CountMinute();
      });
}

// Takes one off tr_count per counted minute. At 0 the next counted minute opens the rest panel and
// sets -1, which keeps later minutes from opening it again until the count is restored from tr().
void MenuManager::CountMinute() {
  GameObject* panel = timelimit.Get();
  // A minute that does not count is dropped, not postponed.
  if ((panel && panel->ActiveSelf()) || state == State::SELECTION) return;
  platform::Log::Warning(fmt::format("tick: {}", tr_count));
  if (tr_count > 0) {
    --tr_count;
    return;
  }
  if (tr_count < 0 || !panel) return;
  tr_count = -1;
  panel->SetActive(true);
  if (MultiInputHelper* hub = mih.Get(); hub && RestNavi(panel)) hub->AttachNavi(RestNavi(panel), -1);
  auto self = HandleAs<MenuManager>();
  // An earlier focus watch is ended first, so two never run side by side.
  rest_watch_.Cancel();
  rest_watch_ =
      platform::FrameScheduler::OfCurrent().At(RealNow() + kSecond, kSecond, platform::TimeKind::Unscaled, [self] {
        if (self) self->WatchRestFocus();
      });
}

// Runs every second while the panel shows and puts its navigator back on top of the hub. Code that
// hides the panel need not stop the watch: the next run sees the hidden panel and cancels it.
void MenuManager::WatchRestFocus() {
  GameObject* panel = timelimit.Get();
  if (!panel || !panel->ActiveSelf()) {
    rest_watch_.Cancel();
    return;
  }
  // An open part list (either kind) keeps the focus: the child is choosing a part.
  const bool list_open = (setting && setting->ActiveSelf()) || (Setting2() && Setting2()->ActiveSelf());
  if (list_open) return;
  if (MultiInputHelper* hub = mih.Get(); hub && RestNavi(panel)) hub->AttachOrTopNavi(RestNavi(panel));
}

platform::MethodTable<MenuManager> MenuManager::Methods() {
  return {platform::MakeMethod<MenuManager>("ResetTimeLimit", &MenuManager::ResetTimeLimit)};
}

void MenuManager::ResetTimeLimit() {
  // The count restarts even without a panel. The minute timer is not restarted, so the first
  // minute after a reset may be cut short.
  tr_count = tr();
  GameObject* panel = timelimit.Get();
  if (!panel) return;
  panel->SetActive(false);
  // A hidden panel's navigator left on top of the hub would take every key.
  if (MultiInputHelper* hub = mih.Get(); hub && RestNavi(panel)) hub->DetachNavi(RestNavi(panel));
}

void MenuManager::ForceQuit() {
  quit_watch_ = true;
  quit_window_start_ = RealNow();
  quit_window_ = 0;
  quit_presses_ = 0;
}

void MenuManager::Update() { HandleKeys(); }

void MenuManager::HandleKeys() {
  if (MultiInputHelper::GetKeyDown(std::array{platform::KeyCode::Escape})) {
    if (std::function<void()> action = back) action();
    else platform::Log::Info("no back");
  }
  if (quit_watch_ && MultiInputHelper::GetBackKeyDown()) {
    // Windows are fixed slices counted from ForceQuit, not a sliding span: 2.5 window lengths
    // later the index is 2. Presses at 0.9 and 1.1 lengths fall in different slices and do not add
    // up.
    const auto window = static_cast<int64_t>(std::floor((RealNow() - quit_window_start_) / kBackWindow));
    if (window != quit_window_) {
      quit_window_ = window;
      quit_presses_ = 0;
    }
    if (++quit_presses_ >= kBackPressesToQuit) {
      platform::Log::Warning("退出程序");
      engine().Quit();
      return;
    }
  }
  if (MultiInputHelper::GetKeyUp(std::array{platform::KeyCode::N})) Navigator::Next();
  // Set again every frame, so the button follows scene changes without a hook; for other targets
  // its state is left alone.
  if (target_duan == Target_Duan::YiDong)
    if (GameObject* button = backbtn.Get()) button->SetActive(engine().ActiveScene().Name() != "Logo");
}

}  // namespace RootScene
