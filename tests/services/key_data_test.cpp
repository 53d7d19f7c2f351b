/*
 * Drives CacheHelper's keyed save and load calls and watches the three places a value can live:
 * s_key_data_cache in memory, the device copy in the settings store, and the local backend. A
 * typical test saves a value, empties some of those places, marks the request log, loads again and
 * then tells from the text and the request count which place answered. Logged out, the device copy
 * serves alone; logged in, the backend takes part and the other two mirror it. Later tests cover
 * merging of lists and of unsent values, and what an account change or logout must leave behind.
 */
#include "platform/core/clock.h"
#include "platform/settings/settings.h"
#include "services/cache_helper.h"
#include "tests/services/services_fixture.h"

namespace services_test {
namespace {

platform::Settings& Store() { return platform::Settings::Default(); }
std::string DeviceCopy(const std::string& key) { return Store().GetString(std::string("key_data:") + key, "<none>"); }

class KeyDataTest : public ServicesTest {
 protected:
  // Force 2 makes a logged-in load ask the backend even when the key is cached. A failed load
  // returns "<failed>", which differs from the empty text that an absent value gives.
  std::string Load(const std::string& key, int force = 2) {
    const auto outcome = Await(CacheHelper::LoadData(key, force));
    EXPECT_FALSE(outcome.error) << outcome.ErrorText();
    return outcome.value.value_or("<failed>");
  }
  void Save(const std::string& key, const std::string& value) {
    const auto outcome = Await(CacheHelper::SaveData(key, value));
    // An empty optional compares unequal to 0, so a save that failed without a value is reported
    // here too.
    EXPECT_EQ(outcome.value, 0) << outcome.ErrorText();
  }
  // Logs in to an existing account through a confirmed QR login.
  void LogInAs(int32_t account) {
    auto login = Start(CacheHelper::Login({}));
    // The login has to register its QR session with the backend before there is anything to
    // confirm.
    ASSERT_TRUE(Pump([&] { return !nlohmann::json::parse(backend_->WaitingQrSessions()).empty(); }, 400));
    const auto session = nlohmann::json::parse(backend_->WaitingQrSessions()).back().get<std::string>();
    // The account id rides behind the session text, for example "<session>&account_id=12", and so
    // picks the existing account.
    backend_->ConfirmQrLogin(session + "&account_id=" + std::to_string(account));
    ASSERT_TRUE(Pump([login] { return login->ended; }));
    // ASSERT macros return from this helper alone; the calling test runs on after a failed login.
    ASSERT_FALSE(login->error) << login->ErrorText();
    Settle();
  }
};

TEST_F(KeyDataTest, LoggedOutTheDeviceCopyAloneServesWithoutRequests) {
  MarkRequests();
  Save("cards", R"(["ni"])");
  EXPECT_EQ(DeviceCopy("cards"), R"(["ni"])");
  EXPECT_EQ(Load("cards", 2), R"(["ni"])");
  EXPECT_EQ(Load("never", 1), "");
  EXPECT_EQ(RequestCount("/qev/v1/get_key_data") + RequestCount("/qev/v1/set_key_data"), 0u);
  // A logged-out save fills the device copy but leaves the memory cache empty.
  EXPECT_TRUE(CacheHelper::s_key_data_cache.empty());
}

TEST_F(KeyDataTest, LoggedInValuesRoundTripThroughTheBackendAndTheDeviceMirror) {
  LogInNewAccount();
  MarkRequests();
  Save("stars", R"({"0":3})");
  EXPECT_EQ(DeviceCopy("stars"), R"({"0":3})");
  EXPECT_EQ(RequestCount("/qev/v1/set_key_data"), 1u);
  // Answered from the cache at once after a save.
  auto cached = Start(CacheHelper::LoadData("stars", 1));
  // Checked without pumping first, so the value must have arrived during Start itself.
  EXPECT_TRUE(cached->ended);
  EXPECT_EQ(cached->value, R"({"0":3})");
  CacheHelper::s_key_data_cache.clear();
  // With the cache and the device copy both gone, just the backend can supply the value; the load
  // then writes the device copy back.
  Store().DeleteKey("key_data:stars");
  EXPECT_EQ(Load("stars", 1), R"({"0":3})");
  EXPECT_EQ(DeviceCopy("stars"), R"({"0":3})");
  EXPECT_EQ(RequestCount("/qev/v1/get_key_data"), 1u);
}

TEST_F(KeyDataTest, SuccessStatusesOfTheLoadAndTheirHandling) {
  LogInNewAccount();
  Store().SetString("key_data:stars", "device value");
  struct Row {
    const char* name;
    const char* fault;  // for get_key_data, or none
    std::string expected;
    bool cached;
  };
  // A 204 falls back to the device copy and caches nothing, while the body of a 200 or 202 is
  // taken as the value and cached.
  const Row rows[] = {
      {"204: never stored", nullptr, "device value", false},
      {"200", R"({"path": "/qev/v1/get_key_data", "status": 200, "times": 1})", "injected fault", true},
      {"202", R"({"path": "/qev/v1/get_key_data", "status": 202, "times": 1})", "injected fault", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CacheHelper::s_key_data_cache.clear();
    // Set again for each row: an "injected fault" left by the 200 row would give the 202 row its
    // expected text even through the device fallback.
    Store().SetString("key_data:stars", "device value");
    if (row.fault) Fault(row.fault);
    EXPECT_EQ(Load("stars", 2), row.expected);
    EXPECT_EQ(CacheHelper::s_key_data_cache.count("stars"), row.cached ? 1u : 0u);
  }
  // With nothing cached, the next load with force 1 asks the backend again.
  CacheHelper::s_key_data_cache.clear();
  MarkRequests();
  Load("stars", 1);
  EXPECT_EQ(RequestCount("/qev/v1/get_key_data"), 1u);
}

// The accepted statuses differ by operation: 202 is a success for a load but a refusal for a save.
// The error text is the operation's tag.
TEST_F(KeyDataTest, RefusedStatusesFailWithTheirTagsAndChangeNothing) {
  LogInNewAccount();
  // Puts the old value in the device copy and in the cache, so that both can be shown to survive
  // the refusals.
  Save("cards", R"(["old"])");
  Fault(R"({"path": "/qev/v1/get_key_data", "status": 201, "times": 1})");
  EXPECT_EQ(Await(CacheHelper::LoadData("cards", 2)).ErrorText(), "LoadData");
  Fault(R"({"path": "/qev/v1/set_key_data", "status": 202, "times": 1})");
  EXPECT_EQ(Await(CacheHelper::SaveData("cards", R"(["new"])")).ErrorText(), "SaveData");
  EXPECT_EQ(DeviceCopy("cards"), R"(["old"])");
  EXPECT_EQ(CacheHelper::s_key_data_cache["cards"].data, R"(["old"])");
}

TEST_F(KeyDataTest, TheCacheAnswersAtOnceAndRefreshesInTheBackgroundWhenStale) {
  LogInNewAccount();
  Save("stars", R"({"0":1})");
  // An age of 100 is still fresh and sends nothing; 700 is stale, so the old value is returned at
  // once and one request follows.
  for (const auto& [age, requests] : std::vector<std::pair<double, size_t>>{{100.0, 0}, {700.0, 1}}) {
    SCOPED_TRACE(age);
    // Saving again renews the entry. Without it the second age would be added to the first.
    Save("stars", R"({"0":1})");
    platform::AudioClock::Advance(age);
    MarkRequests();
    auto outcome = Start(CacheHelper::LoadData("stars", 1));
    EXPECT_TRUE(outcome->ended);
    EXPECT_EQ(outcome->value, R"({"0":1})");
    // The refresh runs behind the finished load, so it needs time to reach the backend before
    // requests are counted.
    Settle();
    EXPECT_EQ(RequestCount("/qev/v1/get_key_data"), requests);
  }
  // Force 0 with nothing cached: empty text at once, whatever the device copy holds, and one refresh.
  CacheHelper::s_key_data_cache.clear();
  MarkRequests();
  auto nothing = Start(CacheHelper::LoadData("stars", 0));
  EXPECT_TRUE(nothing->ended);
  EXPECT_EQ(nothing->value, "");
  Settle();
  EXPECT_EQ(RequestCount("/qev/v1/get_key_data"), 1u);
  EXPECT_EQ(CacheHelper::s_key_data_cache["stars"].data, R"({"0":1})");
}

TEST_F(KeyDataTest, TaskFormsCallTheirCallbacksAndFailAfterCbFail) {
  Save("current_index", "4");
  int successes = 0, failures = 0;
  // The comparison adds 1 for the right text and 0 for a wrong one, so the later total checks the
  // value as well as the call.
  auto load = CacheHelper::LoadData(
      "current_index", [&](const std::string& v) { successes += v == "4"; }, [&](std::exception_ptr) { ++failures; });
  ASSERT_TRUE(Pump([&] { return load.IsDone(); }));
  EXPECT_EQ(load.GetResult(), "4");
  auto save = CacheHelper::SaveData(
      "current_index", "5", [&] { ++successes; }, [&](std::exception_ptr) { ++failures; });
  ASSERT_TRUE(Pump([&] { return save.IsDone(); }));
  save.GetResult();
  EXPECT_EQ(successes, 2);

  LogInNewAccount();
  // Follows the login because the login still needs the real backend. From here on requests go to
  // a port where no server answers.
  PointAt(1);
  auto unreachable = CacheHelper::LoadData(
      "never_cached", [&](const std::string&) { ++successes; }, [&](std::exception_ptr) { ++failures; });
  ASSERT_TRUE(Pump([&] { return unreachable.IsDone(); }));
  // The failure reaches the callback and is also kept in the task, whose GetResult throws it
  // below.
  EXPECT_EQ(failures, 1);
  EXPECT_THROW(unreachable.GetResult(), platform::net::NetError);
}

TEST_F(KeyDataTest, ListAddMergesUniqueValuesInOrderAndKeepsBothOfTwoQuickCalls) {
  for (const bool logged_in : {false, true}) {
    SCOPED_TRACE(logged_in);
    if (logged_in) LogInNewAccount();
    // Gives both passes the same start, whatever the logged-out pass left behind.
    Save("cards", R"(["c","a"])");
    int done = 0;
    auto fail = [](std::exception_ptr) { ADD_FAILURE() << "no failure expected"; };
    // The added values come first, each once, then the stored ones not yet present: a, b, a onto
    // ["c","a"] gives ["a","b","c"].
    CacheHelper::SaveDataByListAdd(
        "cards", {"a", "b", "a"}, [&] { ++done; }, fail);
    ASSERT_TRUE(Pump([&] { return done == 1; }));
    EXPECT_EQ(DeviceCopy("cards"), R"(["a","b","c"])");
    // Two calls at once: the second starts from what the first saved.
    Save("cards", "");
    CacheHelper::SaveDataByListAdd(
        "cards", {"x"}, [&] { ++done; }, fail);
    CacheHelper::SaveDataByListAdd(
        "cards", {"y"}, [&] { ++done; }, fail);
    ASSERT_TRUE(Pump([&] { return done == 3; }));
    // The first call leaves ["x"] and the second puts y before it. Had the second read the list
    // before the first saved, x would be lost and the result would be ["y"].
    EXPECT_EQ(DeviceCopy("cards"), R"(["y","x"])");
    if (logged_in) {
      EXPECT_EQ(Load("cards", 2), R"(["y","x"])");
    }
  }
}

TEST_F(KeyDataTest, AFailedListAddCallsCbFailAndReportsTheErrorWithoutEndingTheProcess) {
  LogInNewAccount();
  // The list add loads before it saves, so a refused load ends it with no device copy written.
  Fault(R"({"path": "/qev/v1/get_key_data", "status": 500, "times": 1})");
  int failures = 0;
  CacheHelper::SaveDataByListAdd(
      "cards", {"a"}, [] { ADD_FAILURE(); }, [&](std::exception_ptr) { ++failures; });
  ASSERT_TRUE(Pump([&] { return failures == 1; }));
  // Gives the error report some frames to reach the log.
  Engine().RunFrames(2);
  EXPECT_TRUE(LogSink().Contains("exception: LoadData"));
  EXPECT_EQ(DeviceCopy("cards"), "<none>");
}

TEST_F(KeyDataTest, AnotherAccountsDataNeverShowsAfterTheAccountChanges) {
  for (const bool cleared : {false, true}) {
    SCOPED_TRACE(cleared);
    LogInNewAccount();
    if (cleared) CacheHelper::ClearCache(true);  // keeps only the credential; later copies still name their owner
    Save("stars", R"({"0":3})");
    // Fills the current account info, so that its absence after the next login means something.
    ASSERT_TRUE(Await(CacheHelper::GetAccountInfo(2)).value);
    LogInNewAccount();  // a different, new account
    EXPECT_EQ(DeviceCopy("stars"), "<none>");
    EXPECT_TRUE(CacheHelper::s_key_data_cache.empty());
    EXPECT_FALSE(CacheHelper::CurrentAccountInfo());
    EXPECT_EQ(Load("stars", 1), "");
  }
}

TEST_F(KeyDataTest, RepliesOfRequestsStartedBeforeALogoutAreDropped) {
  LogInNewAccount();
  Save("stars", R"({"0":3})");
  CacheHelper::s_key_data_cache.clear();
  // Earlier calls log replies too; clearing makes the lines found below belong to the three
  // requests that follow.
  LogSink().Clear();
  auto load = Start(CacheHelper::LoadData("stars", 2));
  auto save = Start(CacheHelper::SaveData("diamonds", R"(["a"])"));
  auto info = Start(CacheHelper::GetAccountInfo(2));
  // Nothing is pumped between the three starts and this call, so their replies arrive after the
  // session has changed.
  CacheHelper::Logout();
  ASSERT_TRUE(Pump([&] { return load->ended && save->ended && info->ended; }));
  EXPECT_EQ(load->ErrorText(), "session changed");
  EXPECT_EQ(save->ErrorText(), "session changed");
  EXPECT_EQ(info->ErrorText(), "session changed");
  // Dropped or not, every reply is logged first.
  for (const char* line : {"LoadData: 200", "SaveData: 200", "GetAccountInfo: 200"})
    EXPECT_TRUE(LogSink().Contains(line)) << line;
  EXPECT_EQ(DeviceCopy("diamonds"), "<none>");
  EXPECT_EQ(DeviceCopy("stars"), "<none>");
  EXPECT_TRUE(CacheHelper::s_key_data_cache.empty());
  EXPECT_FALSE(CacheHelper::CurrentAccountInfo());
}

TEST_F(KeyDataTest, ValuesSavedLoggedOutAreMergedIntoTheBackendsAtTheNextLogin) {
  // The id is kept so that the second login returns to this account and meets the values it
  // stored.
  const int32_t account = LogInNewAccount();
  Save("stars", R"({"0":1,"1":3})");
  Save("diamonds", R"(["a","b"])");
  CacheHelper::Logout();
  Save("stars", R"({"0":2,"2":1})");
  Save("diamonds", R"(["c","a"])");
  Save("current_index", "7");
  LogInAs(account);
  EXPECT_TRUE(Store().KeysWithPrefix(CacheHelper::kUnsentPrefix).empty());
  CacheHelper::s_key_data_cache.clear();
  // The larger number wins for each key: "0" is 2 against 1, while "1" and "2" each exist on one
  // side and are kept.
  EXPECT_EQ(Load("stars", 2), R"({"0":2,"1":3,"2":1})");
  EXPECT_EQ(Load("diamonds", 2), R"(["a","b","c"])");
  EXPECT_EQ(Load("current_index", 2), "7");
}

TEST_F(KeyDataTest, MergeTableForUnsentValues) {
  struct Row {
    const char* local;
    const char* remote;
    const char* merged;
  };
  // Objects merge by the larger number per key, so a remote 3 beats a local 1, and arrays become a
  // union. In the last three rows, with plain values, unparsable text or different kinds, the
  // result is the local text.
  const Row rows[] = {
      {R"({"0":2,"2":1})", R"({"0":1,"1":3})", R"({"0":2,"1":3,"2":1})"},
      {R"({"0":1})", R"({"0":3})", R"({"0":3})"},
      {R"(["c","a"])", R"(["a","b"])", R"(["a","b","c"])"},
      {"7", "3", "7"},
      {"not json", R"(["a"])", "not json"},
      {R"(["a"])", R"({"0":1})", R"(["a"])"},
  };
  for (const auto& row : rows) EXPECT_EQ(CacheHelper::MergeValues(row.local, row.remote), row.merged) << row.local;
}

}  // namespace
}  // namespace services_test
