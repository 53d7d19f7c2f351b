/*
 * Drives TraceHelper through the services fixture and checks both ends of each trace: the batches
 * the backend stored and the calls the recording host bridge received. A trace is queued as a
 * pending record, forwarded to the host, and uploaded with the other pending records once more
 * than three seconds of engine time have passed since the start or the last upload. Tests
 * therefore move time with PassSeconds and let network work end with Settle, which leaves engine
 * time alone. Tests that read the pending records stay inside the first three seconds or read them
 * before settling, because a stored batch leaves the list. The last test needs no backend and
 * checks the host calls beneath TraceHelper directly.
 */
#include "services/trace_helper.h"

#include <filesystem>

#include <fmt/format.h>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/settings/secure_store.h"
#include "services/communication_app_to_android.h"
#include "tests/services/services_fixture.h"

namespace services_test {
namespace {

using platform::LogLevel;
using platform::host::HostCall;
using Params = TraceHelper::Params;

class TraceHelperTest : public ServicesTest {
 protected:
  // ordered_json keeps the keys in the order they were sent. Plain nlohmann::json sorts them, and
  // the check of a record's key order would then say nothing about the client.
  static nlohmann::ordered_json Uploads() { return nlohmann::ordered_json::parse(backend_->Uploads()); }
  void SetUp() override {
    ServicesTest::SetUp();
    // The backend lives for the whole suite and still holds the batches of earlier tests, so each
    // test remembers how many there were and looks only past that index.
    uploads_before_ = Uploads().size();
  }
  // The batches the backend stored during this test.
  nlohmann::ordered_json NewUploads() const {
    auto all = Uploads();
    nlohmann::ordered_json fresh = nlohmann::ordered_json::array();
    for (size_t i = uploads_before_; i < all.size(); ++i) fresh.push_back(all[i]);
    return fresh;
  }
  // One frame is 1/64 s and the cast drops a partial frame, so callers pass values that fit: 3.125
  // gives exactly 200 frames, just past the three seconds between uploads, and 1.0 gives 64.
  // Network work is not settled here; call Settle for that.
  void PassSeconds(double seconds) { Engine().RunFrames(static_cast<int>(seconds * 64)); }
  std::vector<std::string> Tags() const {
    std::vector<std::string> tags;
    for (const auto& r : TraceHelper::PendingRecords()) tags.push_back(r.tags);
    return tags;
  }
  std::vector<HostCall> CallsNamed(const std::string& method) const {
    std::vector<HostCall> calls;
    for (const auto& c : host_->Calls())
      if (c.method == method) calls.push_back(c);
    return calls;
  }
  // The first argument of the event call is the tag and the second the map as JSON text. At least
  // one event must have been forwarded before, since back() on an empty list is undefined.
  nlohmann::json LastEventMap() const {
    const auto events = CallsNamed("OnEventOneParameterAndJson");
    return nlohmann::json::parse(std::get<std::string>(events.back().arguments[1]));
  }
  size_t uploads_before_ = 0;
};

// The first trace comes at engine time zero and starts nothing, however long the network work is
// given. Time passing does not send it either: the second trace, at 3.125 s, starts the upload and
// takes the first one along, so one batch holds both in the order they were made.
TEST_F(TraceHelperTest, TracesOfTheFirstThreeSecondsWaitForTheFirstTraceAfterThem) {
  TraceHelper::Trace("click_activate");
  Settle();
  EXPECT_FALSE(TraceHelper::IsSending());
  EXPECT_EQ(TraceHelper::PendingRecords().size(), 1u);
  PassSeconds(3.125);
  TraceHelper::Trace("help", Params{{"n", TraceHelper::Integer(1)}});
  // Read before Settle, while the upload is still under way. After Settle the answer has been
  // handled, which clears both the flag and the pending list.
  EXPECT_TRUE(TraceHelper::IsSending());
  Settle();
  EXPECT_FALSE(TraceHelper::IsSending());
  EXPECT_TRUE(TraceHelper::PendingRecords().empty());
  const auto uploads = NewUploads();
  ASSERT_EQ(uploads.size(), 1u);
  const auto& batch = uploads[0];
  EXPECT_EQ(batch["app_info"], "QEV2;1.0.4;ShaFa;QEV");
  EXPECT_EQ(batch["device_id"], TraceHelper::GetDeviceID());
  EXPECT_EQ(batch["device_info"], TraceHelper::GetDeviceInfo());
  ASSERT_EQ(batch["traces"].size(), 2u);
  const auto& record = batch["traces"][1];
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"create_time", "trace_type", "user_type", "user_id", "tags", "msg", "att"}));
  EXPECT_EQ(record["tags"], "help");
  // The parameters travel as JSON text inside a string, not as a nested object. A trace without
  // parameters sends an empty string, as the first record of the batch shows.
  EXPECT_EQ(record["msg"], R"({"n":1})");
  EXPECT_EQ(record["trace_type"], 0);
  EXPECT_EQ(record["user_type"], -1);
  EXPECT_EQ(batch["traces"][0]["msg"], "");
  EXPECT_EQ(record["create_time"].get<std::string>().size(), 20u);
}

