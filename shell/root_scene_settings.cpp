// The selection screen's settings page (version, rest minutes, clearing the device cache) and its log-out pages.
#include <string>

#include "foundation/config/app_config.h"
#include "foundation/corvix/tools.h"
#include "navigation/row_major_navi.h"
#include "platform/core/log.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "shell/root_scene.h"

namespace RootScene {

using platform::GameObject;
using QEVUtils_1_0::RowMajorNavi;

namespace {

constexpr const char* kSettingsPage = "setting";
constexpr const char* kOptionList = "setting/Dropdown";

// The rest minutes of each option of the list, in option order.
constexpr int kRestMinutes[] = {20, 40, 60};

int OptionOfMinutes(int minutes) {
  for (int option = 0; option < 3; ++option)
    if (kRestMinutes[option] == minutes) return option;
  return -1;
}

}  // namespace

void RootScene::ShowRestMinutes() {
  const int option = OptionOfMinutes(MenuManager::tr());
  if (platform::Dropdown* list = timelimit.Get(); list && option >= 0) list->SetValue(option);
}

void RootScene::SyncSettings() {
  if (platform::Text* version = dangqianbanben_text.Get()) version->SetText(std::string(AppConfig::Version));
  if (auto* group = setting_trans ? setting_trans->GetComponent<NavigatorGroup>() : nullptr) {
    group->targets.clear();
    for (const auto& button : setting_nologin_btn_list) group->targets.push_back(button);
  }
}

void RootScene::OpenSettings() {
  NavigatorStacker* stack = stacker.Get();
  if (!stack) return;
  SyncSettings();
  stack->NavigateTo(kSettingsPage);
  // Measured once the page shows: the controls of a page that never showed have no place on the screen yet.
  NavigatorGroup* group = stack->GetGroup(kSettingsPage);
  if (auto* navi = stack->GetNavi<RowMajorNavi>(kSettingsPage); navi && group) {
    navi->_targets.clear();
    for (const auto& target : group->targets)
      if (target && target->ActiveSelf()) navi->_targets.push_back(target);
    navi->Reload();
  }
  TraceHelper::Trace("click_setting");
}

void RootScene::SetTimeLimit(int value) {
  if (value < 0 || value > 2) return;
  MenuManager::SetTr(kRestMinutes[value]);
  if (_trace_eyecare)
    TraceHelper::Trace("eyecare", TraceHelper::Params{{"which_time", TraceHelper::Integer(MenuManager::tr())}});
  else _trace_eyecare = true;
}

void RootScene::DropdownClick() {
  NavigatorStacker* stack = stacker.Get();
  platform::Dropdown* list = timelimit.Get();
  auto* navi = stack ? stack->GetNavi<RowMajorNavi>(kOptionList) : nullptr;
  QEVUtils_1_0::MultiInputHelper* hub = NavigatorStacker::_mih();
  if (!list || !navi || !hub) return;
  navi->_targets.clear();
  for (platform::Button* row : list->ListItems()) navi->_targets.push_back(row->gameObject().SelfHandle());
  hub->AttachNavi(navi, -1);

  const platform::Handle<RowMajorNavi> navi_handle = navi->HandleAs<RowMajorNavi>();
  const platform::Handle<platform::Dropdown> list_handle = list->HandleAs<platform::Dropdown>();
  StartRoutine(CorvixEngine::Tools::DelayOneFrame([navi_handle, list_handle] {
    RowMajorNavi* grid = navi_handle.Get();
    platform::Dropdown* dropdown = list_handle.Get();
    if (!grid || !dropdown) return;
    grid->SuperAutoNavi(10);
    grid->SetPos(dropdown->Value(), 0);  // one option a row: the row of the current value
  }));
  stack->Push({[navi_handle, list_handle] {
                 if (platform::Dropdown* dropdown = list_handle.Get()) dropdown->Hide();
                 QEVUtils_1_0::MultiInputHelper* mih = NavigatorStacker::_mih();
                 if (RowMajorNavi* grid = navi_handle.Get(); grid && mih) mih->DetachNavi(grid);
               },
               navi->HandleAs<QEVUtils_1_0::CursorNaviBase>()});
  // A choice closes the list by itself: its entry leaves the stack with it, so the focus returns to the page.
  const platform::Handle<RootScene> self = HandleAs<RootScene>();
  StartRoutine(WaitForListClosed(self, list_handle, navi_handle));
}

platform::Routine RootScene::WaitForListClosed(platform::Handle<RootScene> self,
                                               platform::Handle<platform::Dropdown> list,
                                               platform::Handle<RowMajorNavi> navi) {
  // Made apart from the co_await: a capturing lambda in the awaited expression is freed twice by g++ 12.
  platform::WaitUntil closed{[list] { return !list || !list->IsExpanded(); }};
  co_await std::move(closed);
  RootScene* scene = self.Get();
  NavigatorStacker* stack = scene ? scene->stacker.Get() : nullptr;
  if (stack && navi && stack->TopNavi() == navi.Get()) stack->NavigateBack();
}

void RootScene::Dropdownback() {
  if (NavigatorStacker* stack = stacker.Get()) stack->NavigateBack();
}

void RootScene::ClearCache() {
  CacheHelper::ClearCache(true);
  // Every stored setting went with it: the list shows the rest minutes now in force.
  if (platform::Dropdown* list = timelimit.Get())
    if (const int option = OptionOfMinutes(MenuManager::tr()); option >= 0) list->SetValueWithoutNotify(option);
}

void RootScene::OpenLogoutConfirmation() {
  if (NavigatorStacker* stack = stacker.Get()) stack->NavigateTo("确认退出账号");
  TraceHelper::Trace("exit");
  TraceHelper::TraceWhenBack("exit", TraceHelper::Params{{"exit_info", TraceHelper::Text("no")}});
}

void RootScene::QuitAccount() {
  TraceHelper::CancelTraceWhenBack();
  TraceHelper::Logout();
  CacheHelper::Logout();
  Navigator::JumpToScene("RootScene", true);
}

}  // namespace RootScene
