/*
 * Runs the login scene as a set of coroutines that meet at a flag. Start launches the re-login and
 * the opening animation side by side; the animation sets isanimdone, and RevealWhenOpened waits
 * for it before OpenUI shows the buttons and gives them their actions. From there a guest gets a
 * local record, while the QR path fetches a code, starts Poll and lets Polled store the result;
 * both go on to the light-up page. The stored account record is the shared state, read again
 * wherever it is needed, and code that resumes after a wait checks its handle before using the
 * component.
 */
#include "shell/login.h"

#include <ctime>
#include <exception>

#include <fmt/format.h>

#include "foundation/corvix/await_extensions.h"
#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/ordered_map.h"
#include "navigation/cursor_navi.h"
#include "navigation/row_major_navi.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/settings/secure_store.h"
#include "platform/settings/settings.h"
#include "platform/tween/tween.h"
#include "services/backend_settings.h"
#include "services/cache_helper.h"
#include "services/request_util.h"
#include "shell/light_up.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "shell/navigator_stacker.h"

namespace RootScene {

namespace {

using JsonMapper_1_0::JsonData;
using platform::GameObject;
using Members = JsonMapper_1_0::OrderedMap<std::string, JsonData>;

constexpr int64_t kOk = 200;
// The poll's answer while the login is still pending; Polled shows the loading indicator and the
// loop goes on.
constexpr int64_t kWaiting = 202;
// OpenUI adds the three up: 0.3 + 0.1 + 1.0 gives 1.4 seconds between the start of the pop-in and
// the moment the buttons react.
constexpr double kPopIn = 0.3, kSettle = 0.1, kBeforeFocus = 1.0;

struct VersionBody {
  std::string version;
  template <typename V>
  void Describe(V& v) {
    v.Field("version", version);
  }
};
struct LoginBody {
  std::optional<std::string> token;
  std::optional<std::string> account_id;
  template <typename V>
  void Describe(V& v) {
    v.Field("token", token);
    v.Field("account_id", account_id);
  }
};
struct PollBody {
  std::string session;
  template <typename V>
  void Describe(V& v) {
    v.Field("session", session);
  }
};

bool IsHttps(const std::string& url) { return url.rfind("https://", 0) == 0; }

// A text member of a reply's object; anything else counts as missing.
std::optional<std::string> TextMember(const Members& members, const char* name) {
  const JsonData* member = members.Find(name);
  if (!member || !member->IsString()) return std::nullopt;
  return member->StringValue;
}

// Activates the button at scale zero, then grows it to 1.2 and settles it at 1.0, one tween after
// the other. A missing button is skipped.
void PopIn(platform::Component& owner, platform::Button* button) {
  if (!button) return;
  GameObject& o = button->gameObject();
  o.SetActive(true);
  o.SetLocalScale({0, 0, 0});
  platform::Sequence s = platform::Tweens::Sequence(owner);
  s.Append(platform::DOScale(o, 1.2f, kPopIn)).Append(platform::DOScale(o, 1.0f, kSettle));
}

// Clears the earlier listeners first, so setting an action again replaces it instead of running
// both on one click.
void OnClick(platform::Button* button, std::function<void()> action) {
  if (!button) return;
  button->on_click.RemoveAllListeners();
  button->on_click.AddListener(std::move(action));
}

}  // namespace

std::string Login::onlineurl() { return CacheHelper::c_url_base(); }

std::string Login::localurl() { return BackendSettings::DevServerUrl(); }

platform::MethodTable<Login> Login::Methods() {
  return {platform::MakeMethod<Login>("ClearAccountInfo", &Login::ClearAccountInfo),
          platform::MakeMethod<Login>("QuitGame", &Login::QuitGame),
          platform::MakeMethod<Login>("NaviBack", &Login::NaviBack)};
}

std::string Login::urlpath() const { return urlType == UrlType::LOCAL ? localurl() : onlineurl(); }

// Falls back to the empty record on unreadable text, so callers need no error handling; the bad
// text stays stored until the next SetAccountInfo.
Login::AccountInfo Login::accountInfo() {
  const std::string text = platform::SecureStore::Default().GetString(kAccountInfoKey);
  if (text.empty()) return {};
  try {
    return RequestUtil::ParseReply<AccountInfo>(text);
  } catch (const std::exception& e) {
    platform::Log::Warning(std::string("Login: the stored account record is unreadable: ") + e.what());
    return {};
  }
}

void Login::SetAccountInfo(const std::optional<AccountInfo>& info) {
  platform::SecureStore::Default().SetString(
      kAccountInfoKey, request_util_detail::WriteJson(request_util_detail::ToData(info.value_or(AccountInfo{}))));
}

// Works on its own copy of the record and returns it, so a parse error leaves the stored one
// untouched. Example: a record with account_id A and token T, merged with a reply that carries
// only token U, becomes A and U.
Login::AccountInfo Login::MergeReply(AccountInfo record, const std::string& reply) {
  const auto members = RequestUtil::ParseText<Members>(reply);
  const auto take = [&](const char* name, std::optional<std::string>& field) {
    if (const JsonData* member = members.Find(name)) request_util_detail::FromData(*member, field);
  };
  take("account_id", record.account_id);
  take("token", record.token);
  take("session_token", record.session_token);
  return record;
}

bool Login::HasToken() const { return accountInfo().token.has_value(); }

// Sets up the back action, then starts the re-login and the opening without waiting for either.
void Login::Start() {
  SetBaseNavigator(false);
  const auto self = HandleAs<Login>();
  // MenuManager::back does not belong to this component, so the action holds a handle and does
  // nothing once the scene is gone. With more than one page on the stack it goes back; on the
  // first page it opens the quit confirmation.
  MenuManager::back = [self] {
    Login* scene = self.Get();
    NavigatorStacker* stack = scene ? scene->stacker.Get() : nullptr;
    if (!stack) return;
    if (stack->Depth() > 1) stack->NavigateBack();
    else stack->NavigateTo(kQuitPage);
  };
  ::AwaitExtensions::WrapErrors(UpdateAccountInfo());
  ::AwaitExtensions::WrapErrors(OpenAnimation());
  // A lambda with an empty body still makes cb non-empty, so W::Add(4) passes its cb test and
  // switches the page's navigator off.
  if (W* page = w.Get()) page->cb = [] {};
}

// The base navigator is off from Start until OpenUI has shown the buttons; a missing stacker or
// navigator is ignored.
void Login::SetBaseNavigator(bool on) {
  if (NavigatorStacker* stack = stacker.Get())
    if (QEVUtils_1_0::CursorNaviBase* base = stack->_cursor_navi.Get()) base->SetEnabled(on);
}

platform::Task<void> Login::OpenAnimation() {
  const auto self = HandleAs<Login>();
  if (platform::Animator* animator = anim.Get()) {
    animator->SetBool("open", false);
    animator->SetBool("open", true);
  }
  // Hidden here so that PopIn in OpenUI can bring in just the buttons that apply.
  for (platform::Button* button : {trial.Get(), login.Get(), start.Get()})
    if (button) button->gameObject().SetActive(false);
  if (NavigatorStacker* stack = stacker.Get()) {
    if (NavigatorGroup* group = stack->GetGroup(kStartPage)) {
      const auto object_of = [](const platform::Handle<platform::Button>& b) {
        return b ? b->gameObject().SelfHandle() : platform::Handle<GameObject>();
      };
      // OpenUI makes the same test to choose which buttons to show. Keep the two alike, or the
      // focus grid would list buttons that stay hidden.
      if (target_platform == TargetPlatform::HengXin || HasToken()) {
        group->targets = {object_of(start)};
        group->FirstSelect = object_of(start);
      } else {
        group->targets = {object_of(trial), object_of(login)};
        group->FirstSelect = object_of(login);
      }
      // The page's grid holds the buttons it offers, and no hidden one.
      if (auto* grid = stack->GetNavi<QEVUtils_1_0::RowMajorNavi>(kStartPage)) {
        grid->_targets = group->targets;
        grid->Reload();
      }
    }
    stack->NavigateTo(kStartPage);
  }
  SetBaseNavigator(false);
  co_await platform::Task<>::Delay(kOpeningSeconds);
  if (!self) co_return;
  if (platform::AudioSource* title = self->biaoti.Get()) title->Play();
  co_await platform::Task<>::Delay(kTitlePause);
  if (!self) co_return;
  // Releases RevealWhenOpened. It is set before the version check so that neither the request nor
  // the five-second notice holds back the buttons.
  self->isanimdone = true;
  co_await self->CheckNewVersion();
}

// Tries the stored token once, then schedules the buttons whatever came of it: no token, a plain
// address, a failure and a success all reach the last line. Only a destroyed component skips it.
platform::Task<void> Login::UpdateAccountInfo() {
  const auto self = HandleAs<Login>();
  const AccountInfo stored = accountInfo();
  if (stored.token) {
    const std::string url = urlpath() + "login";
    if (!IsHttps(url)) {
      platform::Log::Warning("Login: the stored token goes to https addresses only; no re-login at " + url);
    } else {
      SetMessage("", true);
      auto sent = RequestUtil::PostRequestAsync(url, LoginBody{stored.token, stored.account_id});
      const RequestUtil::Request reply = co_await std::move(sent);
      if (!self) co_return;
      if (reply->Status() == kOk) {
        try {
          // Merges into the record as it is now, not into the copy taken before the request, so a
          // change made during the wait is kept.
          SetAccountInfo(MergeReply(accountInfo(), reply->Text()));
        } catch (const std::exception& e) {
          platform::Log::Error(std::string("Login: the re-login reply is unreadable: ") + e.what());
        }
        self->SetMessage("", false);
      } else {
        self->SetMessage("", false);
        // The stored record is left as it is; a refused token is not erased here.
        if (NavigatorStacker* stack = self->stacker.Get()) stack->NavigateTo(kLoggedOutPage);
        platform::Log::Error(fmt::format("err,code:{};{}", reply->Status(), reply->Text()));
      }
    }
  }
  self->StartRoutine(RevealWhenOpened(self));
}

platform::Routine Login::RevealWhenOpened(platform::Handle<Login> self) {
  // A destroyed component also ends the wait, because isanimdone could no longer become true; the
  // handle is tested again before OpenUI.
  platform::WaitUntil opened{[self] { return !self || self->isanimdone; }};  // not in the co_await's own expression
  co_await std::move(opened);
  if (self) ::AwaitExtensions::WrapErrors(self->OpenUI());
}

platform::Task<void> Login::OpenUI() {
  platform::Log::Info("openUI");
  const auto self = HandleAs<Login>();
  // Read once and kept across the delay, so the buttons that popped in are the ones that get their
  // actions even if the record changes meanwhile.
  const bool single = target_platform == TargetPlatform::HengXin || HasToken();
  if (single) {
    PopIn(*this, start.Get());
  } else {
    PopIn(*this, trial.Get());
    PopIn(*this, login.Get());
  }
  co_await platform::Task<>::Delay(kPopIn + kSettle + kBeforeFocus);
  if (!self) co_return;
  self->SetBaseNavigator(true);
  const auto open = [self](const char* page) {
    if (self && self->stacker) self->stacker->NavigateTo(page);
  };
  if (single) {
    OnClick(self->start.Get(), [open] { open(kLightUpPage); });
    co_return;
  }
  OnClick(self->trial.Get(), [self] {
    if (self) self->Guest();
  });
  // The QR page opens before the request starts, since Poll ends as soon as it finds that page
  // closed.
  OnClick(self->login.Get(), [self, open] {
    open(kQrPage);
    if (self) ::AwaitExtensions::WrapErrors(self->WXPublic());
  });
}

// Keeps an existing account_id and otherwise builds one from the guest prefix and the current
// local time as a number. The new record has no token, so HasToken stays false for it.
void Login::Guest() {
  if (!accountInfo().account_id) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SetAccountInfo(AccountInfo{kGuestPrefix + std::to_string(RequestUtil::ConvertDateTimeToLong(local)), {}, {}});
  }
  if (NavigatorStacker* stack = stacker.Get()) stack->NavigateTo(kLightUpPage);
}

