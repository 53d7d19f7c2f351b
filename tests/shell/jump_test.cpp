// The navigator's scene jumps against the local backend, with a menu that records what reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/corvix/resource_loader.h"
#include "platform/core/paths.h"
#include "platform/settings/settings.h"
#include "platform/task/frame_scheduler.h"
#include "shell/navigator.h"
#include "tests/services/services_fixture.h"
#include "tests/shell/support/fixture_part.h"
#include "tests/shell/support/lesson_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::Settings;

// A menu that records the scene-change calls of the jumps.
class RecordingMenu final : public Navigator::IMenu {
 public:
  // This call, the next three and BackSelection do nothing, so events holds only what the three
  // scene-change calls write. A test can therefore compare the whole list and catch an extra call
  // as well as a missing one.
  std::shared_ptr<Navigator::IMObject> Register(std::string_view) override { return nullptr; }
  platform::GameObject* Get(std::string_view) override { return nullptr; }
  void Set(std::string_view, Navigator::Value) override {}
  void Do(std::string_view, std::function<void()>) override {}
  // Copies the navigator's state at the moment of the call. A test reads it after JumpTo has
  // returned and can still tell what had been set before the menu was told. Each new begin
  // overwrites both fields, so after a fallback they describe the second scene change.
  void OnSceneChangeBegan(bool showloading) override {
    events.push_back(showloading ? "began with loading" : "began");
    began_scene = Navigator::scenename.value_or("");
    progress_key_stored_at_begin = Settings::Default().HasKey(Navigator::ProgressKey(shell_test::kBundleUnit));
  }
  // The thread flag is sticky: one call from a worker thread keeps it true, however many correct
  // calls follow.
  void OnLoadLevelProgress(float progress) override {
    reports.push_back(progress);
    off_main_thread = off_main_thread || !platform::MainThread::IsCurrent();
  }
  // The name comes from the scene active now, not from the one asked for. A jump that fell back to
  // the selection scene therefore reads "ended in RootScene".
  void OnSceneChangeEnded() override {
    events.push_back("ended in " + platform::Engine::Current()->ActiveScene().Name());
    off_main_thread = off_main_thread || !platform::MainThread::IsCurrent();
  }
  void BackSelection() override {}

  // Only the last event counts, so a failed jump that records began, began, ended is not taken as
  // over at its first stage.
  bool Ended() const { return !events.empty() && events.back().starts_with("ended"); }

  std::vector<std::string> events;
  std::vector<float> reports;
  std::string began_scene;
  bool progress_key_stored_at_begin = false;
  bool off_main_thread = false;
};

// The navigator keeps its state in statics that outlive a test, so each test starts and ends with
// a reset. It is also handed the address of menu_, a member of the fixture.
class JumpTest : public services_test::ServicesTest {
 protected:
  // The bundle is packed once for the suite, into the folder the backend serves from. The base
  // set-up goes first because backend_ is dereferenced right after it.
  static void SetUpTestSuite() {
    services_test::QuietBackendUnderThreadSanitizer();
    ServicesTest::SetUpTestSuite();
    shell_test::PackFixtureBundle(backend_->AssetFolder() / shell_test::kBundlePath);
  }
  void SetUp() override {
    ServicesTest::SetUp();
    CorvixEngine::Tools::ResetLoader();
    Navigator::Reset();
    Navigator::SetMenu(&menu_);
    Navigator::LessonInfo = shell_test::LessonTable();
    // The lambda reads Location on each call, so a trace line sees the location of that moment and
    // not the one at set-up.
    TraceHelper::SetLocationProvider([] { return Navigator::Location; });
    shell_test::RegisterFixtureComponents();
    if (with_root_scene_) shell_test::RegisterStandInRootScene(Engine().engine());
    MarkRequests();
  }
  // The reset runs while menu_ still exists, since the navigator was given a raw pointer to it.
  void TearDown() override {
    Navigator::Reset();
    ServicesTest::TearDown();
  }

