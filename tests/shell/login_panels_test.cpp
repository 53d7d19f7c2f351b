// The selection screen's two login panels against the local backend: the QR panel on the page "扫码登录" (a fresh
// code per opening, polls that stop with the page, the screen refreshed before the page closes) and the phone
// panel (the input checks, the code request with its countdown, the login handed to the backend client).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/host/host_bridge.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "shell/phone_login.h"
#include "shell/root_scene_login.h"
#include "tests/shell/selection_fixture.h"
#include "tests/shell/support/foreign_pictures.h"
#include "tools/backend/launcher.h"

namespace shell_test {
namespace {

// The tests open the login panels on the selection screen, let the engine run frames while a local
// backend answers, and judge the outcome from the backend's request record, the log, the page
// stack and the credential in CacheHelper. LoginPanels holds the backend and the helpers that read
// its records; PhoneLogin adds a phone panel assembled by hand. Faults set on the backend delay or
// replace single replies, which makes late and malformed answers repeatable. Where something must
// not happen, a test waits a fixed time first, so that a wrong request or reply would have had
// time to show.
constexpr const char* kPhone = "13800138000";

// One backend serves all tests of a suite, so its request record and faults outlast a single test.
// SetUp therefore notes where the test's own requests begin, and the destructor clears the faults.
class LoginPanels : public SelectionFixture, public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend_ = new backend::Launcher(); }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  // Runs before SetUp, so the recording bridge is in place before the screen is built.
  LoginPanels() {
    host_ = std::make_shared<platform::host::RecordingHostBridge>();
    platform::host::Host::SetBridge(host_);
  }
  // A fault limited by "times" may not be used up when a test ends early; cleared here, it cannot
  // reach the next test.
  ~LoginPanels() override {
    backend_->ClearFaults();
    platform::host::Host::SetBridge(nullptr);
  }
  void SetUp() override {
    BackendSettings::SetPort(backend_->Port());
    BackendSettings::SetCaFile(backend::Launcher::CaFile().string());
    Visit();
    // Taken after Visit, so requests already recorded while the screen came up are left out of
    // Count and Last.
    baseline_ = nlohmann::json::parse(backend_->Requests()).size();
  }

  // Takes the fault as one JSON object in text form and puts it into the list the backend expects.
  static void Fault(const std::string& faults) { backend_->SetFaults(R"({"faults":[)" + faults + "]}"); }
  // The requests since the test's screen came up, by path.
  size_t Count(const std::string& path) {
    size_t n = 0;
    const auto all = nlohmann::json::parse(backend_->Requests());
    // The comparison yields 0 or 1, so n grows by one for each matching request.
    for (size_t i = baseline_; i < all.size(); ++i) n += all[i]["path"] == path;
    return n;
  }
  nlohmann::json Last(const std::string& path) {
    const auto all = nlohmann::json::parse(backend_->Requests());
    // Walks backwards to find the newest match. The test comes before the decrement: with 5
    // requests and a baseline of 3 the body sees indices 4 and 3.
    for (size_t i = all.size(); i-- > baseline_;)
      if (all[i]["path"] == path) return all[i];
    // A null JSON value when nothing matches; the callers first wait for a sign that the request
    // went out.
    return nullptr;
  }
  std::vector<std::string> Waiting() {
    return nlohmann::json::parse(backend_->WaitingQrSessions()).get<std::vector<std::string>>();
  }
  RootScene::RootSceneLogin* QrPanel() { return Page("扫码登录")->GetComponent<RootScene::RootSceneLogin>(); }
  std::string AllLog() {
    std::string all;
    for (const auto& e : h.log().Entries()) all += e.text + "\n";
    return all;
  }

  static inline backend::Launcher* backend_ = nullptr;
  // Shared with the host, so a test can still read which addresses were opened.
  std::shared_ptr<platform::host::RecordingHostBridge> host_;
  size_t baseline_ = 0;
};