TEST_F(TraceHelperTest, ATraceDuringAnUploadWaitsForTheNextOneAndLaterBatchesCarryNoDeviceInfo) {
  PassSeconds(3.125);
  // The delay is real time, not engine time, and holds the first upload open while b is traced.
  // Settle waits for the delayed answer, and only a, the record that was in the batch, leaves the
  // pending list.
  Fault(R"({"path": "/tracer/v1/upload2_h", "delay_ms": 300, "times": 1})");
  TraceHelper::Trace("a");
  TraceHelper::Trace("b");  // in flight: only appended
  Settle();
  EXPECT_EQ(Tags(), std::vector<std::string>{"b"});
  // The spacing has to pass again before c may start an upload. The second batch then holds b and
  // c, and its device_info is empty because the backend accepted it with the first batch.
  PassSeconds(3.125);
  TraceHelper::Trace("c");
  Settle();
  const auto uploads = NewUploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0]["traces"].size(), 1u);
  EXPECT_EQ(uploads[1]["traces"].size(), 2u);
  EXPECT_EQ(uploads[1]["device_info"], "");
  EXPECT_EQ(uploads[1]["traces"][0]["tags"], "b");
}

// A record leaves the pending list only when its batch was accepted. After the injected 500, a
// stays at the front and goes out again before b. The device info also counts as not yet
// delivered, so the next batch carries it once more, unlike after a successful first upload.
TEST_F(TraceHelperTest, ARefusedUploadKeepsTheRecordsForTheNextBatch) {
  PassSeconds(3.125);
  Fault(R"({"path": "/tracer/v1/upload2_h", "status": 500, "times": 1})");
  TraceHelper::Trace("a");
  Settle();
  EXPECT_EQ(Tags(), std::vector<std::string>{"a"});
  EXPECT_TRUE(LogSink().Contains("UploadTraceBundle: 500, injected fault"));
  EXPECT_TRUE(LogSink().Contains("    Trace Error: UploadTraceBundle"));
  PassSeconds(3.125);
  TraceHelper::Trace("b");
  Settle();
  const auto uploads = NewUploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["traces"][0]["tags"], "a");
  EXPECT_EQ(uploads[0]["traces"][1]["tags"], "b");
  EXPECT_NE(uploads[0]["device_info"], "");
}

// Flush ignores the three-second spacing and returns only when the upload has ended. That is why
// the checks after the second Flush need no Settle: the flag is down, the batch is stored and the
// list is empty.
TEST_F(TraceHelperTest, FlushSendsAtOnceAndWaitsForTheUpload) {
  PassSeconds(3.125);
  TraceHelper::Flush();  // nothing pending: nothing sent
  EXPECT_TRUE(NewUploads().empty());
  TraceHelper::Trace("help");
  Settle();
  ASSERT_EQ(NewUploads().size(), 1u);
  TraceHelper::Trace("page_exit", Params{{"exit_info", TraceHelper::Text("yes")}});
  EXPECT_FALSE(TraceHelper::IsSending());  // within 3 s of the last upload
  TraceHelper::Flush();
  EXPECT_FALSE(TraceHelper::IsSending());
  ASSERT_EQ(NewUploads().size(), 2u);
  EXPECT_TRUE(TraceHelper::PendingRecords().empty());
}