  // The menu's last call is not enough. A jump asked for while IsJumping is still true is refused,
  // so the tests that jump in a loop need both conditions before the next row.
  bool PumpUntilEnded() {
    return Pump([this] { return menu_.Ended() && !Navigator::IsJumping(); }, 4000);
  }
  // The fixture bundle, downloaded and opened as an earlier jump into its unit's first part leaves it.
  void OpenCachedBundle() {
    // The file goes to the same relative path under the cache folder that the backend uses for it.
    // A failed ASSERT here leaves only this helper, so the calling test goes on and fails later at
    // its own checks.
    const fs::path local = platform::Paths::CacheFolder() / shell_test::kBundlePath;
    shell_test::PackFixtureBundle(local);
    auto filter = CorvixEngine::Tools::FilterOfLocalBundle(local.string());
    ASSERT_TRUE(filter);
    ASSERT_TRUE(CorvixEngine::Tools::LoadAssetBundle(*filter));
  }
  // Counts log entries that contain the fragment, not occurrences within an entry. Entries pile up
  // over a test, so the tests with rows compare with a count taken before the jump.
  size_t Lines(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& e : engine_->log().Entries()) n += e.text.find(fragment) != std::string::npos;
    return n;
  }
  // Frames of real time while the worker pool is busy (Pump would wait for it).
  void RunRealFrames(int count) {
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      engine_->RunFrames(1);
    }
  }

  RecordingMenu menu_;
  bool with_root_scene_ = true;
};

class JumpWithoutRootSceneTest : public JumpTest {
 protected:
  // The flag has to change in the constructor: SetUp reads it, and GoogleTest runs SetUp only
  // after construction is complete.
  JumpWithoutRootSceneTest() { with_root_scene_ = false; }
};