platform::Task<void> Login::CheckNewVersion() {
  const auto self = HandleAs<Login>();
  auto sent = RequestUtil::PostRequestAsync(urlpath() + "check_new", VersionBody{kVersion});
  const RequestUtil::Request reply = co_await std::move(sent);
  // Any status but 200 and an empty text both mean there is nothing to announce.
  if (!self || reply->Status() != kOk || reply->Text().empty()) co_return;
  GameObject* board = self->newVersionBoard.Get();
  if (!board) co_return;
  if (auto* text = board->GetComponentInChildren<platform::Text>(true)) text->SetText(reply->Text());
  board->SetActive(true);
  co_await platform::Task<>::Delay(kNoticeSeconds);
  // The board is tested apart from the component, as either may have gone during the five seconds.
  if (self && self->newVersionBoard) self->newVersionBoard->SetActive(false);
}

// The line and its indicator take turns: loading empties the text, a message hides the indicator.
// An empty msg with isloading false clears both.
void Login::SetMessage(const std::string& msg, bool isloading) {
  platform::Text* line = message.Get();
  if (!line) return;
  GameObject* indicator = line->gameObject().ChildCount() > 0 ? line->gameObject().GetChild(0) : nullptr;
  if (isloading) {
    line->SetText("");
    if (indicator) indicator->SetActive(true);
    return;
  }
  try {
    line->SetText(RequestUtil::UnicodeToString(msg));
  } catch (const std::invalid_argument&) {
    line->SetText(msg);  // the backend's text as it came
  }
  if (indicator) indicator->SetActive(false);
}