TEST_F(TraceHelperTest, PendingRecordsSurviveACrashInTheJournalAndAreCappedOffline) {
  // Port 1 takes the backend out of the client's reach. Engine time has not moved yet either, so a
  // and b only reach the pending list and the journal.
  PointAt(1);
  TraceHelper::Trace("a");
  TraceHelper::Trace("b");
  TraceHelper::ResetForTests();  // the process ended before an upload
  EXPECT_EQ(Tags(), (std::vector<std::string>{"a", "b"}));
  PointAt(backend_->Port());
  PassSeconds(3.125);
  TraceHelper::Flush();
  ASSERT_EQ(NewUploads().size(), 1u);
  // A second reset after the successful Flush shows that sent records leave the journal too. If
  // they stayed there, they would come back at the next start and be uploaded twice.
  TraceHelper::ResetForTests();
  EXPECT_TRUE(TraceHelper::PendingRecords().empty());

  PointAt(1);
  // Trimming happens once, when the list first exceeds the cap, and cuts it to nine tenths so that
  // not every further record causes another cut. With a cap of 1000, the record tagged 1000 makes
  // 1001; the 101 oldest go and 900 stay. Records 1001 and 1002 follow, which leaves 902 with tag
  // 101 in front.
  for (size_t i = 0; i < TraceHelper::kMaxPendingRecords + 3; ++i) {
    TraceHelper::Record record;
    record.tags = std::to_string(i);
    TraceHelper::AddTrace(record);
  }
  const auto pending = TraceHelper::PendingRecords();
  const size_t kept = TraceHelper::kMaxPendingRecords * 9 / 10;
  ASSERT_EQ(pending.size(), kept + 2);
  EXPECT_EQ(pending.front().tags, std::to_string(TraceHelper::kMaxPendingRecords + 1 - kept));
  EXPECT_TRUE(LogSink().Contains(fmt::format("    Trace Warning: dropped the {} oldest pending records",
                                             TraceHelper::kMaxPendingRecords + 1 - kept)));
  // The trimmed list, not the full one, must come back from the journal, so the cut has to reach
  // the journal as well.
  TraceHelper::ResetForTests();
  EXPECT_EQ(TraceHelper::PendingRecords().size(), kept + 2);
}

// ClassOut(1) reports FinishLevel to the host and ClassOut(2) reports FailLevel, while each
// ClassIn reports StartLevel. The 64 frames between the first pair appear as a time of 1.0 in the
// class_out record. Only one second passes in all, so no upload removes the four records before
// they are read.
TEST_F(TraceHelperTest, ClassTimingRecordsEnterAndOutWithTheAudioClockAndTellsTheHost) {
  TraceHelper::ClassIn(std::string("class_pk"));
  PassSeconds(1.0);
  TraceHelper::ClassOut(1);
  TraceHelper::ClassIn(std::string("class_pk"));
  TraceHelper::ClassOut(2);
  const auto records = TraceHelper::PendingRecords();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].msg, R"({"classid":"class_pk"})");
  EXPECT_EQ(records[1].msg, R"({"classid":"class_pk","type":1,"time":1.0})");
  EXPECT_EQ(CallsNamed("StartLevel").size(), 2u);
  EXPECT_EQ(CallsNamed("FinishLevel"), (std::vector<HostCall>{{"FinishLevel", {std::string("class_pk")}}}));
  EXPECT_EQ(CallsNamed("FailLevel"), (std::vector<HostCall>{{"FailLevel", {std::string("class_pk")}}}));
  EXPECT_TRUE(LogSink().Contains("调用Android完成关卡接口---------------- class_pk"));
}

