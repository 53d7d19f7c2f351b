/*
 * Runs login, re-login, credential storage, account information, the version check, cache clearing
 * and reply logging against a local backend. A test either starts a call and pumps the engine
 * itself until the outcome has ended, or awaits the outcome in one step. It then compares log
 * lines, the requests counted since MarkRequests, and the static state of CacheHelper with the two
 * stores behind it: the account id lives in the settings, the token in the protected store. Delays
 * are measured in engine time, so they can be compared exactly.
 */
#include "services/cache_helper.h"

#include <fmt/format.h>

#include "platform/core/clock.h"
#include "platform/settings/secure_store.h"
#include "platform/settings/settings.h"
#include "tests/services/services_fixture.h"

namespace services_test {
namespace {

using platform::LogLevel;

class CacheHelperTest : public ServicesTest {
 protected:
  // Matches anywhere in a line, so a short fragment can count more than meant: "Login Done" is
  // also found in "ReLogin Done".
  size_t LinesWith(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& entry : engine_->log().Entries())
      if (entry.text.find(fragment) != std::string::npos) ++n;
    return n;
  }
  // Engine times at which the count of log lines holding `fragment` grew, while pumping until done.
  std::vector<double> TimesOf(const std::string& fragment, const std::function<bool()>& done,
                              const std::function<void(size_t)>& on_line = {}) {
    std::vector<double> times;
    Pump([&] {
      // A loop and not a single test, because several lines may appear between two checks; each
      // gets its own entry, which keeps times.size() equal to the number of lines seen. Counting
      // starts at the beginning of the log, so matching lines written before the call are stamped
      // at once. on_line gets the count including the new line, starting at 1.
      while (LinesWith(fragment) > times.size()) {
        times.push_back(Now());
        if (on_line) on_line(times.size());
      }
      return done();
    });
    return times;
  }
  // Takes the last session in the backend's list, or "" when no login is waiting for confirmation.
  static std::string WaitingSession() {
    const auto sessions = nlohmann::json::parse(backend_->WaitingQrSessions());
    return sessions.empty() ? "" : sessions.back().get<std::string>();
  }
};

TEST_F(CacheHelperTest, QrLoginPollsEverySecondUntilConfirmedAndStoresTheCredential) {
  MarkRequests();
  std::shared_ptr<platform::Texture> picture;
  bool picture_on_main = false;
  auto login = Start(CacheHelper::Login([&](std::shared_ptr<platform::Texture> texture) {
    picture = texture;
    picture_on_main = platform::MainThread::IsCurrent();
  }));
  const auto times = TimesOf(
      "Login/2: ", [&] { return login->ended; },
      [&](size_t count) {
        // Confirming on the second reply fixes the whole sequence: two polls answer 202, the third
        // answers 200, and the three replies lie two gaps of one second apart.
        if (count == 2) backend_->ConfirmQrLogin(WaitingSession());
      });
  ASSERT_FALSE(login->error) << login->ErrorText();
  EXPECT_EQ(login->value, 0);
  ASSERT_TRUE(picture);
  EXPECT_GT(picture->Width(), 0);
  EXPECT_TRUE(picture_on_main);
  EXPECT_EQ(RequestCount("/qev/v1/get_wxpublic_code_result"), 3u);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_DOUBLE_EQ(times[1] - times[0], 1.0);
  EXPECT_DOUBLE_EQ(times[2] - times[1], 1.0);
  EXPECT_EQ(LinesWith("Login/2: 202"), 2u);
  EXPECT_EQ(LinesWith("Login/2: 200"), 1u);
  EXPECT_EQ(LinesWith("Login Done"), 1u);
  for (const auto& line : LogSink().Lines(LogLevel::Info))
    if (line.rfind("Login/1:", 0) == 0 || line.rfind("Login/2:", 0) == 0) {
      // A logged body follows the status after a comma, as in "LoadData: 200, hello", so a line
      // without a comma holds the status alone.
      EXPECT_EQ(line.find(','), std::string::npos) << line;  // no body
    }
  const auto credential = CacheHelper::GetCredential();
  EXPECT_GT(credential.account_id, 0);
  // The credential is split between the stores: the account id must be in the settings and the
  // token in the protected store, both equal to what GetCredential returns from memory.
  EXPECT_EQ(platform::Settings::Default().GetInt(CacheHelper::kCredentialAccountKey, -1), credential.account_id);
  EXPECT_EQ(platform::SecureStore::Default().GetString(CacheHelper::kCredentialTokenKey), credential.token);
  EXPECT_FALSE(platform::Settings::Default().HasKey(CacheHelper::kCredentialTokenKey));  // only in the protected store
  EXPECT_TRUE(CacheHelper::s_session_token.has_value());
}

TEST_F(CacheHelperTest, QrLoginPollFailuresRetryThreeSecondsLaterAndTheThirdEndsTheLogin) {
  struct Row {
    const char* name;
    const char* faults;
    std::vector<double> gaps;  // between the failing replies
  };
  // A failed poll is repeated after 3 seconds and a 202 after 1 second. In the second row each 202
  // sits between two failures, so the gap is 3 + 1 = 4 seconds. The login still ends at the third
  // 500, which shows that a 202 in between doesn't set the failure count back to zero.
  const Row rows[] = {
      {"three failures", R"({"path": "/qev/v1/get_wxpublic_code_result", "status": 500, "times": 3})", {3.0, 3.0}},
      {"failures between waits",
       R"({"path": "/qev/v1/get_wxpublic_code_result", "status": 500, "times": 1},
          {"path": "/qev/v1/get_wxpublic_code_result", "status": 202, "times": 1},
          {"path": "/qev/v1/get_wxpublic_code_result", "status": 500, "times": 1},
          {"path": "/qev/v1/get_wxpublic_code_result", "status": 202, "times": 1},
          {"path": "/qev/v1/get_wxpublic_code_result", "status": 500, "times": 1})",
       {4.0, 4.0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // TimesOf counts from the start of the log, so the failures of the row before would otherwise
    // be stamped as this row's.
    LogSink().Clear();
    Fault(row.faults);
    auto login = Start(CacheHelper::Login({}));
    const auto times = TimesOf("Login/2: 500", [&] { return login->ended; });
    ASSERT_TRUE(login->error);
    EXPECT_EQ(login->ErrorText(), "Login/2");
    ASSERT_EQ(times.size(), 3u);
    EXPECT_DOUBLE_EQ(times[1] - times[0], row.gaps[0]);
    EXPECT_DOUBLE_EQ(times[2] - times[1], row.gaps[1]);
    EXPECT_FALSE(CacheHelper::s_session_token.has_value());
  }
}

TEST_F(CacheHelperTest, QrLoginFailsWithLogin1WhenTheCodeOrItsPictureIsRefused) {
  // Both requests come before the polling starts and share one tag. The fault strikes once only,
  // so a single refusal is enough to end the login here, unlike a failed poll.
  for (const char* path : {"/qev/v1/get_wxpublic_code", "/qev/v1/proxy"}) {
    SCOPED_TRACE(path);
    // The doubled braces are fmt's escape for the literal braces of the JSON text; only the inner
    // {} is filled with the path.
    Fault(fmt::format(R"({{"path": "{}", "status": 500, "times": 1}})", path));
    const auto outcome = Await(CacheHelper::Login({}));
    EXPECT_EQ(outcome.ErrorText(), "Login/1");
  }
}

TEST_F(CacheHelperTest, ReLoginWithNothingStoredFailsAtOnceWithoutARequest) {
  MarkRequests();
  const auto outcome = Await(CacheHelper::ReLogin());
  EXPECT_EQ(outcome.ErrorText(), "no credential");
  EXPECT_EQ(RequestCount("/qev/v1/login"), 0u);
}

TEST_F(CacheHelperTest, ReLoginAgainstAnUnreachableServerTriesThreeTimesThreeSecondsApart) {
  // Both halves of the credential are written straight to the stores, so ReLogin has something to
  // send without a login before it.
  platform::Settings::Default().SetInt(CacheHelper::kCredentialAccountKey, 7);
  platform::SecureStore::Default().SetString(CacheHelper::kCredentialTokenKey, "stored-token-7");
  PointAt(1);
  auto relogin = Start(CacheHelper::ReLogin());
  // Each failed attempt logs two warnings (the request layer and the stream).
  std::vector<double> times;
  Pump([&] {
    // With two warnings for each attempt, the thresholds are 2, 4 and 6 lines, and each one
    // reached stamps the end of one attempt.
    if (LogSink().Lines(LogLevel::Warning).size() >= 2 * (times.size() + 1)) times.push_back(Now());
    return relogin->ended;
  });
  ASSERT_TRUE(relogin->error);
  // This failure is recognised by its exception type, where a refusal by the server is recognised
  // by its tag.
  EXPECT_THROW(std::rethrow_exception(relogin->error), platform::net::NetError);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_DOUBLE_EQ(times[1] - times[0], 3.0);
  EXPECT_DOUBLE_EQ(times[2] - times[1], 3.0);
  EXPECT_FALSE(CacheHelper::s_session_token.has_value());
}

TEST_F(CacheHelperTest, ReLoginWithAnAccountIdOfZeroIsRefusedThreeTimesAndStaysLoggedOut) {
  // An id of zero still counts as a stored credential: ReLogin sends it instead of failing at once
  // with "no credential", and the three refusals use up its attempts.
  platform::Settings::Default().SetInt(CacheHelper::kCredentialAccountKey, 0);
  platform::SecureStore::Default().SetString(CacheHelper::kCredentialTokenKey, "whatever");
  MarkRequests();
  const auto outcome = Await(CacheHelper::ReLogin());
  EXPECT_EQ(outcome.ErrorText(), "ReLogin");
  EXPECT_EQ(RequestCount("/qev/v1/login"), 3u);
  EXPECT_FALSE(CacheHelper::s_session_token.has_value());
}

TEST_F(CacheHelperTest, ReLoginTradesTheStoredTokenForAFreshOne) {
  const int32_t account = LogInNewAccount();
  const std::string first_token = CacheHelper::GetCredential().token;
  // This empties the memory but leaves both stores as they are, so the ReLogin below has to read
  // the credential back from them.
  CacheHelper::ResetForTests();  // a new run: the login token lived in memory only
  EXPECT_FALSE(CacheHelper::s_session_token.has_value());
  const auto outcome = Await(CacheHelper::ReLogin());
  ASSERT_FALSE(outcome.error) << outcome.ErrorText();
  EXPECT_EQ(outcome.value, 0);
  EXPECT_EQ(CacheHelper::GetCredential().account_id, account);
  EXPECT_NE(CacheHelper::GetCredential().token, first_token);
  // The fresh token must reach the protected store as well as the memory, because a new run starts
  // from the stored one.
  EXPECT_EQ(platform::SecureStore::Default().GetString(CacheHelper::kCredentialTokenKey),
            CacheHelper::GetCredential().token);
  EXPECT_TRUE(CacheHelper::s_session_token.has_value());
  EXPECT_EQ(LinesWith("ReLogin Done"), 1u);
  EXPECT_EQ(LinesWith("ReLogin: 200"), 1u);
}

TEST_F(CacheHelperTest, SavingACredentialWithAnAccountIdOfZeroDeletesItAndLogsOut) {
  LogInNewAccount();
  // An account id of zero turns saving into deleting: the token and session given here are
  // dropped, and the stored credential goes with them. GetCredential then reports the missing
  // account as -1.
  CacheHelper::SaveCredential(0, "t", "s");
  EXPECT_FALSE(CacheHelper::s_session_token.has_value());
  EXPECT_FALSE(platform::Settings::Default().HasKey(CacheHelper::kCredentialAccountKey));
  EXPECT_FALSE(platform::SecureStore::Default().HasKey(CacheHelper::kCredentialTokenKey));
  EXPECT_EQ(CacheHelper::GetCredential().account_id, -1);
}

TEST_F(CacheHelperTest, AccountInformationFollowsItsCacheRule) {
  struct Row {
    const char* name;
    bool logged_in;
    int force_update;
    std::optional<double> cached_age;  // none: nothing cached
    bool at_once;                      // answered without waiting for the network
    bool value;                        // a record is delivered
    size_t requests;                   // get_account_info requests caused
  };
  // Force 2 waits for the server even when a fresh record is cached. Force 1 waits only when
  // nothing is cached, and force 0 doesn't wait at all, so with an empty cache it delivers no
  // record but still starts a request. An age of 100 seconds counts as fresh and 700 as stale; a
  // stale record is delivered at once while one request renews it. Logged out, even force 2 sends
  // nothing.
  const Row rows[] = {
      {"logged out", false, 2, std::nullopt, true, false, 0},
      {"force 2", true, 2, 100.0, false, true, 1},
      {"force 1, nothing cached", true, 1, std::nullopt, false, true, 1},
      {"force 1, fresh", true, 1, 100.0, true, true, 0},
      {"force 1, stale", true, 1, 700.0, true, true, 1},
      {"force 0, nothing cached", true, 0, std::nullopt, true, false, 1},
      {"force 0, fresh", true, 0, 100.0, true, true, 0},
      {"force 0, stale", true, 0, 700.0, true, true, 1},
  };
  const int32_t account = LogInNewAccount();
  const std::string session = *CacheHelper::s_session_token;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CacheHelper::ResetForTests();
    // The reset dropped the session, so it is put back from the copy taken above; this logs in
    // again without a login request for each row.
    if (row.logged_in) CacheHelper::SaveCredential(account, CacheHelper::GetCredential().token, session);
    if (row.cached_age) {
      // A forced fetch fills the cache and the clock is then moved on to age the record. Both come
      // before MarkRequests, so this fetch isn't counted among the row's requests.
      ASSERT_TRUE(Await(CacheHelper::GetAccountInfo(2)).value);
      platform::AudioClock::Advance(*row.cached_age);
    }
    MarkRequests();
    auto outcome = Start(CacheHelper::GetAccountInfo(row.force_update));
    // Read before any pumping, so an outcome that has already ended was answered without waiting
    // for the network.
    EXPECT_EQ(outcome->ended, row.at_once);
    Pump([&] { return outcome->ended; });
    // A request that renews a stale record may still be under way after the answer was delivered;
    // settling first lets it be counted below.
    Settle();
    ASSERT_FALSE(outcome->error) << outcome->ErrorText();
    // There are two layers of optional: the outer one says that the call delivered a result, the
    // inner one whether that result holds a record.
    ASSERT_TRUE(outcome->value.has_value());
    EXPECT_EQ(outcome->value->has_value(), row.value);
    if (*outcome->value) {
      EXPECT_EQ((*outcome->value)->account_id, account);
    }
    EXPECT_EQ(RequestCount("/qev/v1/get_account_info"), row.requests);
  }
}

TEST_F(CacheHelperTest, AccountInformationRefusedFailsWithItsTag) {
  LogInNewAccount();
  Fault(R"({"path": "/qev/v1/get_account_info", "status": 401, "times": 1})");
  EXPECT_EQ(Await(CacheHelper::GetAccountInfo(2)).ErrorText(), "GetAccountInfo");
  EXPECT_FALSE(CacheHelper::CurrentAccountInfo());
}

TEST_F(CacheHelperTest, TheVersionCheckDeliversTheNoticeOnlyWith200) {
  auto notice = Await(CacheHelper::CheckNewVersion());
  ASSERT_TRUE(notice.value) << notice.ErrorText();
  // A 200 with an empty notice is a present, empty string, which callers must keep apart from the
  // absent value that a 204 gives.
  EXPECT_EQ(*notice.value, std::optional<std::string>(""));
  Fault(R"({"path": "/qev/v1/check_new", "status": 204, "times": 1})");
  notice = Await(CacheHelper::CheckNewVersion());
  ASSERT_TRUE(notice.value) << notice.ErrorText();
  EXPECT_FALSE(notice.value->has_value());
}

TEST_F(CacheHelperTest, ClearCacheKeepingTheCredentialStoresItAgainEvenWhenItWasNeverLoaded) {
  const int32_t account = LogInNewAccount();
  const std::string token = CacheHelper::GetCredential().token;
  platform::Settings::Default().SetString("progress_3", "x");
  for (const bool loaded : {true, false}) {
    SCOPED_TRACE(loaded);
    // In the second pass the credential exists only in the stores, so ClearCache has to load it
    // before deleting the settings or there would be nothing to put back.
    if (!loaded) CacheHelper::s_credential.reset();
    CacheHelper::ClearCache(true);
    // The empty prefix matches every key, so this proves that "progress_3" is gone and that the
    // account id is the one setting left.
    EXPECT_EQ(platform::Settings::Default().KeysWithPrefix(""),
              std::vector<std::string>{CacheHelper::kCredentialAccountKey});
    EXPECT_EQ(platform::Settings::Default().GetInt(CacheHelper::kCredentialAccountKey, -1), account);
    EXPECT_EQ(platform::SecureStore::Default().GetString(CacheHelper::kCredentialTokenKey), token);
    EXPECT_TRUE(CacheHelper::s_session_token.has_value());
  }
}

TEST_F(CacheHelperTest, LogoutLeavesNoStoredSettingsNoTokenAndNoAccountRecord) {
  LogInNewAccount();
  ASSERT_TRUE(Await(CacheHelper::GetAccountInfo(2)).value);
  platform::Settings::Default().SetString("tr", "1");
  CacheHelper::Logout();
  EXPECT_TRUE(platform::Settings::Default().KeysWithPrefix("").empty());
  EXPECT_FALSE(platform::SecureStore::Default().HasKey(CacheHelper::kCredentialTokenKey));
  EXPECT_FALSE(CacheHelper::s_session_token.has_value());
  EXPECT_FALSE(CacheHelper::s_credential.has_value());
  EXPECT_FALSE(CacheHelper::CurrentAccountInfo());
  // After a logout this is an answer without a record and not an error, even though force 1 would
  // otherwise wait for the server.
  EXPECT_FALSE(Await(CacheHelper::GetAccountInfo(1)).value->has_value());
}

TEST_F(CacheHelperTest, ReplyLoggingShowsTextBodiesButNeverLoginBodies) {
  NetworkHelper::ResponseData reply{200, "text/plain", std::string("hello")};
  CacheHelper::LogResponseData("LoadData", reply);
  CacheHelper::LogResponseData("ReLogin", reply);
  // These bytes can't occur in UTF-8 text, so the body is logged as a placeholder, the same one
  // that an absent body gets.
  reply.data = std::string("\xff\xfe", 2);
  CacheHelper::LogResponseData("Login/1.5", reply);
  reply.data.reset();
  CacheHelper::LogResponseData("SaveData", reply);
  // The "ReLogin" line ends after the status although its body was readable text. "Login/1.5"
  // isn't cut short in this way: its line still has a body part, here the placeholder.
  EXPECT_EQ(LogSink().Lines(LogLevel::Info),
            (std::vector<std::string>{"LoadData: 200, hello", "ReLogin: 200", "Login/1.5: 200, <not string>",
                                      "SaveData: 200, <not string>"}));
}

}  // namespace
}  // namespace services_test