TEST_F(LoginPanels, TheQrPageShowsTheCodeAndAScanLogsInRefreshesTheScreenAndClosesThePage) {
  Controller()->ClickLogin("test");
  ASSERT_EQ(Stack()->Depth(), 2u);
  ASSERT_TRUE(WaitFor([&] { return QrPanel()->qr->texture != nullptr; })) << AllLog();
  ASSERT_EQ(Waiting().size(), 1u);
  EXPECT_FALSE(CacheHelper::s_session_token.has_value());
  // Takes the place of the phone's scan: the session is confirmed at the backend, and the panel
  // learns of it from its own polling.
  backend_->ConfirmQrLogin(Waiting().back());
  ASSERT_TRUE(WaitFor([&] { return Stack()->Depth() == 1; })) << AllLog();
  EXPECT_TRUE(CacheHelper::s_session_token.has_value());
  // The account area shows the account, and the screen asked for the per-user values again, before the close.
  const GameObject* entry = Controller()->menu_buttons->GetChild(0);
  EXPECT_FALSE(entry->GetChild(0)->ActiveSelf());
  EXPECT_TRUE(entry->GetChild(1)->ActiveSelf());
  EXPECT_EQ(Controller()->userid, std::to_string(CacheHelper::GetCredential().account_id));
  // The order of the two log lines shows that the login comes first and the account data is
  // fetched afterwards.
  const std::string log = AllLog();
  const size_t logged = log.find("登录成功，即将获取用户数据"), account = log.find("获取用户数据成功");
  EXPECT_NE(logged, std::string::npos);
  EXPECT_NE(account, std::string::npos);
  EXPECT_LT(logged, account);
  // The expectation on the token above does not stop the test, so value_or avoids reading an empty
  // optional.
  EXPECT_EQ(log.find(CacheHelper::s_session_token.value_or("-")), std::string::npos) << "no token in the log";
}

TEST_F(LoginPanels, ClosingTheQrPageStopsItsPollsAndAReopeningShowsANewCode) {
  Controller()->ClickLogin("test");
  // Waits for a first poll, so that the later check shows polling that stopped, not polling that
  // never began.
  ASSERT_TRUE(WaitFor([&] { return Count("/qev/v1/get_wxpublic_code_result") >= 1; })) << AllLog();
  const auto first_picture = QrPanel()->qr->texture;
  const std::string first_session = Waiting().back();
  Stack()->NavigateBack();
  EXPECT_TRUE(QrPanel()->polling.IsDisposed());
  // A condition that is never true turns WaitFor into a plain delay during which frames run; its
  // result is ignored on purpose.
  WaitFor([] { return false; }, 0.3);  // a reply under way lands
  const size_t polls = Count("/qev/v1/get_wxpublic_code_result");
  WaitFor([] { return false; }, 4.5);  // two poll intervals
  EXPECT_EQ(Count("/qev/v1/get_wxpublic_code_result"), polls) << "no poll after the close";
  // The old session is confirmed only after its page has closed, so a poll still alive would log
  // in here.
  backend_->ConfirmQrLogin(first_session);
  WaitFor([] { return false; }, 0.5);
  EXPECT_FALSE(CacheHelper::s_session_token.has_value()) << "a closed page logs nobody in";

  Controller()->ClickLogin("test");
  // A non-null picture is not enough, since the one from the first opening may still be set; it
  // has to differ from that one.
  ASSERT_TRUE(WaitFor([&] { return QrPanel()->qr->texture && QrPanel()->qr->texture != first_picture; }));
  EXPECT_EQ(Count("/qev/v1/get_wxpublic_code"), 2u);
  EXPECT_NE(Waiting().back(), first_session);
}

TEST_F(LoginPanels, AnAccountArrivingAfterThePageClosedClosesNothingElse) {
  // Holds back only the account data. The session token arrives first, which leaves 1.5 s in which
  // the page can be closed by hand.
  Fault(R"({"path": "/qev/v1/get_account_info", "delay_ms": 1500, "times": 1})");
  Controller()->ClickLogin("test");
  ASSERT_TRUE(WaitFor([&] { return !Waiting().empty(); }));
  backend_->ConfirmQrLogin(Waiting().back());
  ASSERT_TRUE(WaitFor([&] { return CacheHelper::s_session_token.has_value(); }));
  Stack()->NavigateBack();
  // Opening the help page brings the depth back to 2. A late reply that simply closed the top page
  // would take it down to 1.
  Stack()->NavigateTo("帮助");
  ASSERT_EQ(Stack()->Depth(), 2u);
  ASSERT_TRUE(WaitFor([&] { return AllLog().find("获取用户数据成功") != std::string::npos; }, 10));
  EXPECT_EQ(Stack()->Depth(), 2u) << "the help page stays open";
}