TEST_F(TraceHelperTest, ClassTimingMisuseWarnsAndRecordsAsTheRulesSay) {
  TraceHelper::ClassOut(1);
  EXPECT_TRUE(LogSink().Contains("    Trace Warning: ClassOut no current class"));
  // The ClassOut above only warned, so page_cecra is the first record. Without a current class its
  // classid is null in the record but an empty string in the event map for the host. Both the
  // argument 3 here and 2 further down are recorded as type 2.
  TraceHelper::TraceCECRA(3);
  ASSERT_EQ(Tags(), std::vector<std::string>{"page_cecra"});
  EXPECT_EQ(TraceHelper::PendingRecords()[0].msg, R"({"classid":null,"type":2})");
  EXPECT_EQ(LastEventMap()["classid"], "");

  TraceHelper::ClassIn(std::string("x"));
  // Entering y while x is still open warns but goes ahead: y becomes the current class and no
  // class_out is written for x. A second EnterPlayTogether, in contrast, warns and records
  // nothing.
  TraceHelper::ClassIn(std::string("y"));
  EXPECT_TRUE(LogSink().Contains("    Trace Warning: ClassIn prev class not out"));
  EXPECT_EQ(Tags(), (std::vector<std::string>{"page_cecra", "class_enter", "class_enter"}));

  TraceHelper::EnterPlayTogether();
  TraceHelper::EnterPlayTogether();
  EXPECT_TRUE(LogSink().Contains("    Trace Warning: EnterPlayTogether in wrong state"));
  TraceHelper::TraceCECRA(2);  // a jump: class_out (ending play-together first), then page_cecra
  EXPECT_EQ(Tags(), (std::vector<std::string>{"page_cecra", "class_enter", "class_enter", "play_together",
                                              "exit_play_together", "class_out", "page_cecra"}));
  // The jump has already closed class y, yet its page_cecra record still names y. Play-together
  // ended with it, so the ExitPlayTogether below finds nothing to leave.
  EXPECT_EQ(TraceHelper::PendingRecords().back().msg, R"({"classid":"y","type":2})");
  TraceHelper::ExitPlayTogether();
  EXPECT_TRUE(LogSink().Contains("    Trace Warning: ExitPlayTogether in wrong state"));
}

TEST_F(TraceHelperTest, ClassInWithoutANameAsksTheShellsLocation) {
  TraceHelper::ClassIn();
  EXPECT_TRUE(LogSink().Contains("    Trace Warning: ClassIn not in class"));
  // The provider's numbers count from zero and the class name from one, with two digits each: {2,
  // 1} becomes class_03_02. Without a location ClassIn only warns.
  TraceHelper::SetLocationProvider([] { return std::vector<int>{2, 1}; });
  TraceHelper::ClassIn();
  EXPECT_EQ(TraceHelper::PendingRecords().back().msg, R"({"classid":"class_03_02"})");
}

TEST_F(TraceHelperTest, HostForwardingByTag) {
  TraceHelper::Trace("help");
  EXPECT_TRUE(LogSink().Contains("    Trace: 'help', 'null'"));
  EXPECT_EQ(TraceHelper::PendingRecords().back().msg, "");
  auto map = LastEventMap();
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map["userid"], TraceHelper::GetDeviceID());

  TraceHelper::Trace("click_activate");
  map = LastEventMap();
  EXPECT_EQ(map["versionid"], "QEV2;1.0.4;ShaFa;QEV");
  EXPECT_EQ(map["channelid"], "ShaFa");
  EXPECT_EQ(map["equipmentid"], TraceHelper::GetDeviceID());

  // ClickLogin does not call the host's Login, but its source is remembered and appears as "from"
  // in the record of the Login that follows. With no account loaded that record has user_id and
  // account_id -1, although its user_type is already 0.
  TraceHelper::ClickLogin("selection");
  EXPECT_TRUE(CallsNamed("Login").empty());
  TraceHelper::Login();
  EXPECT_EQ(CallsNamed("Login"), (std::vector<HostCall>{{"Login", {std::string("Weixin"), std::string("-1")}}}));
  const auto login = TraceHelper::PendingRecords().back();
  EXPECT_EQ(login.user_type, 0);
  EXPECT_EQ(login.user_id, -1);
  EXPECT_EQ(login.msg, R"({"from":"selection","login_info":"yes","account_id":-1})");

  // The "exit" tag and Logout() each call the host's Logout, hence two calls. The "no" in
  // exit_info does not prevent the first.
  TraceHelper::Trace("exit", Params{{"exit_info", TraceHelper::Text("no")}});
  TraceHelper::Logout();
  EXPECT_EQ(CallsNamed("Logout").size(), 2u);
  // ClickUnit writes its number as given, so 3 becomes class_03, while ClassIn adds one to what
  // the location provider returns.
  TraceHelper::ClickUnit(3, 1);
  EXPECT_EQ(TraceHelper::PendingRecords().back().msg, R"({"classid":"class_03","type":1})");
  // The event call always comes last.
  EXPECT_EQ(host_->Calls().back().method, "OnEventOneParameterAndJson");
}

