#pragma once
// The phone-login panel of the lesson-selection screen: a phone number, an SMS code asked for with the get-code
// button (60 s before it can be asked again), the user agreement to accept, and the login. The two requests are
// JSON POSTs to the SMS service (BackendSettings::SmsOrigin: "/auth/demo1/send_verify_code" and
// "/auth/demo1/login"); their replies may start with a byte-order mark, which is dropped (nothing else is).
// A successful login is handed to the backend client as its credential (CacheHelper::SaveCredential), the panel
// closes, and the selection screen redraws its login buttons and unit cards from the account the client then
// fetches. Problems are shown in the tip line for 2 s: "请输入正确的短信验证码！", "请输入正确的手机号！",
// "请接受用户协议！" before anything is sent, "请输入有效的手机号！" for a refused code request, "账号信息不正确！" for
// a refused login. The phone number, the code and the reply's tokens never reach the log.
//
// Main thread only. Requests are frame-stepped routines of the component: a login press abandons a pending
// request (its reply is ignored) and a pending tip-hiding; destroying the panel ends everything.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"

namespace RootScene {

class RootScene;

class Phone_Login : public platform::Component {
 public:
  static constexpr double kCountdownSeconds = 60;
  static constexpr double kTipSeconds = 2;
  static constexpr int kCodeButtonFontSize = 28;
  static constexpr const char* kResendText = "重新获取验证码";

  // The code request.
  struct UploadYanZheng {
    std::string phone;
    bool is_voice = false;
    template <typename V>
    void Describe(V& v) {
      v.Field("phone", phone);
      v.Field("is_voice", is_voice);
    }
  };
  // The login request.
  struct UploadLogin {
    std::string phone;
    std::string verify_code;
    template <typename V>
    void Describe(V& v) {
      v.Field("phone", phone);
      v.Field("verify_code", verify_code);
    }
  };
  // The login reply; members it lacks stay empty or 0.
  struct UpDownLogin {
    std::string session_token;
    int32_t account_id = 0;
    std::string token;
    std::string user_info;
    std::string expiration;
    template <typename V>
    void Describe(V& v) {
      v.Field("session_token", session_token);
      v.Field("account_id", account_id);
      v.Field("token", token);
      v.Field("user_info", user_info);
      v.Field("expiration", expiration);
    }
  };

  platform::Handle<platform::GameObject> login_Panel;
  platform::Handle<platform::InputField> username_InputFild;  // the phone number
  platform::Handle<platform::InputField> password_InputFild;  // the SMS code
  platform::Handle<platform::GameObject> login_Btn;
  platform::Handle<platform::GameObject> tishi_Text;      // carries the tip's text
  std::string username, password;                         // the inputs as a login press took them
  platform::Handle<platform::GameObject> yanzhengma_Btn;  // its first child holds the button's text
  platform::Handle<platform::Toggle> jieshou_Toggle;
  platform::Handle<platform::GameObject> xieyi_btn;
  bool isVoice = false;
  bool isJishi = false;                   // the resend countdown runs
  double jishi_time = kCountdownSeconds;  // seconds left
  int click_index = 0;                    // code requests the service accepted
  platform::Handle<platform::AudioSource> _audio;
  std::shared_ptr<const platform::AudioClip> _clip_da;
  static UpDownLogin downlogin_data;  // the last login reply, for the whole run
  std::string session_Token;
  int32_t account_Id = 0;
  std::string token;
  platform::Handle<RootScene> rootScene;

  template <typename V>
  void Describe(V& v) {
    v.Field("login_Panel", login_Panel);
    v.Field("username_InputFild", username_InputFild);
    v.Field("password_InputFild", password_InputFild);
    v.Field("login_Btn", login_Btn);
    v.Field("tishi_Text", tishi_Text);
    v.Field("yanzhengma_Btn", yanzhengma_Btn);
    v.Field("jieshou_Toggle", jieshou_Toggle);
    v.Field("xieyi_btn", xieyi_btn);
    v.Field("isVoice", isVoice);
    v.Field("_audio", _audio);
    v.Field("_clip_da", _clip_da);
    v.Field("rootScene", rootScene);
  }
  std::string TypeName() const override { return "RootScene.Phone_Login"; }
  // What the scene's bindings may call: "YanZhengMaBtnClick", "LoginBtnClick", "YongHuXieYiBtnClick",
  // "JieShouToggleEvent" (bool), "BtnAudio".
  static platform::MethodTable<Phone_Login> Methods();

  // The two addresses, under the SMS service's origin.
  static std::string str_url();
  static std::string str_url_login();

  void YanZhengMaBtnClick();
  void LoginBtnClick();
  void YongHuXieYiBtnClick() { BtnAudio(); }
  void JieShouToggleEvent(bool) {}
  void BtnAudio();

 protected:
  void Start() override;
  void Update() override;

 private:
  void OpenAgreement();
  void ShowTip(const std::string& tip);
  void SetCodeButtonText(const std::string& text);
  void CodeAccepted();
  void LoggedIn(const std::string& reply);
  static platform::Routine RequestCode(platform::Handle<Phone_Login> self, std::string phone);
  static platform::Routine RequestLogin(platform::Handle<Phone_Login> self, std::string phone, std::string code);
  static platform::Routine HideTipLater(platform::Handle<Phone_Login> self);
};

}  // namespace RootScene