TEST_F(LoginPanels, APictureOffTheBackendsOwnOriginIsNeitherShownNorFetchedNorPolled) {
  for (const std::string& url : ForeignPictures(backend_->Port(), kForeignSession)) {
    SCOPED_TRACE(url);
    Fault(QrCodeReplyFault(url, kForeignSession));
    // Earlier rounds have already asked for codes, so each round waits for exactly one request
    // more than before.
    const size_t asked = Count("/qev/v1/get_wxpublic_code");
    Controller()->ClickLogin("test");
    ASSERT_TRUE(WaitFor([&] { return Count("/qev/v1/get_wxpublic_code") == asked + 1; })) << AllLog();
    WaitFor([] { return false; }, 3);  // longer than a poll interval
    EXPECT_EQ(QrPanel()->qr->texture, nullptr);
    EXPECT_EQ(Count("/qr/<session>"), 0u) << "the picture is asked of the backend only";
    EXPECT_EQ(Count("/qev/v1/get_wxpublic_code_result"), 0u) << "no poll for a code never shown";
    // Closes the page so that the next address is met by a fresh opening.
    Stack()->NavigateBack();
  }
}

// The phone panel as the scene holds it, over the screen: two inputs, the get-code button with its label, the login
// button, the agreement toggle and button, the tip line.
struct PhonePanel {
  // All pointers lead to components that the engine owns; the struct frees nothing and can be
  // copied, but is of use only while the panel exists.
  RootScene::Phone_Login* login = nullptr;
  platform::InputField* phone = nullptr;
  platform::InputField* code = nullptr;
  platform::Toggle* accept = nullptr;
  platform::Button* get_code = nullptr;
  platform::Text* get_code_label = nullptr;
  platform::Button* log_in = nullptr;
  platform::Button* agreement = nullptr;
  platform::Text* tip = nullptr;
};

// Runs on the same screen and backend helpers as LoginPanels. Make has to be called in each test,
// after SetUp has brought up the screen whose controller the panel refers to.
class PhoneLogin : public LoginPanels {
 protected:
  PhonePanel Make() {
    PhonePanel p;
    GameObject* panel = h.engine().CreateObject("PhoneLogin", canvas_object);
    // Inactive until every field is set, so the login component is not enabled half wired.
    panel->SetActive(false);
    const auto child = [&](const char* name) { return h.engine().CreateObject(name, panel); };
    p.phone = child("Phone")->AddComponent<platform::InputField>();
    p.code = child("Code")->AddComponent<platform::InputField>();
    p.accept = child("Accept")->AddComponent<platform::Toggle>();
    GameObject* get_code = child("GetCode");
    p.get_code = get_code->AddComponent<platform::Button>();
    p.get_code_label = h.engine().CreateObject("Label", get_code)->AddComponent<platform::Text>();
    p.log_in = child("LogIn")->AddComponent<platform::Button>();
    p.agreement = child("Agreement")->AddComponent<platform::Button>();
    GameObject* tip = child("Tip");
    p.tip = tip->AddComponent<platform::Text>();
    // Hidden from the start, so TipShows turns true only when the panel itself shows a tip.
    tip->SetActive(false);
    p.login = panel->AddComponent<RootScene::Phone_Login>();
    p.login->login_Panel = panel->SelfHandle();
    p.login->username_InputFild = p.phone->HandleAs<platform::InputField>();
    p.login->password_InputFild = p.code->HandleAs<platform::InputField>();
    p.login->jieshou_Toggle = p.accept->HandleAs<platform::Toggle>();
    // The buttons, the tip and the panel are handed over as game objects, while the inputs and the
    // toggle are handed over as components.
    p.login->yanzhengma_Btn = get_code->SelfHandle();
    p.login->login_Btn = p.log_in->gameObject().SelfHandle();
    p.login->xieyi_btn = p.agreement->gameObject().SelfHandle();
    p.login->tishi_Text = tip->SelfHandle();
    // Ties the panel to the visited screen; a login through it shows up as the controller's
    // userid.
    p.login->rootScene = Controller()->HandleAs<RootScene::RootScene>();
    panel->SetActive(true);
    h.RunFrames(1);
    return p;
  }
  bool TipShows(const PhonePanel& p) { return p.tip->gameObject().ActiveSelf(); }
};