TEST_F(TraceHelperTest, BadParametersAndAFailingHostAreLoggedAndNeverThrow) {
  TraceHelper::Trace("page_login", Params{{"account_id", TraceHelper::Text("12")}});
  EXPECT_TRUE(Tags().empty());  // failed before the record was appended
  host_->FailWith("no host activity");
  TraceHelper::Trace("help");
  EXPECT_EQ(Tags(), std::vector<std::string>{"help"});  // queued all the same
  // One error line for each of the two failures. A bad parameter type costs the record, but a
  // failing host does not, because the record is queued regardless of the host call's outcome.
  EXPECT_EQ(LogSink().Lines(LogLevel::Error).size(), 2u);
  EXPECT_TRUE(LogSink().Contains("exception: no host activity"));
}

// The deferred traces form a stack. Cancel drops the newest, eyecare, without tracing it; the two
// back steps then trace click_setting and help, the latter with the parameters it was pushed with.
TEST_F(TraceHelperTest, DeferredBackTracesArePoppedOneAtATime) {
  TraceHelper::CancelTraceWhenBack();
  EXPECT_TRUE(LogSink().Contains("    Trace Warning: CancelTraceWhenBack empty stack"));
  TraceHelper::TraceNaviBack();  // empty: nothing
  TraceHelper::TraceWhenBack("help", Params{{"page", TraceHelper::Integer(2)}});
  TraceHelper::TraceWhenBack("click_setting");
  TraceHelper::TraceWhenBack("eyecare");
  TraceHelper::CancelTraceWhenBack();
  TraceHelper::TraceNaviBack();
  TraceHelper::TraceNaviBack();
  EXPECT_EQ(Tags(), (std::vector<std::string>{"click_setting", "help"}));
  EXPECT_EQ(TraceHelper::PendingRecords().back().msg, R"({"page":2})");
}

TEST_F(TraceHelperTest, UsersComeFromTheAccountRecordOnceLoaded) {
  const int32_t account = LogInNewAccount();
  // Loading the account record has to come before the trace, since the user id is taken from it.
  // The same id then appears as a number in the upload record and as text in the host's event map.
  ASSERT_TRUE(Await(CacheHelper::GetAccountInfo(2)).value);
  TraceHelper::Trace("help");
  EXPECT_EQ(TraceHelper::PendingRecords().back().user_id, account);
  EXPECT_EQ(TraceHelper::PendingRecords().back().user_type, 0);
  EXPECT_EQ(LastEventMap()["userid"], std::to_string(account));
}