platform::Task<void> Login::DownloadImage(std::string MediaUrl) {
  const auto self = HandleAs<Login>();
  auto fetched = RequestUtil::DownloadImage(MediaUrl);
  std::shared_ptr<platform::Texture> picture = co_await std::move(fetched);
  // An empty result keeps the picture shown before.
  if (self && picture && self->wxpublicqrcode) self->wxpublicqrcode->texture = std::move(picture);
}

// Gets a code and a session, checks both, shows the picture and only then starts the poll. Each
// early return leaves a message in place of the loading indicator, except when the component is
// gone.
platform::Task<void> Login::WXPublic() {
  const auto self = HandleAs<Login>();
  StopRoutine(polling_);  // a second press starts over: one loop at a time
  SetMessage("", true);
  auto sent = RequestUtil::PostRequestAsync(urlpath() + "get_wxpublic_code", nullptr);
  const RequestUtil::Request reply = co_await std::move(sent);
  if (!self) co_return;
  if (reply->Status() != kOk) {
    self->SetMessage(reply->Text(), false);
    co_return;
  }
  // Both stay empty when parsing throws, so an unreadable reply and one that lacks a member share
  // the branch below.
  std::optional<std::string> url, session;
  try {
    const auto members = RequestUtil::ParseText<Members>(reply->Text());
    url = TextMember(members, "url");
    session = TextMember(members, "session");
  } catch (const std::exception&) {
  }
  if (!url || !session) {
    self->SetMessage("二维码获取失败，请稍后再试", false);
    platform::Log::Warning("Login: the QR code reply has no address or no session");
    co_return;
  }
  // The added slash closes the origin. Without it, an origin ending in ":44" would also match an
  // address on port 443.
  if (url->rfind(BackendSettings::Origin() + "/", 0) != 0) {
    self->SetMessage("二维码获取失败，请稍后再试", false);
    platform::Log::Warning("Login: the QR picture is not on the backend's own https origin: " + *url);
    co_return;
  }
  co_await self->DownloadImage(*url);
  if (!self) co_return;
  self->SetMessage("", false);
  // Flag and session are set before the loop starts because Poll reads both; a flag left true by
  // an earlier login would end the new loop at its first check.
  self->poll_done_ = false;
  self->poll_session_ = *session;
  self->polling_ = self->StartRoutine(Poll(self));
}