TEST_F(PhoneLogin, TheInputsAreCheckedBeforeAnythingIsSent) {
  struct Row {
    const char* phone;
    const char* code;
    bool accepted;
    const char* tip;  // nullptr: the login request goes out
  };
  // The fourth row settles the order of the checks: with both inputs empty and the agreement not
  // accepted, the agreement tip is the one shown.
  const Row rows[] = {
      {kPhone, "", true, "请输入正确的短信验证码！"},
      {"", "135790", true, "请输入正确的手机号！"},
      {kPhone, "135790", false, "请接受用户协议！"},
      {"", "", false, "请接受用户协议！"},
      {"", "", true, nullptr},  // both empty and accepted: sent as it stands
  };
  PhonePanel p = Make();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.phone) + "/" + row.code + (row.accepted ? " accepted" : ""));
    // The requests are compared with the count before the press, so a row does not depend on what
    // earlier rows sent.
    const size_t sent = Count("/auth/demo1/login");
    p.phone->SetText(row.phone);
    p.code->SetText(row.code);
    p.accept->SetIsOn(row.accepted);
    p.login->LoginBtnClick();
    if (row.tip) {
      EXPECT_TRUE(TipShows(p));
      EXPECT_EQ(p.tip->GetText(), row.tip);
      WaitFor([] { return false; }, 0.2);
      EXPECT_EQ(Count("/auth/demo1/login"), sent);
      // At 64 frames to the second, 2 s are 128 frames, and two more give the hiding time to
      // happen. The tip must be gone before the next row, or that row would see this one's.
      h.RunFrames(64 * 2 + 2);
      EXPECT_FALSE(TipShows(p)) << "hidden 2 s later";
    } else {
      ASSERT_TRUE(WaitFor([&] { return Count("/auth/demo1/login") == sent + 1; }));
      const auto body = Last("/auth/demo1/login")["body"];  // the backend masks the code in its record
      EXPECT_EQ(body["phone"], "");
      EXPECT_TRUE(body.contains("verify_code"));
      // Exactly the two fields checked above, so nothing else from the panel travels with the
      // login.
      EXPECT_EQ(body.size(), 2u);
      ASSERT_TRUE(WaitFor([&] { return TipShows(p); }));
      EXPECT_EQ(p.tip->GetText(), "账号信息不正确！");
    }
  }
}

TEST_F(PhoneLogin, AnAcceptedCodeRequestCountsDownFromSixtySecondsThenOffersTheCodeAgain) {
  PhonePanel p = Make();
  p.phone->SetText(kPhone);
  p.log_in->gameObject().SetActive(true);
  p.login->YanZhengMaBtnClick();
  // isJishi turns true once the backend has accepted the request, not at the press itself.
  ASSERT_TRUE(WaitFor([&] { return p.login->isJishi; })) << AllLog();
  EXPECT_EQ(Last("/auth/demo1/send_verify_code")["body"], (nlohmann::json{{"phone", kPhone}, {"is_voice", false}}));
  EXPECT_EQ(p.login->click_index, 1);
  EXPECT_FALSE(p.get_code->Interactable());
  EXPECT_EQ(p.get_code_label->font_size, 28);
  std::vector<std::string> shown;
  // The bound of 64 * 62 frames is 62 s, a little more than the countdown needs, so a countdown
  // that sticks fails the checks below and does not hang the test.
  for (int frame = 0; frame < 64 * 62 && p.login->isJishi; ++frame) {
    h.RunFrames(1);
    // Only changes of the label are kept. "60s" to "0s" are 61 texts and the renewed offer makes
    // 62, so a skipped or repeated second changes the size.
    if (shown.empty() || shown.back() != p.get_code_label->GetText()) shown.push_back(p.get_code_label->GetText());
  }
  // Stops the test before the index size() - 2 below could wrap around on a list that is too
  // short.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.front(), "60s");
  EXPECT_EQ(shown[shown.size() - 2], "0s");
  EXPECT_EQ(shown.back(), "重新获取验证码");
  EXPECT_EQ(shown.size(), 62u) << "60s to 0s, once a second, then the offer";
  EXPECT_TRUE(p.get_code->Interactable());
  // The remaining time is back at its starting value, ready for another request.
  EXPECT_DOUBLE_EQ(p.login->jishi_time, 60);
}

TEST_F(PhoneLogin, ARefusedNumberIsTippedAndALoginPressAbandonsAPendingCodeRequest) {
  PhonePanel p = Make();
  p.phone->SetText("12");  // too short for the service
  p.login->YanZhengMaBtnClick();
  ASSERT_TRUE(WaitFor([&] { return TipShows(p); }));
  EXPECT_EQ(p.tip->GetText(), "请输入有效的手机号！");
  EXPECT_FALSE(p.login->isJishi);

  // The delay keeps the reply outstanding long enough for the login press to come in between.
  Fault(R"({"path": "/auth/demo1/send_verify_code", "delay_ms": 800, "times": 1})");
  p.phone->SetText(kPhone);
  p.login->YanZhengMaBtnClick();
  // Gives the request a moment to get under way, so that the press abandons a pending request.
  WaitFor([] { return false; }, 0.1);
  p.login->LoginBtnClick();  // no code: a tip, and the request above is dropped
  // Two, because the refused number "12" was sent to the same path before this one.
  ASSERT_TRUE(WaitFor([&] { return Count("/auth/demo1/send_verify_code") == 2; }));
  WaitFor([] { return false; }, 0.5);
  EXPECT_FALSE(p.login->isJishi) << "the late 202 starts no countdown";
  // An accepted request leaves click_index at 1, as the countdown test shows; the abandoned one
  // leaves it at 0.
  EXPECT_EQ(p.login->click_index, 0);
}

