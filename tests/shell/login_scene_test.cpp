// The login scene "Login" as the application loads it, against the local backend: the button reveal after the
// opening, the re-login with a stored token, the guest, the QR login with its poll, logout and the back rule.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/corvix/await_extensions.h"
#include "platform/settings/secure_store.h"
#include "shell/light_up.h"
#include "shell/login.h"
#include "shell/menu_manager.h"
#include "tests/shell/selection_fixture.h"
#include "tests/shell/support/foreign_pictures.h"
#include "tools/backend/launcher.h"

namespace shell_test {
namespace {

using RootScene::Login;
// Frame counts in these tests are seconds times this rate: kFps * 3 / 2 + 2 is 98 frames, which is
// 1.5 s of engine time and two frames to spare.
constexpr int kFps = 64;

// One backend process serves the whole suite and keeps its request list across tests. A test that
// needs an exact number of requests therefore takes a reading first and compares against it. The
// engine comes new with each test through SelectionFixture.
class LoginScene : public SelectionFixture, public ::testing::Test {
 protected:
  // Runs once before the first test object is built, so the constructor can already ask the
  // backend for its port.
  static void SetUpTestSuite() { backend_ = new backend::Launcher(); }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  // The secure store and the settings outlive a single test. The stored record is deleted here so
  // that the first Open meets no account of an earlier test, and the backend address is set before
  // a scene can send a request.
  LoginScene() {
    h.engine().RegisterSceneDocument("Login", "Scenes/Login");
    platform::SecureStore::Default().DeleteKey(Login::kAccountInfoKey);
    Login::target_platform = AppConfig::targetPlatform;
    BackendSettings::SetPort(backend_->Port());
    BackendSettings::SetCaFile(backend::Launcher::CaFile().string());
  }
  // Puts back the static state a test may have changed: pending faults, the build channel and the
  // stored record. The engine in the base class is still alive while this body runs.
  ~LoginScene() override {
    backend_->ClearFaults();
    Login::target_platform = AppConfig::targetPlatform;
    platform::SecureStore::Default().DeleteKey(Login::kAccountInfoKey);
  }
  // Takes the inside of a JSON array, so one object or several separated by commas both work:
  // {"path": "/a"} is sent as {"faults":[{"path": "/a"}]}.
  static void Fault(const std::string& faults) { backend_->SetFaults(R"({"faults":[)" + faults + "]}"); }

