/*
 * Chains the two requests of a login through subscriptions: enabling the component subscribes to
 * the login, its success calls OnLoggedIn, which asks for the account, and the account's arrival
 * calls OnAccount. The callbacks capture a handle instead of `this` and look the component up when
 * they run, so a late one does nothing. Only the login's subscription sits in `polling`; disabling
 * the panel therefore leaves an account request already under way running.
 */
#include "shell/root_scene_login.h"

#include <memory>
#include <optional>

#include "navigation/cursor_navi.h"
#include "platform/core/log.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "shell/navigator_stacker.h"
#include "shell/root_scene.h"

namespace RootScene {

void RootSceneLogin::OnEnable() {
  StopPolling();
  const auto self = HandleAs<RootSceneLogin>();
  polling = CacheHelper::Login([self](std::shared_ptr<platform::Texture> picture) {
              if (RootSceneLogin* panel = self.Get())
                if (platform::RawImage* image = panel->qr.Get()) image->texture = std::move(picture);
            })
                .Subscribe(
                    [self](int) {
                      if (RootSceneLogin* panel = self.Get()) panel->OnLoggedIn();
                    },
                    [](std::exception_ptr) { platform::Log::Warning("网络不好，登录失败，稍后再试"); });
}

void RootSceneLogin::OnDisable() { StopPolling(); }

void RootSceneLogin::StopPolling() {
  polling.Dispose();
  // With the field emptied, a second call, such as the one OnEnable makes after OnDisable, has no
  // old subscription to dispose.
  polling = {};
}

void RootSceneLogin::OnLoggedIn() {
  platform::Log::Info("登录成功，即将获取用户数据");
  TraceHelper::Login();
  const auto self = HandleAs<RootSceneLogin>();
  CacheHelper::GetAccountInfo(2)
      .ObserveOnMainThread()
      .Subscribe(
          [self](const std::optional<CacheHelper::AccountInfo>&) {
            // The account's value is ignored: its arrival alone triggers the refresh, even when
            // the optional is empty.
            if (RootSceneLogin* panel = self.Get()) panel->OnAccount();
          },
          [](std::exception_ptr) { platform::Log::Warning("网络不好，获取用户数据失败，稍后再试"); })
      .AddTo(*this);
}

void RootSceneLogin::OnAccount() {
  platform::Log::Info("获取用户数据成功");
  // A screen that has gone skips only the redraw; closing the page is still tried below.
  if (RootScene* screen = rootScene.Get()) {
    screen->SyncButtons();
    screen->SyncUnits();
  }
  NavigatorStacker* stack = stacker.Get();
  if (!stack) return;
  // The page may have been closed, and another opened, while the account was on its way.
  const QEVUtils_1_0::CursorNaviBase* own = stack->GetNavi<QEVUtils_1_0::CursorNaviBase>(kPage);
  if (own && stack->TopNavi() == own) stack->NavigateBack();
}

}  // namespace RootScene