// A missing stacker, content or page counts as closed, which ends the poll.
bool Login::QrPageOpen() const {
  const NavigatorStacker* stack = stacker.Get();
  const GameObject* page = stack && stack->content ? stack->content->FindChild(kQrPage) : nullptr;
  return page && page->ActiveInHierarchy();
}

platform::Routine Login::Poll(platform::Handle<Login> self) {
  for (;;) {
    // Waiting first also means that WXPublic has stored this loop's handle in polling_ before it
    // is read below.
    co_await platform::WaitSeconds{kPollSeconds};
    if (!self || self->poll_done_ || !self->QrPageOpen()) co_return;
    auto request =
        RequestUtil::PostRequest(self->urlpath() + "get_wxpublic_code_result", PollBody{self->poll_session_});
    // Copied for each request, so a late reply is judged by the loop that sent it and not by one
    // started since.
    const platform::RoutineHandle loop = self->polling_;
    request->Send(
        [self, loop](platform::net::WebRequest& reply) {
          // A reply of a loop that has ended (the page closed, or a new login began) does nothing.
          if (self && loop.IsRunning()) self->Polled(reply);
        },
        self->engine().MainQueue());
  }
}

// Handles one poll reply on the main queue. Requests can overlap: if one takes five seconds, two
// more go out meanwhile, and poll_done_ makes the replies after the first success do nothing.
// Statuses other than 200 and 202 are just logged, and the loop asks again.
void Login::Polled(const platform::net::WebRequest& reply) {
  platform::Log::Info("re");
  if (poll_done_) return;
  // No answer came at all; the message line stays as it is and the next round tries again.
  if (reply.NetworkError() && reply.Status() < 0) {
    platform::Log::Info("500");
    return;
  }
  if (reply.Status() == kWaiting) {
    SetMessage("", true);
  } else if (reply.Status() == kOk) {
    SetMessage("", false);
    // Set before the reply is parsed, so the loop ends even when the text turns out to be
    // unreadable.
    poll_done_ = true;
    try {
      SetAccountInfo(MergeReply(accountInfo(), reply.Text()));
    } catch (const std::exception& e) {
      platform::Log::Error(std::string("Login: the QR login reply is unreadable: ") + e.what());
    }
    if (NavigatorStacker* stack = stacker.Get()) stack->NavigateTo(kLightUpPage);
  }
  // A finished login's reply carries the tokens: its text stays out of the log.
  platform::Log::Info(reply.Status() == kOk ? fmt::format("code:{},e:", reply.Status())
                                            : fmt::format("code:{},e:{}", reply.Status(), reply.Text()));
}

// Overwrites the record with the empty one and clears the navigator's static state, which a scene
// change would not reset. The loop then zeroes "M1_True" to "M21_True"; it uses no member of this
// component, so it may follow the LoadScene call.
void Login::ClearAccountInfo() {
  SetAccountInfo(std::nullopt);
  Navigator::linkedList.clear();
  Navigator::indexLinkedNode.part.reset();
  engine().LoadScene("Login");
  for (int unit = 1; unit <= kUnits; ++unit) platform::Settings::Default().SetInt(fmt::format("M{}_True", unit), 0);
}

void Login::QuitGame() { engine().Quit(); }

// Goes back without the depth test that the MenuManager::back action makes.
void Login::NaviBack() {
  if (NavigatorStacker* stack = stacker.Get()) stack->NavigateBack();
}

}  // namespace RootScene