  Login* Scene() { return h.engine().FindObjectOfType<Login>(); }
  // Returns once a Login component other than the present one has started. The old one can still
  // be found while the load is under way, hence the comparison with the pointer taken before.
  void Open() {
    Login* before = Scene();
    ASSERT_TRUE(h.engine().LoadScene("Login"));
    ASSERT_TRUE(h.RunUntil([&] { return Scene() && Scene() != before && Scene()->HasStarted(); }, 60));
    // Leaves only the fixture's event system active, so that key presses and focus go through the
    // one the tests drive.
    for (platform::EventSystem* system : h.engine().FindObjectsOfType<platform::EventSystem>())
      if (system != events) system->gameObject().SetActive(false);
  }
  // Runs frames (engine time) until the opening has ended and the buttons have popped in and taken the remote.
  void RunToButtons() {
    // isanimdone turns true when the opening ends, which is before the buttons are usable. The
    // extra 98 frames cover their pop-in.
    ASSERT_TRUE(WaitFor([&] { return Scene()->isanimdone; }, 60));
    h.RunFrames(kFps * 3 / 2 + 2);
  }
  NavigatorStacker* Pages() { return Scene()->stacker.Get(); }
  // A page counts as top only if it is active and its navigator is the one the stacker reports as
  // top. If no page meets both, the result is an empty string, which equals none of the page
  // names.
  std::string TopPage() {
    // Counts down with an unsigned index: the test comes before the decrement, so three children
    // are visited as 2, 1, 0 and an empty container is skipped without wrapping round.
    for (size_t i = Pages()->content->ChildCount(); i-- > 0;) {
      GameObject* page = Pages()->content->GetChild(i);
      if (page->ActiveSelf() && Pages()->TopNavi() == page->GetComponent<QEVUtils_1_0::CursorNaviBase>())
        return page->Name();
    }
    return "";
  }
  bool Shown(const platform::Handle<platform::Button>& b) { return b->gameObject().ActiveInHierarchy(); }
  // Each entry ends in a newline, which lets a test check that a line stops at a given place, as
  // the search for "code:200,e:\n" does.
  std::string AllLog() {
    std::string all;
    for (const auto& e : h.log().Entries()) all += e.text + "\n";
    return all;
  }
  // Fetches the full list on each call and compares whole paths, so a count for get_wxpublic_code
  // does not include get_wxpublic_code_result.
  size_t Requests(const std::string& path) {
    size_t n = 0;
    for (const auto& r : nlohmann::json::parse(backend_->Requests())) n += r["path"] == path;
    return n;
  }
  // A stored record of an account the backend knows: a confirmed QR login.
  Login::AccountInfo RealAccount() {
    // The helper talks to the backend directly, outside the scene, so it needs the backend's own
    // CA file for https. Its requests land in the same list that Requests counts.
    platform::net::HttpClient client({.ca_file = backend::Launcher::CaFile().string()});
    const auto post = [&](const char* op, const nlohmann::json& body) {
      const auto reply = client.Fetch({.url = backend_->BaseUrl() + "/qev/v1/" + op,
                                       .method = "POST",
                                       .content_type = "application/json",
                                       .body = body.dump(),
                                       .range_from = {}});
      return nlohmann::json::parse(reply.body);
    };
    // The order matters: the session comes from the first reply, the backend is told that this
    // session was confirmed, and only then does the result reply carry the account and its tokens.
    const std::string session = post("get_wxpublic_code", nlohmann::json::object())["session"];
    backend_->ConfirmQrLogin(session);
    const auto done = post("get_wxpublic_code_result", {{"session", session}});
    // The reply holds account_id as a number while the record keeps it as text, so 42 becomes
    // "42".
    return {std::to_string(done["account_id"].get<int>()), done["token"].get<std::string>(),
            done["session_token"].get<std::string>()};
  }