// A whole session's log: login, re-login, a data round trip and an upload. No secret and no request body shows.
TEST_F(TraceHelperTest, NoTokenCredentialOrRequestBodyReachesTheLog) {
  LogInNewAccount();
  const std::string first_token = CacheHelper::GetCredential().token;
  const std::string first_session = *CacheHelper::s_session_token;
  // Forgets the client's state so that ReLogin has to trade again without a new QR code.
  // Credentials and sessions from both rounds are collected, so the log is searched for the
  // earlier ones too.
  CacheHelper::ResetForTests();
  ASSERT_EQ(Await(CacheHelper::ReLogin()).value, 0);
  const std::string second_token = CacheHelper::GetCredential().token;
  const std::string second_session = *CacheHelper::s_session_token;
  ASSERT_EQ(Await(CacheHelper::SaveData("cards", R"(["marker"])")).value, 0);
  ASSERT_EQ(Await(CacheHelper::LoadData("cards", 2)).value, R"(["marker"])");
  ASSERT_TRUE(Await(CacheHelper::GetAccountInfo(2)).value);
  TraceHelper::Login();
  PassSeconds(3.125);
  TraceHelper::Flush();
  ASSERT_EQ(NewUploads().size(), 1u);
  // The last four entries are JSON keys with their quotes, which would show up if a body were
  // logged, while the bare words in ordinary log text do not match. An empty token would be found
  // in any entry and fail the test rather than pass unnoticed.
  const std::vector<std::string> secrets{first_token,         first_session, second_token, second_session,
                                         "\"session_token\"", "\"token\"",   "\"data\":",  "\"traces\""};
  for (const auto& entry : LogSink().Entries())
    for (const auto& secret : secrets) EXPECT_EQ(entry.text.find(secret), std::string::npos) << entry.text;
}

TEST(CommunicationAppToAndroidTest, EachCallNamesItsHostMethodWithItsArgumentsAndLogLine) {
  platform::testing::HeadlessEngine engine;
  auto host = std::make_shared<platform::host::RecordingHostBridge>();
  platform::host::Host::SetBridge(host);
  CommunicationAppToAndroid::EventMap map;
  map.Add("timestamp", "2026-01-01T00:00:00Z");
  map.Add("name", "拼音");
  map.Add("empty", "");
  CommunicationAppToAndroid::PlayVideo("https://127.0.0.1/v.mp4");
  CommunicationAppToAndroid::HideView();
  CommunicationAppToAndroid::Login("Weixin", "42");
  CommunicationAppToAndroid::Logout();
  CommunicationAppToAndroid::StartLevel("class_01_02");
  CommunicationAppToAndroid::FailLevel("class_01_02");
  CommunicationAppToAndroid::OnEventOneParameterAndJson("help", map);
  CommunicationAppToAndroid::OnEventValue("count", map, 3);
  const std::string json = R"({"timestamp":"2026-01-01T00:00:00Z","name":"\u62FC\u97F3","empty":""})";
  using A = platform::host::HostArgument;
  EXPECT_EQ(host->Calls(), (std::vector<HostCall>{
                               {"PlayVideo", {A(std::string("https://127.0.0.1/v.mp4"))}},
                               {"HideView", {}},
                               {"Login", {A(std::string("Weixin")), A(std::string("42"))}},
                               {"Logout", {}},
                               {"StartLevel", {A(std::string("class_01_02"))}},
                               {"FailLevel", {A(std::string("class_01_02"))}},
                               {"OnEventOneParameterAndJson", {A(std::string("help")), A(json)}},
                               {"OnEventValue", {A(std::string("count")), A(json), A(int32_t{3})}},
                           }));
  // PlayVideo and HideView write no line. OnEventOneParameterAndJson writes one for the event and
  // one for each key, OnEventValue a single line without the keys: nine lines for eight calls.
  EXPECT_EQ(
      engine.log().Lines(LogLevel::Info),
      (std::vector<std::string>{
          "调用Android登录接口---------------- 42", "调用Android登出接口----------------",
          "调用Android开始关卡接口---------------- class_01_02", "调用Android失败关卡接口---------------- class_01_02",
          "调用Android一个参数和Json的接口----------------event:help", "key:timestamp  value:2026-01-01T00:00:00Z",
          "key:name  value:拼音", "key:empty  value:", "调用Android计数接口----------------"}));
  host->FailWith("no host");
  // At this level a host failure reaches the caller as HostError. TraceHelper is the layer that
  // catches and logs it.
  EXPECT_THROW(CommunicationAppToAndroid::HideView(), platform::host::HostError);
  // The bridge is global and would otherwise stay in place for whatever runs next in this process.
  platform::host::Host::SetBridge(nullptr);
}

}  // namespace
}  // namespace services_test
