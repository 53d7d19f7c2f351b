// What the games rely on of the online services, against the local backend: per-user values read and written
// as the quiz and the contest store them (task forms with their callbacks, an absent key read as ""), lists
// grown newest first whatever was stored before, and the class timing and play-together traces of a game.
#include <nlohmann/json.hpp>

#include "platform/settings/settings.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "tests/services/services_fixture.h"

namespace services_test {
namespace {

using Strings = std::vector<std::string>;

// Turns the callback forms into plain calls: each helper starts the operation, pumps the engine
// until it has finished, and returns a text telling which callback ran. The callbacks write to a
// local variable by reference, so a helper must not return while its operation is still running.
class ServicesForGames : public ServicesTest {
 protected:
  // The task form, as a game calls it; the text its success callback got, or "<failed: tag>".
  std::string Load(const std::string& key) {
    // The starting text tells a callback that never ran from one that delivered "", which is the
    // proper answer for an absent key.
    std::string got = "<no callback>";
    auto task = CacheHelper::LoadData(
        key, [&](const std::string& text) { got = text; },
        [&](std::exception_ptr e) { got = "<failed: " + ErrorText(e) + ">"; });
    EXPECT_TRUE(Pump([&] { return task.IsDone(); }));
    return got;
  }
  std::string Save(const std::string& key, const std::string& value) {
    std::string got = "<no callback>";
    auto task = CacheHelper::SaveData(
        key, value, [&] { got = "saved"; }, [&](std::exception_ptr e) { got = "<failed: " + ErrorText(e) + ">"; });
    EXPECT_TRUE(Pump([&] { return task.IsDone(); }));
    return got;
  }
  std::string ListAdd(const std::string& key, const Strings& values) {
    // Here the wait ends when the text is no longer empty, so it must start empty and both
    // callbacks must write something.
    std::string got;
    CacheHelper::SaveDataByListAdd(
        key, values, [&] { got = "saved"; }, [&](std::exception_ptr e) { got = "<failed: " + ErrorText(e) + ">"; });
    EXPECT_TRUE(Pump([&] { return !got.empty(); }));
    return got;
  }
};

TEST_F(ServicesForGames, AnAbsentKeyReadsEmptyAndValuesRoundTripWithTheBackend) {
  EXPECT_EQ(Load("stars"), "") << "logged out, nothing on the device";
  const int32_t account = LogInNewAccount();
  EXPECT_EQ(Load("current_index"), "") << "logged in, never stored";
  EXPECT_EQ(Save("stars", R"({"2":3})"), "saved");
  EXPECT_EQ(backend_->KeyData(account, "stars"), R"({"2":3})");
  // This key was read as "" a moment ago. That empty answer must not be kept as the key's value,
  // or the next Load wouldn't see what is stored here.
  backend_->SetKeyData(account, "current_index", "15");
  EXPECT_EQ(Load("current_index"), "15") << "the backend's value, nothing in memory yet";
  EXPECT_EQ(platform::Settings::Default().GetString("key_data:current_index", ""), "15") << "mirrored";
}

TEST_F(ServicesForGames, AFailedStoreCallsTheFailureCallbackWithItsTagAndKeepsTheOldValue) {
  const int32_t account = LogInNewAccount();
  EXPECT_EQ(Save("diamonds", R"(["M4_1"])"), "saved");
  Fault(R"({"path": "/qev/v1/set_key_data", "status": 500, "times": 1})");
  EXPECT_EQ(Save("diamonds", R"(["M4_1","M4_2"])"), "<failed: SaveData>");
  EXPECT_EQ(backend_->KeyData(account, "diamonds"), R"(["M4_1"])");
  Fault(R"({"path": "/qev/v1/get_key_data", "status": 500, "times": 1})");
  // With the values in memory dropped, Load has to ask the backend, where the fault is waiting.
  CacheHelper::s_key_data_cache.clear();
  EXPECT_EQ(Load("diamonds"), "<failed: LoadData>");
}

TEST_F(ServicesForGames, ListsGrowNewestFirstAndAStoredTextThatIsNoListOfStringsAddsNothing) {
  const int32_t account = LogInNewAccount();
  struct Row {
    std::optional<std::string> stored;  // seeded on the backend; nullopt: nothing
    Strings added;
    std::string expected;
  };
  const Row rows[] = {
      {std::nullopt, {"ni"}, R"(["ni"])"},   {R"(["hao","ni"])", {"ma", "ni"}, R"(["ma","ni","hao"])"},
      {R"(["hao"])", {"hao"}, R"(["hao"])"}, {"", {"ni"}, R"(["ni"])"},
      {"not json", {"ni"}, R"(["ni"])"},     {R"({"0":"hao"})", {"ni"}, R"(["ni"])"},
      {R"(["hao",1])", {"ni"}, R"(["ni"])"}, {R"(["妈妈"])", {"爸爸"}, R"(["\u7238\u7238","\u5988\u5988"])"},
  };
  int n = 0;
  for (const Row& row : rows) {
    // Each row has its own key, so no list from an earlier row can mix with the one seeded here.
    const std::string key = "cards_" + std::to_string(n++);
    SCOPED_TRACE(key);
    if (row.stored) backend_->SetKeyData(account, key, *row.stored);
    EXPECT_EQ(ListAdd(key, row.added), "saved");
    EXPECT_EQ(backend_->KeyData(account, key), row.expected);
  }
}

TEST_F(ServicesForGames, AGamesClassTimingAndPlayTogetherAreTracedWithTheirTimes) {
  // Time passes by running 64 frames for each second, so pass(2.0) runs 128 frames.
  auto pass = [this](double seconds) { Engine().RunFrames(static_cast<int>(seconds * 64)); };
  TraceHelper::ClassIn(std::string("class_pk"));
  TraceHelper::ClickPlayTogether();
  TraceHelper::EnterPlayTogether();
  pass(2.0);
  TraceHelper::ExitPlayTogether();
  pass(1.0);
  // The class has lasted 2.0 + 1.0 = 3.0 seconds by now, while the play-together record closed at
  // 2.0. Leaving the class also forgets its id, so the click that follows is traced with a null
  // classid.
  TraceHelper::ClassOut(3);
  TraceHelper::ClickPlayTogether();
  Strings traced;
  for (const auto& record : TraceHelper::PendingRecords()) traced.push_back(record.tags + " " + record.msg);
  EXPECT_EQ(
      traced,
      (Strings{R"(class_enter {"classid":"class_pk"})", R"(click_play_together {"classid":"class_pk"})",
               R"(play_together {"classid":"class_pk"})", R"(exit_play_together {"classid":"class_pk","time":2.0})",
               R"(class_out {"classid":"class_pk","type":3,"time":3.0})", R"(click_play_together {"classid":null})"}));
  EXPECT_TRUE(LogSink().Contains("    Trace: 'exit_play_together', '{\"classid\":\"class_pk\",\"time\":2.0}'"));
}

}  // namespace
}  // namespace services_test