TEST_F(JumpTest, TheFirstPartOfAUnitDownloadsItsBundleAndShowsAtMostHalfUntilItIsThere) {
  // The stall of 2500 ms must outlast the 60 frames below, which sleep for at least 600 ms
  // together. The margin allows for sleeps that overrun on a busy machine.
  Fault(R"({"path": "/files/*", "stall_ms": 2500, "stall_after": 400, "times": 1})");
  Navigator::JumpTo({2, 0});
  EXPECT_EQ(Navigator::Location, (std::vector<int>{2, 0}));
  EXPECT_TRUE(Navigator::PrevLocation.empty());
  // Location entries count from zero, so 2 is the third unit, with the id M3.
  EXPECT_EQ(Navigator::Param, "M3");
  RunRealFrames(60);  // the download is under way, held by the stall
  ASSERT_FALSE(menu_.reports.empty());
  EXPECT_GT(menu_.reports.back(), 0.0f) << "the bytes before the stall count";
  // The maximum is taken over every report so far, so a brief spike above one half fails even if
  // later values drop back.
  EXPECT_LE(*std::max_element(menu_.reports.begin(), menu_.reports.end()), 0.5f);
  ASSERT_TRUE(PumpUntilEnded());
  EXPECT_EQ(menu_.events, (std::vector<std::string>{"began with loading", "ended in MenuFixture_Game1"}));
  EXPECT_EQ(RequestCount("/files/" + std::string(shell_test::kBundlePath)), 1u);
  EXPECT_GT(menu_.reports.back(), 0.5f);
  EXPECT_FALSE(menu_.off_main_thread);
  EXPECT_TRUE(Settings::Default().HasKey("progress_2"));
  // Part 0 is a valid stored value. The default of -1 tells it apart from a key that is absent.
  EXPECT_EQ(Settings::Default().GetInt("progress_2", -1), 0);
  EXPECT_EQ(Lines("Trace: 'class_enter'"), 1u);
}

TEST_F(JumpTest, LaterPartsAndLocationsOfThreeEntriesDownloadNothingAndRaiseTheFurthestPart) {
  struct Row {
    std::vector<int> loc;
    int stored;  // -1: none
    int expected;
    const char* scene;
  };
  // The stored part becomes the larger of the old value and the new part: 4 stays 4 after a jump
  // to part 3, and 0 rises to 1. The last row also shows that a third entry skips the download
  // although its part is 0, the part that fetches the bundle in a two-entry location.
  const Row rows[] = {
      {{2, 3}, -1, 3, "MenuFixture_Game1"},
      {{2, 3}, 4, 4, "MenuFixture_Game1"},
      {{2, 1}, 0, 1, "MenuFixture_Game2"},
      {{2, 0, 0}, 2, 2, "MenuFixture_Game1"},
  };
  // None of these jumps fetches the bundle, so it has to be open before the first one.
  OpenCachedBundle();
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.loc));
    // Removing the key first keeps a row from inheriting the previous result. With -1 it stays
    // absent.
    Settings::Default().DeleteKey("progress_2");
    if (row.stored >= 0) Settings::Default().SetInt("progress_2", row.stored);
    menu_.events.clear();
    MarkRequests();
    Navigator::JumpTo(row.loc);
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(menu_.events.back(), std::string("ended in ") + row.scene);
    EXPECT_EQ(RequestCount("/qev/v1/get_asset_info2"), 0u);
    EXPECT_EQ(Settings::Default().GetInt("progress_2", -1), row.expected);
  }
}

// No frame is pumped between JumpTo and the checks, so they see just what runs inside the call.
// The key is absent when the menu hears of the jump and holds 2 on return, so it is written
// between those points. The last line lets the jump finish before TearDown resets the navigator.
TEST_F(JumpTest, TheJumpRunsEagerlyToItsFirstWaitBeforeTheFurthestPartIsStored) {
  OpenCachedBundle();
  Navigator::JumpTo({2, 2});
  EXPECT_EQ(menu_.events, std::vector<std::string>{"began with loading"});
  EXPECT_EQ(menu_.began_scene, "MenuFixture_Game3");
  EXPECT_EQ(Navigator::scenename, "MenuFixture_Game3");
  EXPECT_EQ(Navigator::Param, "M3");
  EXPECT_FALSE(menu_.progress_key_stored_at_begin);
  EXPECT_TRUE(Navigator::IsJumping());
  EXPECT_EQ(Settings::Default().GetInt("progress_2", -1), 2);
  ASSERT_TRUE(PumpUntilEnded());
}

TEST_F(JumpTest, NextMovesOnOrReturnsToTheSelectionScene) {
  struct Row {
    const char* name;
    std::vector<int> location;
    bool lesson_table;
    std::vector<int> location_after;
    std::vector<int> prev_after;
    const char* scene;
    size_t class_outs;
    const char* began;
  };
  // Unit 2 has parts 0 to 4. From {2, 0} the next is {2, 1}; from {2, 4} there is none, so
  // Location is emptied and the left part stays in PrevLocation. Without a lesson table no next
  // part can be found, and {2, 1} takes the same way back.
  const Row rows[] = {
      {"next part", {2, 0}, true, {2, 1}, {2, 0}, "MenuFixture_Game2", 1, "began with loading"},
      {"last part", {2, 4}, true, {}, {2, 4}, "RootScene", 1, "began with loading"},
      {"empty location", {}, true, {}, {}, "RootScene", 0, "began with loading"},
      {"no lesson table", {2, 1}, false, {}, {2, 1}, "RootScene", 1, "began with loading"},
  };
  OpenCachedBundle();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Placing the location directly stands for being in that part, without a jump that would add
    // its own events and trace lines.
    Navigator::Location = row.location;
    Navigator::PrevLocation.clear();
    if (row.lesson_table) Navigator::LessonInfo = shell_test::LessonTable();
    else Navigator::LessonInfo.reset();
    if (row.location.size() == 2) TraceHelper::ClassIn();
    // Taken after ClassIn and just before Next, so the difference holds only what this row's Next
    // logs.
    const size_t outs = Lines("Trace: 'class_out'");
    menu_.events.clear();
    Navigator::Next();
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(menu_.events, (std::vector<std::string>{row.began, std::string("ended in ") + row.scene}));
    EXPECT_EQ(Navigator::Location, row.location_after);
    EXPECT_EQ(Navigator::PrevLocation, row.prev_after);
    EXPECT_EQ(Lines("Trace: 'class_out'") - outs, row.class_outs);
  }
  EXPECT_TRUE(engine_->log().Contains("Next tttttttttttttt"));
}

// The location moves to PrevLocation and is emptied inside the call, before any frame runs.
TEST_F(JumpTest, JumpToSceneWithoutThePanelReportsNoProgress) {
  Navigator::Location = {2, 1};
  Navigator::JumpToScene("RootScene", false);
  EXPECT_TRUE(Navigator::Location.empty());
  EXPECT_EQ(Navigator::PrevLocation, (std::vector<int>{2, 1}));
  ASSERT_TRUE(PumpUntilEnded());
  EXPECT_EQ(menu_.events, (std::vector<std::string>{"began", "ended in RootScene"}));
  EXPECT_TRUE(menu_.reports.empty());
  EXPECT_EQ(Navigator::Param, std::nullopt) << "a scene jump keeps the unit id as it was";
}

// Every row must throw out of JumpTo itself, before any effect. The two locations start with
// different values so that a write to either shows. The checks after the loop cover all rows at
// once, because nothing clears the log, the settings or the events in between.
TEST_F(JumpTest, ALocationThatNamesNoPartChangesNothing) {
  struct Row {
    const char* name;
    std::vector<int> loc;
    bool lesson_table;
  };
  const Row rows[] = {
      {"unit past the table", {9, 0}, true},
      {"part past the unit", {2, 5}, true},
      {"negative unit", {-1, 0}, true},
      {"negative part", {2, -1}, true},
      {"one entry", {2}, true},
      {"no entries", {}, true},
      {"no lesson table", {2, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.lesson_table) Navigator::LessonInfo = shell_test::LessonTable();
    else Navigator::LessonInfo.reset();
    Navigator::Location = {0, 1};
    Navigator::PrevLocation = {0, 0};
    EXPECT_ANY_THROW(Navigator::JumpTo(row.loc));
    EXPECT_EQ(Navigator::Location, (std::vector<int>{0, 1}));
    EXPECT_EQ(Navigator::PrevLocation, (std::vector<int>{0, 0}));
  }
  EXPECT_EQ(Lines("Trace: 'class_enter'"), 0u);
  EXPECT_TRUE(Settings::Default().KeysWithPrefix("progress_").empty());
  EXPECT_TRUE(menu_.events.empty());
  EXPECT_FALSE(Navigator::Param);
}

TEST_F(JumpTest, AFailedDownloadOrLoadIsLoggedAndReturnsToTheSelectionScene) {
  struct Row {
    const char* name;
    const char* faults;  // none: the part's scene is missing
    std::vector<int> loc;
    const char* logged;
  };
  // The last row needs no fault: {0, 1} is not a first part, so nothing is downloaded and the
  // scene load itself fails.
  const Row rows[] = {
      {"asset information refused",
       R"({"path": "/qev/v1/get_asset_info2", "status": 500})",
       {2, 0},
       "download of bundle \"QEV2/v1.0.3/py03.ab\" failed"},
      {"body dropped",
       R"({"path": "/files/*", "drop_after": 100})",
       {2, 0},
       "download of bundle \"QEV2/v1.0.3/py03.ab\" failed"},
      {"scene missing", nullptr, {0, 1}, "load of scene \"Fixture_U1_P2\" failed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    backend_->ClearFaults();
    if (row.faults) Fault(row.faults);
    // A copy in the cache is used without a file request, so a fault on /files/ would never be
    // met.
    fs::remove_all(platform::Paths::CacheFolder() / "QEV2");
    menu_.events.clear();
    menu_.reports.clear();
    const size_t logged = Lines(row.logged);
    Navigator::JumpTo(row.loc);
    ASSERT_TRUE(PumpUntilEnded());
    // The second "began" is the return to the selection scene, which runs without the loading
    // panel.
    EXPECT_EQ(menu_.events, (std::vector<std::string>{"began with loading", "began", "ended in RootScene"}));
    EXPECT_EQ(Lines(row.logged) - logged, 1u);
    EXPECT_TRUE(Navigator::Location.empty());
    const size_t reported = menu_.reports.size();
    // The condition is never true, so this runs to its limit and gives a late report the chance to
    // appear.
    Pump([] { return false; }, 10);
    EXPECT_EQ(menu_.reports.size(), reported) << "the progress report stopped";
  }
}

TEST_F(JumpWithoutRootSceneTest, AFailingReturnToTheSelectionSceneIsLoggedOnceAndNotRetried) {
  Navigator::JumpTo({0, 1});  // a scene that does not exist
  Pump([] { return !Navigator::IsJumping(); }, 200);
  // Time for a retry to show itself. The part fails, then the return fails, and a third attempt
  // would add another "began" and another log line.
  Pump([] { return false; }, 30);
  EXPECT_EQ(Lines("jump to scene \"RootScene\" failed"), 1u);
  const std::string still = "ended in " + platform::Engine::Current()->ActiveScene().Name();
  EXPECT_EQ(menu_.events, (std::vector<std::string>{"began with loading", "began", still}))
      << "the menu takes back the scene still active";
  EXPECT_FALSE(Navigator::IsJumping());
}

TEST_F(JumpWithoutRootSceneTest, AFailingSceneJumpHandsTheActiveSceneBackToTheMenu) {
  Navigator::Next();  // no location: back to a selection scene this build lacks
  Pump([] { return !Navigator::IsJumping(); }, 200);
  const std::string still = "ended in " + platform::Engine::Current()->ActiveScene().Name();
  // Just one "began" here: the failing jump was already bound for the selection scene, so no
  // fallback follows it.
  EXPECT_EQ(menu_.events, (std::vector<std::string>{"began with loading", still}));
  EXPECT_EQ(Lines("jump to scene \"RootScene\" failed"), 1u);
}

// The first call wins and the other three are refused, whether they name the same part, another
// part or a scene. A refused call leaves Location at {2, 0}. The last check shows that the refusal
// comes before the loader is asked a second time.
TEST_F(JumpTest, AJumpAskedForWhileOneLoadsIsRefused) {
  Navigator::JumpTo({2, 0});
  Navigator::JumpTo({2, 0});  // a double confirm on the card
  Navigator::JumpTo({2, 1});
  Navigator::JumpToScene("RootScene", true);
  EXPECT_EQ(Lines("refused: another jump is loading"), 3u);
  ASSERT_TRUE(PumpUntilEnded());
  EXPECT_EQ(menu_.events, (std::vector<std::string>{"began with loading", "ended in MenuFixture_Game1"}));
  EXPECT_EQ(RequestCount("/qev/v1/get_asset_info2"), 1u);
  EXPECT_EQ(Navigator::Location, (std::vector<int>{2, 0}));
  EXPECT_EQ(Lines("is being downloaded already"), 0u);
}

TEST_F(JumpTest, ACachedBundleFillsItsSlotWhenItIsDelivered) {
  // The file is only put in place, not opened as OpenCachedBundle does, so the jump still goes
  // through the loader.
  shell_test::PackFixtureBundle(platform::Paths::CacheFolder() / shell_test::kBundlePath);  // verified, not fetched
  Navigator::JumpTo({2, 0});
  ASSERT_TRUE(PumpUntilEnded());
  EXPECT_EQ(RequestCount("/files/" + std::string(shell_test::kBundlePath)), 0u);
  ASSERT_FALSE(menu_.reports.empty());
  EXPECT_GT(*std::max_element(menu_.reports.begin(), menu_.reports.end()), 0.5f);
  // Progress may repeat a value but must not fall.
  EXPECT_TRUE(std::is_sorted(menu_.reports.begin(), menu_.reports.end()));
}

}  // namespace
