#pragma once
// The QR-code login panel of the lesson-selection screen, inside its sub-view "扫码登录". Enabling the panel
// starts the backend client's QR login (CacheHelper::Login), whose picture the panel shows; disabling it stops the
// login (no further poll goes out, a later reply has no effect). Once the backend reports the login, the panel
// fetches the account information and, while the selection screen lives, redraws its login buttons and unit cards
// and closes "扫码登录" when that page is still the top of the stack. The panel holds no login state: the session,
// the credential and the account belong to the backend client. Failures are logged and shown to nobody; the panel
// does not retry until it is enabled again.
//
// Main thread only. The account request is bound to the panel: destroying the panel ends it unheard.

#include <string>

#include "platform/rx/disposable.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"

namespace RootScene {

class NavigatorStacker;
class RootScene;

class RootSceneLogin : public platform::Component {
 public:
  static constexpr const char* kPage = "扫码登录";

  platform::Handle<platform::RawImage> qr;
  platform::Handle<NavigatorStacker> stacker;
  platform::Handle<RootScene> rootScene;
  platform::Disposable polling;  // the running login; empty or disposed when none runs

  template <typename V>
  void Describe(V& v) {
    v.Field("qr", qr);
    v.Field("stacker", stacker);
    v.Field("rootScene", rootScene);
  }
  std::string TypeName() const override { return "RootScene.RootSceneLogin"; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void StopPolling();
  void OnLoggedIn();
  void OnAccount();
};

}  // namespace RootScene
