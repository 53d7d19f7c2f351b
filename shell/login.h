#pragma once
// The login scene's controller ("Login"): an opening page with its animation and title sound, then a choice
// between playing as a guest and a QR-code login (or one start button when an account is stored, or in a
// HengXin build), a short new-version notice, the QR login against the backend, and the light-up page that
// leads to the lesson selection. It also offers logout, quit and back to its scene's buttons.
//
// Pages (sub-views of `stacker`, opened by name): "未登录" the start buttons, "扫码登陆" the QR code, "点亮W" the
// light-up page, "退出" the logged-out page (a failed re-login), "退出确认" the quit confirmation (back on the
// first page).
//
// The scene keeps its own account record, AccountInfo, as JSON under "AccountInfo" in the protected store; it
// never touches the backend client's credential. Its requests go to `urlpath` + the operation's name; the stored
// token goes only to an https address (a plain address refuses the re-login, logged). A re-login or QR reply
// replaces the record's members it carries and keeps the others. The QR picture is taken only from the
// backend's own https origin; a reply without a text "url" or "session" ends the QR login with a message.
// The QR poll runs every 2 s (a poll does not wait for the one before) until a login, and stops when its page
// closes or the login starts again; a reply after the first login is ignored. No token reaches the log.
//
// Main thread only; every wait is bound to the component and ends with it. Its static base address and version
// tag also serve the video part and the developer download test.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <string>

#include "foundation/config/app_config.h"
#include "platform/anim/animator.h"
#include "platform/core/describe.h"
#include "platform/net/web_request.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"
#include "platform/task/task.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace RootScene {

class NavigatorStacker;
class W;

class Login : public platform::Component {
 public:
  enum class UrlType { LOCAL = 0, ONLINE = 1 };

  // The scene's account record; a guest's has only account_id.
  struct AccountInfo {
    std::optional<std::string> account_id;
    std::optional<std::string> token;
    std::optional<std::string> session_token;
    template <typename V>
    void Describe(V& v) {
      v.Field("account_id", account_id);
      v.Field("token", token);
      v.Field("session_token", session_token);
    }
    bool operator==(const AccountInfo&) const = default;
  };

  static constexpr const char* kAccountInfoKey = "AccountInfo";
  static constexpr const char* kGuestPrefix = "游客";
  static constexpr const char* kVersion = "QEV1_1.0";  // what "check_new" is asked about
  static constexpr double kOpeningSeconds = 8, kTitlePause = 1.5, kNoticeSeconds = 5, kPollSeconds = 2;
  static constexpr int kUnits = 21;  // the units whose quiz counts a logout clears
  // The pages.
  static constexpr const char* kStartPage = "未登录";
  static constexpr const char* kQrPage = "扫码登陆";
  static constexpr const char* kLightUpPage = "点亮W";
  static constexpr const char* kLoggedOutPage = "退出";
  static constexpr const char* kQuitPage = "退出确认";

  // The version tag sent as "app_version" by the video part and the download test.
  static constexpr const char* app_version = "QEV1-1.0.0";
  // The backend's base address: "https://" + backend host + ":" + port + "/qev/v1/" (BackendSettings).
  static std::string onlineurl();
  // The development server's base address, path "/" (BackendSettings::DevServerUrl).
  static std::string localurl();
  // The build's channel; a HengXin build offers the start button alone. Tests set another.
  static inline TargetPlatform target_platform = AppConfig::targetPlatform;

  platform::Handle<platform::AudioSource> biaoti;
  platform::Handle<platform::RawImage> wxpublicqrcode;
  platform::Handle<platform::Text> message;  // its first child is the loading indicator
  platform::Handle<W> w;
  platform::Handle<platform::Animator> anim;  // bool "open"
  platform::Handle<platform::Button> trial, login, start;
  platform::Handle<platform::GameObject> newVersionBoard;
  UrlType urlType = UrlType::LOCAL;
  platform::Handle<NavigatorStacker> stacker;
  bool isanimdone = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("biaoti", biaoti);
    v.Field("wxpublicqrcode", wxpublicqrcode);
    v.Field("message", message);
    v.Field("w", w);
    v.Field("anim", anim);
    v.Field("trial", trial);
    v.Field("login", login);
    v.Field("start", start);
    v.Field("newVersionBoard", newVersionBoard);
    v.Field("urlType", urlType);
    v.Field("stacker", stacker);
  }
  std::string TypeName() const override { return "RootScene.Login"; }
  // What the scene's controls may call: ClearAccountInfo, QuitGame, NaviBack.
  static platform::MethodTable<Login> Methods();

  // localurl for LOCAL, onlineurl otherwise.
  std::string urlpath() const;
  // The stored record, read afresh on every call (the empty record when none is stored or it is unreadable).
  static AccountInfo accountInfo();
  // Stores the record (nullopt: the empty record).
  static void SetAccountInfo(const std::optional<AccountInfo>& info);
  // The record with the members that a reply's JSON object carries in place of its own (a number as its decimal
  // text, null as empty); the members the reply lacks stay. std::invalid_argument for a reply that is no object.
  static AccountInfo MergeReply(AccountInfo record, const std::string& reply);

  void ClearAccountInfo();
  void QuitGame();
  void NaviBack();
  // isloading: empties the message line and shows the indicator; otherwise the line shows msg with its escapes
  // turned into characters (a malformed escape: msg as it is) and the indicator hides.
  void SetMessage(const std::string& msg, bool isloading);
  // Shows the picture at MediaUrl in wxpublicqrcode; a failure is logged and leaves the picture as it was.
  platform::Task<void> DownloadImage(std::string MediaUrl);

  platform::Task<void> OpenAnimation();
  platform::Task<void> UpdateAccountInfo();
  platform::Task<void> OpenUI();
  platform::Task<void> CheckNewVersion();
  platform::Task<void> WXPublic();
  void Guest();

 protected:
  void Start() override;

 private:
  void SetBaseNavigator(bool on);
  bool HasToken() const;
  static platform::Routine RevealWhenOpened(platform::Handle<Login> self);
  static platform::Routine Poll(platform::Handle<Login> self);
  bool QrPageOpen() const;
  void Polled(const platform::net::WebRequest& reply);
  platform::RoutineHandle polling_;
  std::string poll_session_;
  bool poll_done_ = false;
};

}  // namespace RootScene

// Scene documents name the address kind: "LOCAL" or "ONLINE".
template <>
struct platform::EnumNames<RootScene::Login::UrlType> {
  static constexpr std::array<std::pair<RootScene::Login::UrlType, std::string_view>, 2> kValues{
      {{RootScene::Login::UrlType::LOCAL, "LOCAL"}, {RootScene::Login::UrlType::ONLINE, "ONLINE"}}};
};