TEST_F(PhoneLogin, ALoginIsHandedToTheBackendClientAndTheScreenShowsTheAccountWithNothingSecretLogged) {
  PhonePanel p = Make();
  p.phone->SetText(kPhone);
  p.login->YanZhengMaBtnClick();
  ASSERT_TRUE(WaitFor([&] { return p.login->isJishi; }));
  // The code is read from the backend after the request was accepted, just as a user would type it
  // from the message.
  p.code->SetText(backend_->SmsCode());
  p.accept->SetIsOn(true);
  p.login->LoginBtnClick();
  // This log line comes once the account data has arrived, so the screen's values can be checked
  // from here on.
  ASSERT_TRUE(WaitFor([&] { return AllLog().find("获取用户数据成功") != std::string::npos; })) << AllLog();
  EXPECT_FALSE(p.login->login_Panel->ActiveSelf());
  EXPECT_GT(p.login->account_Id, 0);
  EXPECT_FALSE(p.login->token.empty());
  EXPECT_EQ(RootScene::Phone_Login::downlogin_data.account_id, p.login->account_Id);
  EXPECT_EQ(CacheHelper::GetCredential().account_id, p.login->account_Id);
  // Comparing an optional with a plain string is false when the optional is empty, so this also
  // proves that a token is held.
  EXPECT_EQ(CacheHelper::s_session_token, p.login->session_Token);
  EXPECT_EQ(Controller()->userid, std::to_string(p.login->account_Id));
  const std::string log = AllLog();
  // Searches the whole log of the test, including the code request, for the number, the code and
  // both tokens.
  for (const std::string& secret : {std::string(kPhone), backend_->SmsCode(), p.login->token, p.login->session_Token})
    EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret;
}

TEST_F(PhoneLogin, TheAgreementOpensThroughTheHostsAddressCheck) {
  PhonePanel p = Make();
  p.agreement->on_click.Invoke(*p.agreement);
  // The bridge records the address, so the test can check that one press opens exactly one page.
  ASSERT_EQ(host_->OpenedUrls().size(), 1u);
  EXPECT_EQ(host_->OpenedUrls()[0], backend_->BaseUrl() + "/agreement");
}

TEST_F(PhoneLogin, AReplyNamingNoAccountKeepsTheCredentialTheClientHeld) {
  // The id is zero, absent or negative in the first three replies. The last has a usable id, 42,
  // but no session token, and is turned down in the same way.
  const nlohmann::json replies[] = {
      {{"account_id", 0}, {"token", "t"}, {"session_token", "s"}},
      {{"token", "t"}, {"session_token", "s"}},
      {{"account_id", -3}, {"token", "t"}, {"session_token", "s"}},
      {{"account_id", 42}, {"token", "t"}},
  };
  PhonePanel p = Make();
  for (const nlohmann::json& reply : replies) {
    SCOPED_TRACE(reply.dump());
    // Set again for every reply, so each row starts from account 7 whatever the row before did.
    CacheHelper::SaveCredential(7, "held-token", "held-session");
    // A finished login hides the panel, and the wait below takes its hiding as the sign that the
    // reply was handled.
    p.login->login_Panel->SetActive(true);
    p.phone->SetText(kPhone);
    p.code->SetText(backend_->SmsCode());
    p.accept->SetIsOn(true);
    // Replaces the body of the next login reply only, so each row gets its own.
    Fault(nlohmann::json({{"path", "/auth/demo1/login"}, {"json", reply}, {"times", 1}}).dump());
    // Marks the end of the log before the press; without it the warning of an earlier row would
    // satisfy this one.
    const size_t warned = h.log().Entries().size();
    p.login->LoginBtnClick();
    // From the second row on the count is already above 0, so it is the panel's hiding that ends
    // the wait.
    ASSERT_TRUE(WaitFor([&] { return Count("/auth/demo1/login") > 0 && !p.login->login_Panel->ActiveSelf(); }))
        << AllLog();
    bool logged = false;
    for (size_t i = warned; i < h.log().Entries().size(); ++i)
      logged |= h.log().Entries()[i].text.find("names no account") != std::string::npos;
    EXPECT_TRUE(logged) << AllLog();
    EXPECT_EQ(CacheHelper::GetCredential().account_id, 7);
    EXPECT_EQ(CacheHelper::GetCredential().token, "held-token");
  }
}

}  // namespace
}  // namespace shell_test
