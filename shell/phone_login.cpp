/*
 * Button presses start routines that post a request, wait for it across frames and then sort the
 * reply by status: accepted, no response, or refused. An accepted code request starts a countdown
 * that Update runs down, while an accepted login is parsed, stored and passed on to the backend
 * client and the selection screen. The routines hold a handle to the panel and test it after
 * waiting, because the panel may be gone by then. The tip line and the stop of all routines on a
 * login press tie the two flows together.
 */
#include "shell/phone_login.h"

#include <cmath>
#include <exception>
#include <optional>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/host/host_bridge.h"
#include "platform/net/web_request.h"
#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"
#include "services/backend_settings.h"
#include "services/cache_helper.h"
#include "services/request_util.h"
#include "shell/root_scene.h"

namespace RootScene {

namespace {

using platform::GameObject;

// The code request succeeds only with 202 and the login only with 200. Other statuses count as
// refusals and show a tip, except kNoResponse, which is only logged.
constexpr int64_t kAccepted = 202;
constexpr int64_t kOk = 200;
constexpr int64_t kNoResponse = -1;

// Accepts a null object, so callers can pass a handle's Get() directly and test just the result.
platform::Button* ButtonOf(GameObject* o) { return o ? o->GetComponent<platform::Button>() : nullptr; }

// Sends a request and waits, frame by frame, for its end on the main thread.
platform::Routine Exchange(RequestUtil::Request request, platform::Engine& engine) {
  // The completion callback is empty because the result is picked up by polling IsDone below; the
  // caller then reads status and text from the same request.
  request->Send([](platform::net::WebRequest&) {}, engine.MainQueue());
  platform::WaitUntil done{[request] { return request->IsDone(); }};  // not in the co_await's own expression
  co_await std::move(done);
}

// A refused request, without its body's echo of what was typed (the reply is the service's, not the user's).
void LogRefusal(const char* what, const platform::net::WebRequest& request) {
  platform::Log::Info(fmt::format("{}: {}", what, request.Status()));
  platform::Log::Info("error");
  platform::Log::Info(std::string(platform::text::WithoutByteOrderMark(request.Text())));
}

}  // namespace

// Static, so the reply outlives the panel that received it and is shared by all instances.
Phone_Login::UpDownLogin Phone_Login::downlogin_data;

platform::MethodTable<Phone_Login> Phone_Login::Methods() {
  using platform::MakeMethod;
  return {MakeMethod<Phone_Login>("YanZhengMaBtnClick", &Phone_Login::YanZhengMaBtnClick),
          MakeMethod<Phone_Login>("LoginBtnClick", &Phone_Login::LoginBtnClick),
          MakeMethod<Phone_Login>("YongHuXieYiBtnClick", &Phone_Login::YongHuXieYiBtnClick),
          MakeMethod<Phone_Login>("JieShouToggleEvent", &Phone_Login::JieShouToggleEvent),
          MakeMethod<Phone_Login>("BtnAudio", &Phone_Login::BtnAudio)};
}

std::string Phone_Login::str_url() { return BackendSettings::SmsOrigin() + "/auth/demo1/send_verify_code"; }

std::string Phone_Login::str_url_login() { return BackendSettings::SmsOrigin() + "/auth/demo1/login"; }

void Phone_Login::Start() {
  if (GameObject* button = yanzhengma_Btn.Get(); button && button->ChildCount() > 0)
    if (auto* label = button->GetChild(0)->GetComponent<platform::Text>()) label->font_size = kCodeButtonFontSize;
  // The listeners capture a handle instead of this, so a click arriving after the panel is gone
  // does nothing.
  const auto self = HandleAs<Phone_Login>();
  // The agreement page opens from this listener; the bindable YongHuXieYiBtnClick only plays the
  // click sound.
  if (platform::Button* b = ButtonOf(xieyi_btn.Get()))
    b->on_click.AddListener([self] {
      if (self) self->OpenAgreement();
    });
  if (platform::Button* b = ButtonOf(yanzhengma_Btn.Get()))
    b->on_click.AddListener([self] {
      if (self) self->YanZhengMaBtnClick();
    });
  if (platform::Button* b = ButtonOf(login_Btn.Get()))
    b->on_click.AddListener([self] {
      if (self) self->LoginBtnClick();
    });
}

void Phone_Login::Update() {
  // CodeAccepted sets this flag; until then the button keeps its text and no time is taken off.
  if (!isJishi) return;
  jishi_time -= engine().Time().delta;
  // Rounded to the nearest second: 59.4 left shows "59s", 59.6 shows "60s".
  SetCodeButtonText(fmt::format("{}s", static_cast<long>(std::lround(jishi_time))));
  // The countdown ends only below zero. On that frame the number just written is replaced at once
  // by the resend text.
  if (jishi_time >= 0) return;
  SetCodeButtonText(kResendText);
  if (platform::Button* b = ButtonOf(yanzhengma_Btn.Get())) {
    b->SetInteractable(true);
    b->SetEnabled(true);
  }
  // Refilled here because CodeAccepted only sets the flag; without this the next countdown would
  // begin below zero and end on its first frame.
  jishi_time = kCountdownSeconds;
  isJishi = false;
}

void Phone_Login::BtnAudio() {
  platform::AudioSource* audio = _audio.Get();
  if (!audio) return;
  audio->SetClip(_clip_da);
  audio->Play();
}

void Phone_Login::OpenAgreement() {
  // A failure to open the address ends here as a warning and does not escape into the button's
  // click event.
  try {
    platform::host::Host::Bridge().OpenUrl(BackendSettings::AgreementUrl());
  } catch (const std::exception& e) {
    platform::Log::Warning(std::string("Phone_Login: the user agreement does not open: ") + e.what());
  }
}

void Phone_Login::YanZhengMaBtnClick() {
  BtnAudio();
  const std::string phone = username_InputFild ? username_InputFild->GetText() : std::string();
  // The number is copied into the routine, so typing on while the request is pending does not
  // change what is sent.
  StartRoutine(RequestCode(HandleAs<Phone_Login>(), phone));
}

void Phone_Login::LoginBtnClick() {
  BtnAudio();
  // Has to come before ShowTip, which starts a routine of its own that this call would otherwise
  // stop. It also drops the hiding of an older tip: with a tip shown 1.5 s ago, that routine would
  // hide a new one after 0.5 s instead of 2 s.
  StopAllRoutines();
  username = username_InputFild ? username_InputFild->GetText() : std::string();
  password = password_InputFild ? password_InputFild->GetText() : std::string();
  // The checks run in order and the first that fails shows its tip and ends the press, so the
  // agreement is asked about only after the two input checks pass.
  if (!username.empty() && password.empty()) return ShowTip("请输入正确的短信验证码！");
  if (username.empty() && !password.empty()) return ShowTip("请输入正确的手机号！");
  if (!jieshou_Toggle || !jieshou_Toggle->IsOn()) return ShowTip("请接受用户协议！");
  StartRoutine(RequestLogin(HandleAs<Phone_Login>(), username, password));
}

void Phone_Login::ShowTip(const std::string& tip) {
  GameObject* line = tishi_Text.Get();
  if (!line) return;
  if (auto* text = line->GetComponent<platform::Text>()) text->SetText(tip);
  line->SetActive(true);
  StartRoutine(HideTipLater(HandleAs<Phone_Login>()));
}

platform::Routine Phone_Login::HideTipLater(platform::Handle<Phone_Login> self) {
  co_await platform::WaitSeconds{kTipSeconds};
  // Both the panel and its tip line may have been destroyed during the wait, so each is tested
  // again.
  if (self && self->tishi_Text) self->tishi_Text->SetActive(false);
}

void Phone_Login::SetCodeButtonText(const std::string& text) {
  GameObject* button = yanzhengma_Btn.Get();
  // GetChild(0) needs a child, so a button without one is left alone and the countdown still runs.
  if (!button || button->ChildCount() == 0) return;
  if (auto* label = button->GetChild(0)->GetComponent<platform::Text>()) label->SetText(text);
}

platform::Routine Phone_Login::RequestCode(platform::Handle<Phone_Login> self, std::string phone) {
  // self is read here without a test, so the routine must be started with a live panel;
  // YanZhengMaBtnClick passes its own handle.
  auto request = RequestUtil::PostRequest(str_url(), UploadYanZheng{std::move(phone), self->isVoice});
  co_await Exchange(request, self->engine());
  // The panel may have been destroyed while the request was under way; the reply is then dropped.
  if (!self) co_return;
  if (request->Status() == kAccepted) {
    platform::Log::Info(std::string(platform::text::WithoutByteOrderMark(request->Text())));
    self->CodeAccepted();
  } else if (request->Status() == kNoResponse) {
    // No tip and no countdown in this case: the button stays usable and the code can be asked for
    // again at once.
    platform::Log::Info("id or pwd wrong");
  } else {
    LogRefusal("send_verify_code", *request);
    self->ShowTip("请输入有效的手机号！");
  }
}

// Leaves the button locked until Update sees the countdown end. jishi_time is already full, from
// its initial value or from the refill at the end of the previous countdown.
void Phone_Login::CodeAccepted() {
  isJishi = true;
  if (platform::Button* b = ButtonOf(yanzhengma_Btn.Get())) b->SetInteractable(false);
  ++click_index;
}

// Phone and code come by value, so the request carries what the fields held at the press, whatever
// is typed afterwards.
platform::Routine Phone_Login::RequestLogin(platform::Handle<Phone_Login> self, std::string phone, std::string code) {
  auto request = RequestUtil::PostRequest(str_url_login(), UploadLogin{std::move(phone), std::move(code)});
  co_await Exchange(request, self->engine());
  if (!self) co_return;
  if (request->Status() == kOk) {
    self->LoggedIn(request->Text());
  } else if (request->Status() == kNoResponse) {
    platform::Log::Info("id or pwd wrong");
  } else {
    LogRefusal("login", *request);
    self->ShowTip("账号信息不正确！");
  }
}

void Phone_Login::LoggedIn(const std::string& reply) {
  try {
    // The assignment happens only once parsing has succeeded. An unreadable reply therefore leaves
    // the previous login data in place and the panel open for another try.
    downlogin_data = RequestUtil::ParseReply<UpDownLogin>(reply);
  } catch (const std::exception& e) {
    platform::Log::Error(std::string("Phone_Login: the login reply is unreadable: ") + e.what());
    return;
  }
  session_Token = downlogin_data.session_token;
  account_Id = downlogin_data.account_id;
  token = downlogin_data.token;
  platform::Log::Error(fmt::format("{}____accound_id是啥", account_Id));
  // The login is the application's: the backend client keeps it as its credential, as after a QR login. A reply
  // without an account would log the client out instead, so the client keeps what it held.
  if (account_Id > 0 && !session_Token.empty()) CacheHelper::SaveCredential(account_Id, token, session_Token);
  else platform::Log::Warning("Phone_Login: the login reply names no account; the login stays as it was");
  if (login_Panel) login_Panel->SetActive(false);
  // Hidden directly because the login press stopped the routine that would have hidden an earlier
  // tip.
  if (tishi_Text) tishi_Text->SetActive(false);
  platform::Log::Info("登录成功");
  // A copy of the handle for the callback below, which then needs nothing from this panel and
  // skips the redraw if the screen is gone.
  const auto screen = rootScene;
  // Comes after SaveCredential so that the fetch follows the new login. The callback ignores the
  // delivered value and uses it only as the signal to redraw; the move to the main thread is
  // needed because the redraw touches the scene. A failed fetch is only logged and does not undo
  // the login.
  CacheHelper::GetAccountInfo(2)
      .ObserveOnMainThread()
      .Subscribe(
          [screen](const std::optional<CacheHelper::AccountInfo>&) {
            platform::Log::Info("获取用户数据成功");
            if (RootScene* s = screen.Get()) {
              s->SyncButtons();
              s->SyncUnits();
            }
          },
          [](std::exception_ptr) { platform::Log::Warning("网络不好，获取用户数据失败，稍后再试"); })
      .AddTo(*this);
}

}  // namespace RootScene