  static inline backend::Launcher* backend_ = nullptr;
};

// Each row opens the scene anew within one test. The buttons must be hidden right after the load,
// and after the opening either start stands alone or trial and login appear together.
TEST_F(LoginScene, TheButtonsPopInAfterTheOpeningAsTheBuildAndTheStoredRecordSay) {
  struct Row {
    const char* name;
    TargetPlatform channel;
    bool stored_token;
    bool single;  // start alone, else guest and QR login
  };
  // The third row has no token yet still expects the single button, so the channel alone is enough
  // to select that layout.
  const Row rows[] = {
      {"nothing stored", TargetPlatform::ShaFa, false, false},
      {"a stored token", TargetPlatform::ShaFa, true, true},
      {"a HengXin build", TargetPlatform::HengXin, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Login::target_platform = row.channel;
    // A fresh account is made for the row that needs one, because the scene trades the stored
    // token as it starts and a used one would be refused.
    Login::SetAccountInfo(row.stored_token ? std::optional(RealAccount()) : std::nullopt);
    Open();
    EXPECT_FALSE(Shown(Scene()->trial) || Shown(Scene()->login) || Shown(Scene()->start));
    EXPECT_EQ(TopPage(), Login::kStartPage);
    const double opened = h.engine().Time().time;
    ASSERT_TRUE(WaitFor([&] { return Scene()->isanimdone; }, 60));
    // 8 s plus 1.5 s gives 9.5 s; the allowance of 2 / 64 is about 0.03 s, two frames either way.
    EXPECT_NEAR(h.engine().Time().time - opened, 9.5, 2.0 / kFps) << "8 s, the title, 1.5 s";
    h.RunFrames(kFps * 3 / 2 + 2);
    EXPECT_EQ(Shown(Scene()->start), row.single);
    EXPECT_EQ(Shown(Scene()->trial), !row.single);
    EXPECT_EQ(Shown(Scene()->login), !row.single);
    const auto* group = Pages()->GetGroup(Login::kStartPage);
    // Focus must start on a button that is visible: start in the single layout, login in the
    // other. The group's target list must hold just the visible ones, one or two.
    EXPECT_EQ(group->FirstSelect.Get(),
              (row.single ? Scene()->start : Scene()->login)->gameObject().SelfHandle().Get());
    EXPECT_EQ(group->targets.size(), row.single ? 1u : 2u);
    if (row.single) {
      Scene()->start->on_click.Invoke(*Scene()->start);
      EXPECT_EQ(TopPage(), Login::kLightUpPage);
    }
  }
}

// A token is good for one trade. The first visit uses it up and stores its successor; the second
// visit puts the old record back to provoke the refusal.
TEST_F(LoginScene, AStoredTokenIsTradedAtTheStartAndAFailureShowsTheLoggedOutPage) {
  const Login::AccountInfo account = RealAccount();
  Login::SetAccountInfo(account);
  Open();
  // A request in the list only shows that the backend was asked. The changed token shows that the
  // scene has also handled the reply, so both are awaited.
  ASSERT_TRUE(WaitFor([&] { return Requests("/qev/v1/login") > 0 && Login::accountInfo().token != account.token; }))
      << AllLog();
  const Login::AccountInfo traded = Login::accountInfo();
  EXPECT_EQ(traded.account_id, account.account_id);
  EXPECT_NE(traded.session_token, account.session_token);
  EXPECT_EQ(TopPage(), Login::kStartPage);
  EXPECT_EQ(AllLog().find(*traded.token), std::string::npos);

  Login::SetAccountInfo(account);  // its token was traded: the backend refuses it now
  Open();
  ASSERT_TRUE(WaitFor([&] { return TopPage() == Login::kLoggedOutPage; })) << AllLog();
  EXPECT_NE(AllLog().find("err,code:401;"), std::string::npos);
  EXPECT_EQ(Login::accountInfo(), account) << "the record stays";
  // The logged-out page does not stop the opening. As the refused record is kept, there is still a
  // stored token and start is the button revealed.
  RunToButtons();
  EXPECT_TRUE(Shown(Scene()->start));
}

// MergeReply is tested without opening the scene. An absent member keeps its stored value, while
// an explicit null clears it.
TEST_F(LoginScene, ARepliedRecordKeepsTheMembersTheReplyLacks) {
  const Login::AccountInfo stored{"42", "stored-token", "stored-session"};
  struct Row {
    const char* reply;
    Login::AccountInfo merged;
  };
  // The second row traced: the reply has an id and a session token but no token, so 42 /
  // stored-token / stored-session becomes 43 / stored-token / s3. An id may arrive as a number or
  // as text and ends as text.
  const Row rows[] = {
      {R"({"account_id":42,"token":"t2","session_token":"s2"})", {"42", "t2", "s2"}},
      {R"({"account_id":"43","session_token":"s3"})", {"43", "stored-token", "s3"}},
      {R"({"message":"ok"})", stored},
      {R"({"token":null})", {"42", std::nullopt, "stored-session"}},
  };
  for (const Row& row : rows) EXPECT_EQ(Login::MergeReply(stored, row.reply), row.merged) << row.reply;
  // Valid JSON that is not an object is rejected with an exception, so the caller never gets a
  // half-merged record.
  EXPECT_THROW(Login::MergeReply(stored, "[1]"), std::invalid_argument);
}

TEST_F(LoginScene, APlainAddressNeverGetsTheStoredToken) {
  Open();
  // Stored only after Open, so the scene's own re-login at the start had nothing to send and the
  // call below is the first to meet this token.
  Login::SetAccountInfo(Login::AccountInfo{"42", "stored-token", std::nullopt});
  Scene()->urlType = Login::UrlType::LOCAL;  // the development server, plain http unless set otherwise
  ::AwaitExtensions::WrapErrors(Scene()->UpdateAccountInfo());
  h.RunFrames(3);
  EXPECT_NE(AllLog().find("the stored token goes to https addresses only"), std::string::npos);
  // The refusal message says "stored token" with a space, so this search for the hyphenated value
  // matches only a leak of the token itself.
  EXPECT_EQ(AllLog().find("stored-token"), std::string::npos);
}

TEST_F(LoginScene, AGuestIsStoredOnceWithTheTimeAndKeepsThatIdLater) {
  Open();
  RunToButtons();
  // Read before the press, so the time in the id cannot be smaller. With a reading of 1000 the
  // test accepts ids from 1000 to 1005.
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  Scene()->trial->on_click.Invoke(*Scene()->trial);
  EXPECT_EQ(TopPage(), Login::kLightUpPage);
  const Login::AccountInfo guest = Login::accountInfo();
  ASSERT_TRUE(guest.account_id.has_value());
  ASSERT_TRUE(guest.account_id->starts_with(Login::kGuestPrefix));
  // The id is the prefix followed by seconds since the epoch; cutting off the prefix by its length
  // leaves the digits to parse.
  const int64_t seconds = std::stoll(guest.account_id->substr(std::string(Login::kGuestPrefix).size()));
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, before + 5);
  EXPECT_FALSE(guest.token || guest.session_token);

  Open();  // a later visit: the guest presses again
  RunToButtons();
  EXPECT_TRUE(Shown(Scene()->trial)) << "a guest has no token: both buttons";
  Scene()->trial->on_click.Invoke(*Scene()->trial);
  // The opening takes no fixed wall time, but the whole record must be equal, so a second press
  // may not build a new id from the current time.
  EXPECT_EQ(Login::accountInfo(), guest);
}

TEST_F(LoginScene, TheQrLoginPollsInOneLoopUntilTheScanAndTheLightUpPageLeadsToTheSelection) {
  Open();
  RunToButtons();
  // Baseline for the code requests: RealAccount in earlier tests asks on the same path.
  const size_t asked = Requests("/qev/v1/get_wxpublic_code");
  Scene()->login->on_click.Invoke(*Scene()->login);
  EXPECT_EQ(TopPage(), Login::kQrPage);
  ASSERT_TRUE(WaitFor([&] { return Scene()->wxpublicqrcode->texture != nullptr; })) << AllLog();
  // Pressing again while the first code is still being polled is the case at risk: a second loop
  // beside the first would double the polls.
  Scene()->login->on_click.Invoke(*Scene()->login);  // pressed again: a new code, still one loop
  ASSERT_TRUE(WaitFor([&] { return Requests("/qev/v1/get_wxpublic_code") == asked + 2; }));
  // Read after both code requests have arrived. The last session listed is the one confirmed
  // further down, when the page should be polling for the newer code.
  const auto waiting = nlohmann::json::parse(backend_->WaitingQrSessions());
  ASSERT_GE(waiting.size(), 1u);
  const size_t polls = Requests("/qev/v1/get_wxpublic_code_result");
  const double from = h.engine().Time().time;
  h.RunFrames(kFps * 6);  // three poll times
  // The condition is never true, so this simply waits 0.3 s for requests already sent to reach the
  // backend. It comes before polled_for is taken, so any engine time that passes meanwhile is
  // counted too.
  WaitFor([] { return false; }, 0.3);
  const double polled_for = h.engine().Time().time - from;
  // For 6 s the limit is 6 / 2 + 1 = 4 polls, the extra one for a poll at the edge of the span.
  // Two loops would make about 6.
  EXPECT_LE(Requests("/qev/v1/get_wxpublic_code_result") - polls, static_cast<size_t>(polled_for / 2) + 1)
      << "one poll every 2 s, not two loops";
  backend_->ConfirmQrLogin(waiting.back().get<std::string>());
  ASSERT_TRUE(WaitFor([&] { return TopPage() == Login::kLightUpPage; })) << AllLog();
  const Login::AccountInfo logged = Login::accountInfo();
  EXPECT_TRUE(logged.token && logged.session_token && logged.account_id);
  EXPECT_EQ(AllLog().find(*logged.token), std::string::npos) << "no token in the log";
  // The newline right after "e:" proves that the logged error part is empty.
  EXPECT_NE(AllLog().find("code:200,e:\n"), std::string::npos);
  // The light-up page: four presses and on to the selection.
  for (int i = 0; i < 4; ++i) Tap(platform::KeyCode::Return);
  ASSERT_TRUE(WaitFor([&] { return h.engine().ActiveScene().Name() == "RootScene"; }));
}

TEST_F(LoginScene, AFailedQrCodeRequestShowsTheBackendsTextAndAsksNothingMore) {
  struct Row {
    const char* name;
    const char* fault;
    const char* shown;  // a fragment of the message line; nullptr: the backend's own text
  };
  // Each fault applies once, so a row uses up its own and leaves the next press to the next row's
  // fault. The second row covers a reply that succeeds by status but cannot be used as a code.
  const Row rows[] = {
      {"an error status", R"({"path": "/qev/v1/get_wxpublic_code", "status": 503, "times": 1})", nullptr},
      {"a 200 that is no code", R"({"path": "/qev/v1/get_wxpublic_code", "status": 200, "times": 1})",
       "二维码获取失败"},
  };
  Open();
  RunToButtons();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fault(row.fault);
    const size_t polls = Requests("/qev/v1/get_wxpublic_code_result");
    Scene()->login->on_click.Invoke(*Scene()->login);
    // The first child of the message line is the busy indicator, active while a request is under
    // way and switched off when a text is shown.
    GameObject* indicator = Scene()->message->gameObject().GetChild(0);
    // Both halves are needed: the indicator goes off only with the outcome, and the text shows
    // that the outcome was reported.
    ASSERT_TRUE(WaitFor([&] { return !indicator->ActiveSelf() && !Scene()->message->GetText().empty(); })) << AllLog();
    if (row.shown) {
      EXPECT_NE(Scene()->message->GetText().find(row.shown), std::string::npos);
    }
    // 320 frames are 5 s, room for two polls at 2 s each had a loop been started.
    h.RunFrames(kFps * 5);
    WaitFor([] { return false; }, 0.3);
    EXPECT_EQ(Requests("/qev/v1/get_wxpublic_code_result"), polls) << "no poll without a session";
    EXPECT_EQ(Scene()->wxpublicqrcode->texture, nullptr);
    // Closes the QR page so that the next row presses login from the start page again.
    RootScene::MenuManager::back();
  }
}

// The code reply itself succeeds here but names a picture at a foreign address. The scene must
// refuse before fetching it, and must then not poll for the session either.
TEST_F(LoginScene, APictureOffTheBackendsOwnOriginIsRefusedWithoutARequestOrAPoll) {
  Open();
  RunToButtons();
  for (const std::string& url : ForeignPictures(backend_->Port(), kForeignSession)) {
    SCOPED_TRACE(url);
    Fault(QrCodeReplyFault(url, kForeignSession));
    // The backend lists picture requests under this literal path, with the placeholder in place of
    // the session, so one count covers all sessions.
    const size_t pictures = Requests("/qr/<session>");
    const size_t polls = Requests("/qev/v1/get_wxpublic_code_result");
    // The log keeps the refusals of earlier addresses. Searching only from this index on makes
    // each address prove its own refusal.
    const size_t logged = h.log().Entries().size();
    Scene()->login->on_click.Invoke(*Scene()->login);
    GameObject* indicator = Scene()->message->gameObject().GetChild(0);
    ASSERT_TRUE(WaitFor([&] { return !indicator->ActiveSelf() && !Scene()->message->GetText().empty(); })) << AllLog();
    EXPECT_NE(Scene()->message->GetText().find("二维码获取失败"), std::string::npos);
    bool refused = false;
    for (size_t i = logged; i < h.log().Entries().size(); ++i)
      refused |= h.log().Entries()[i].text.find("not on the backend's own https origin") != std::string::npos;
    EXPECT_TRUE(refused) << AllLog();
    h.RunFrames(kFps * 5);
    WaitFor([] { return false; }, 0.3);
    EXPECT_EQ(Requests("/qr/<session>"), pictures) << "no request for the picture";
    EXPECT_EQ(Requests("/qev/v1/get_wxpublic_code_result"), polls) << "no poll for a code never shown";
    EXPECT_EQ(Scene()->wxpublicqrcode->texture, nullptr);
    RootScene::MenuManager::back();
  }
}

// The delay runs in wall time and the opening in engine time, which passes as fast as frames are
// run. That is how a 9.5 s opening can end before a 10 s reply.
TEST_F(LoginScene, AReLoginReplyLaterThanTheOpeningHoldsTheRevealUntilItIsHandled) {
  const Login::AccountInfo account = RealAccount();
  Login::SetAccountInfo(account);
  // Far longer than the frames of the opening take to run, so that the opening ends with the reply on its way.
  Fault(R"({"path": "/qev/v1/login", "delay_ms": 10000, "times": 1})");
  Open();
  GameObject* indicator = Scene()->message->gameObject().GetChild(0);
  ASSERT_TRUE(indicator->ActiveSelf()) << "the re-login is under way";
  while (indicator->ActiveSelf() && !Scene()->isanimdone) h.RunFrames(1);
  ASSERT_TRUE(indicator->ActiveSelf()) << "the reply came before the opening ended; nothing was held";
  // Up to 128 more frames, 2 s of engine time, while the reveal needs about 1.5 s. Had it not been
  // held, start would be visible by now.
  for (int frame = 0; frame < kFps * 2 && indicator->ActiveSelf(); ++frame) h.RunFrames(1);
  ASSERT_TRUE(indicator->ActiveSelf()) << "the reply came too early to show the hold";
  EXPECT_FALSE(Shown(Scene()->start)) << "no reveal while the reply is on its way";
  EXPECT_EQ(AllLog().find("openUI"), std::string::npos);

  // Now the wait is for the real reply, so the limit of 30 s leaves ample room beyond the 10 s
  // delay.
  ASSERT_TRUE(WaitFor([&] { return !indicator->ActiveSelf(); }, 30)) << AllLog();
  EXPECT_NE(Login::accountInfo().token, account.token) << "the reply was handled first";
  // The reveal begins only after the reply was handled, so its 98 frames are counted from here.
  h.RunFrames(kFps * 3 / 2 + 2);
  EXPECT_TRUE(Shown(Scene()->start));
  EXPECT_NE(AllLog().find("openUI"), std::string::npos);
}

TEST_F(LoginScene, TheMessageLineUnescapesTheBackendsTextAndShowsAMalformedOneAsItCame) {
  Open();
  struct Row {
    const char* text;
    const char* shown;
  };
  const Row rows[] = {{R"(\u7f51\u7edc\u9519\u8bef)", "网络错误"}, {R"(bad \u12)", R"(bad \u12)"}};
  for (const Row& row : rows) {
    Scene()->SetMessage(row.text, false);
    EXPECT_EQ(Scene()->message->GetText(), row.shown) << row.text;
    EXPECT_FALSE(Scene()->message->gameObject().GetChild(0)->ActiveSelf());
  }
  // With true the line goes into its busy state: the given text is dropped, the line is emptied
  // and the indicator comes on.
  Scene()->SetMessage("ignored", true);
  EXPECT_EQ(Scene()->message->GetText(), "");
  EXPECT_TRUE(Scene()->message->gameObject().GetChild(0)->ActiveSelf());
}

TEST_F(LoginScene, ClosingTheQrPageEndsThePolling) {
  Open();
  RunToButtons();
  Scene()->login->on_click.Invoke(*Scene()->login);
  ASSERT_TRUE(WaitFor([&] { return Scene()->wxpublicqrcode->texture != nullptr; }));
  // 130 frames are just over 2 s, enough for the loop to reach its first poll, so the page is
  // closed while polling is really going on.
  h.RunFrames(kFps * 2 + 2);
  WaitFor([] { return false; }, 0.3);
  Pages()->NavigateBack();
  WaitFor([] { return false; }, 1.0);  // a poll sent before the close reaches the backend
  // Taken after the wait, so a poll sent before the close is already in the baseline. The next 6 s
  // would hold three more if the loop went on.
  const size_t polls = Requests("/qev/v1/get_wxpublic_code_result");
  h.RunFrames(kFps * 6);
  WaitFor([] { return false; }, 0.3);
  EXPECT_EQ(Requests("/qev/v1/get_wxpublic_code_result"), polls);
}

TEST_F(LoginScene, BackClosesTheTopPageAndOnTheFirstPageAsksBeforeQuitting) {
  Open();
  RunToButtons();
  // back is a callable that can be empty, so it is checked before the first call.
  ASSERT_TRUE(RootScene::MenuManager::back);
  // The first back opens the quit page instead of quitting, and the second closes that page like
  // any other.
  RootScene::MenuManager::back();
  EXPECT_EQ(TopPage(), Login::kQuitPage);
  RootScene::MenuManager::back();
  EXPECT_EQ(TopPage(), Login::kStartPage);
  Scene()->login->on_click.Invoke(*Scene()->login);
  EXPECT_EQ(TopPage(), Login::kQrPage);
  RootScene::MenuManager::back();
  EXPECT_EQ(TopPage(), Login::kStartPage);
}

TEST_F(LoginScene, LogoutForgetsTheRecordThePartListAndTheQuizCountsAndReloadsTheScene) {
  Open();
  // Set after Open, so the made-up tokens are not used for a re-login at the start.
  Login::SetAccountInfo(Login::AccountInfo{"42", "t", "s"});
  // The counts start at 3 for M1 to M21, so a unit the logout misses stays visible as 3 in the
  // check below.
  for (int unit = 1; unit <= 21; ++unit) Store().SetInt("M" + std::to_string(unit) + "_True", 3);
  Navigator::linkedList.push_back(Navigator::Part{"PY01_Game1", "M1"});
  Navigator::indexLinkedNode.part = Navigator::Part{"PY01_Game1", "M1"};
  // Kept only to tell the reloaded component from this one; after the reload the pointer is
  // compared and no longer followed.
  Login* before = Scene();
  before->ClearAccountInfo();
  EXPECT_EQ(Login::accountInfo(), Login::AccountInfo{});
  EXPECT_TRUE(Navigator::linkedList.empty());
  EXPECT_FALSE(Navigator::indexLinkedNode.part.has_value());
  // The default of -1 separates a count that was written as 0 from a key that was removed.
  for (int unit = 1; unit <= 21; ++unit) EXPECT_EQ(Store().GetInt("M" + std::to_string(unit) + "_True", -1), 0) << unit;
  ASSERT_TRUE(h.RunUntil([&] { return Scene() && Scene() != before; }, 60));
  EXPECT_EQ(h.engine().ActiveScene().Name(), "Login");
}

}  // namespace
}  // namespace shell_test
