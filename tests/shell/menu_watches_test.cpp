// The menu's watches: the forced quit, the eye-care rest reminder and the per-frame keys.
#include <gtest/gtest.h>

#include <memory>

#include "navigation/row_major_navi.h"
#include "platform/settings/settings.h"
#include "shell/menu_manager.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::GameObject;
using platform::KeyCode;
using RootScene::MenuManager;
using shell_test::MenuFixture;

// Gives both the frame length and the frame counts, so that a number of frames can be read as
// time: 192 frames are three seconds.
constexpr int kFps = 64;
// The minute watches run on unscaled time: frames of five seconds (twelve make a minute) with the time scale at 0,
// which stops what scaled time drives (fixed steps, tweens) but not the reminder.
constexpr double kMinuteStep = 5.0;
// 60 / 5 = 12. It has to change together with kMinuteStep, or RunMinutes no longer runs whole
// minutes.
constexpr int kFramesPerMinute = 12;

struct WatchTest : ::testing::Test {
  void Start(const std::string& first_scene) {
    f = std::make_unique<MenuFixture>(h, MenuFixture::Options{first_scene});
  }
  MenuManager& Menu() const { return f->Menu(); }
  bool RestShown() const { return f->Shown("timelimit"); }
  // The hub's top is the back of its stack. An empty stack gives null, which a test can compare
  // like any other navigator.
  QEVUtils_1_0::ICursorNavi* TopNavi() const {
    const auto& stack = Menu().mih->NaviStack();
    return stack.empty() ? nullptr : stack.back();
  }
  QEVUtils_1_0::ICursorNavi* RestNavi() const { return MenuManager::NaviOf(f->Find("timelimit")); }
  // 20 minutes are 240 frames. The time scale goes back to 1 afterwards, since the key taps and
  // scene changes that follow need ordinary scaled time.
  void RunMinutes(int minutes) {
    h.engine().SetTimeScale(0);
    h.RunFrames(minutes * kFramesPerMinute, kMinuteStep);
    h.engine().SetTimeScale(1);
  }
  // Runs whole minutes; how many ran before the rest panel came up (-1: it did not).
  int MinutesUntilRest(int max_minutes) {
    // The panel is looked at after each whole minute, so the result names the minute in which it
    // came up. A panel that is already showing gives 1.
    for (int m = 1; m <= max_minutes; ++m) {
      RunMinutes(1);
      if (RestShown()) return m;
    }
    return -1;
  }

  platform::testing::HeadlessEngine h;
  std::unique_ptr<MenuFixture> f;
};

TEST_F(WatchTest, MoreThanThreeBackPressesInOneThreeSecondWindowQuit) {
  struct Row {
    const char* name;
    std::vector<int> frames;  // frames after the watch began, at 64 a second (a window is 192 frames)
    bool both_keys;           // Escape and Backspace in the same frame
    bool quits;
  };
  // A window is 192 frames and starts afresh. 170 and 180 fall in the first, 200 and 210 in the
  // second, so neither holds more than two presses. 200 to 260 all lie in the second window and
  // make four.
  const Row rows[] = {
      {"four in one window", {10, 20, 30, 40}, false, true},
      {"four spread over one window", {2, 60, 120, 180}, false, true},
      {"three", {10, 20, 30}, false, false},
      {"two at the end of a window and two at the start of the next", {170, 180, 200, 210}, false, false},
      {"two keys in one frame are one press", {10, 20, 30}, true, false},
      {"four in the second window", {200, 220, 240, 260}, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new engine per row puts the start of the first window at a known frame and keeps one row's
    // quit request out of the next.
    platform::testing::HeadlessEngine engine;
    // The watch begins in the first frame, with the menu.
    MenuFixture fixture(engine, MenuFixture::Options{"Fixture_U5_P2", false});
    for (int frame : row.frames) {
      // The watch starts in the first frame, so a press n frames after it belongs to frame 1 + n.
      engine.keys().Tap(1 + frame, KeyCode::Escape);
      if (row.both_keys) engine.keys().Tap(1 + frame, KeyCode::Backspace);
    }
    // 300 frames cover the last press, at frame 261, and leave time for the quit to be carried
    // out.
    engine.RunFrames(300, 1.0 / kFps);
    EXPECT_EQ(engine.engine().QuitRequested(), row.quits);
    EXPECT_EQ(engine.log().Contains("退出程序"), row.quits);
  }
}

TEST_F(WatchTest, TheRestPanelComesAtThe41stCountingMinuteAndHoldsTheFocus) {
  Start("Fixture_U5_P2");
  EXPECT_EQ(Menu().tr_count, 40);
  // The count starts at 40 and loses one a minute: after 40 minutes it stands at 0 with no panel
  // yet, and the 41st takes it to -1 and shows the panel.
  EXPECT_EQ(MinutesUntilRest(50), 41);
  EXPECT_EQ(Menu().tr_count, -1);
  EXPECT_EQ(TopNavi(), RestNavi());
  EXPECT_TRUE(h.log().Contains("tick: 0"));
  // One more minute passes before the first look, so 1 means the panel was still there and not
  // that it came again.
  EXPECT_EQ(MinutesUntilRest(3), 1) << "it stays up";
  h.RunFrames(2);
  ASSERT_NE(f->Focused(), nullptr);
  EXPECT_EQ(f->Focused()->Name(), "ok");
}

TEST_F(WatchTest, MinutesInTheSelectionScenesDoNotCount) {
  Start("Fixture_U5_P2");
  RunMinutes(20);  // counting
  Navigator::JumpToScene("RootScene", false);
  ASSERT_TRUE(f->Settle());
  RunMinutes(30);  // not counting
  EXPECT_FALSE(RestShown());
  Navigator::JumpToScene("CommonGame", false);
  ASSERT_TRUE(f->Settle());
  // The 20 minutes before and the 21 here make the 41. The 30 in the selection scene neither count
  // nor reset what was already counted.
  EXPECT_EQ(MinutesUntilRest(30), 21);
}

TEST_F(WatchTest, AfterThePanelsButtonTheCountRestartsFromTheStoredInterval) {
  // Stored before the start, because the menu takes its first count from the setting when it comes
  // up.
  MenuManager::SetTr(20);
  Start("Fixture_U5_P2");
  ASSERT_EQ(MinutesUntilRest(50), 21);
  f->Tap(KeyCode::Return);  // the panel's one button has the focus
  EXPECT_FALSE(RestShown());
  EXPECT_NE(TopNavi(), RestNavi());
  // Back to the stored 20, not to the default of 40, so the next panel again takes 21 minutes.
  EXPECT_EQ(Menu().tr_count, 20);
  EXPECT_EQ(MinutesUntilRest(30), 21);
}

TEST_F(WatchTest, ResetTimeLimitBoundByAControlRestartsTheCountAndHidesThePanel) {
  MenuManager::SetTr(60);
  Start("Fixture_U5_P2");
  ASSERT_EQ(MinutesUntilRest(70), 61);
  platform::EventList binding;  // as a control of the canvas binds it
  // Bound by name, so the method must stay registered under exactly this text; Add fails if it
  // cannot be found.
  ASSERT_TRUE(binding.Add(Menu(), "ResetTimeLimit"));
  binding.Invoke();
  EXPECT_FALSE(RestShown());
  EXPECT_NE(TopNavi(), RestNavi()) << "its navigator left the hub with it";
  EXPECT_EQ(Menu().tr_count, 60);
  EXPECT_EQ(MinutesUntilRest(70), 61);
}

TEST_F(WatchTest, AStoredIntervalOtherThanTheOfferedOnesReadsAsForty) {
  struct Row {
    int stored;  // -100: none stored
    int reads;
  };
  // Just 20, 40 and 60 are accepted. Zero, negative, in-between and huge values all read as 40, so
  // a damaged setting can neither show the panel every minute nor put it off for months.
  const Row rows[] = {{-100, 40}, {20, 20}, {40, 40}, {60, 60}, {0, 40}, {-5, 40}, {33, 40}, {100000, 40}};
  platform::testing::HeadlessEngine engine;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    // Clears the previous row's value, so the -100 row really reads with nothing stored.
    platform::Settings::Default().DeleteKey(MenuManager::kTrKey);
    if (row.stored != -100) MenuManager::SetTr(row.stored);
    EXPECT_EQ(MenuManager::tr(), row.reads);
  }
  // A value of the wrong type is treated like a bad number.
  platform::Settings::Default().SetString(MenuManager::kTrKey, "twenty");
  EXPECT_EQ(MenuManager::tr(), 40);
  platform::Settings::Default().SetInt(MenuManager::kTrKey, 0);  // once showed the panel every minute
  MenuFixture fixture(engine, MenuFixture::Options{"Fixture_U5_P2"});
  // The menu's own count must come through the checked read as well. Taken raw, the stored 0 would
  // bring the panel up after a single minute.
  EXPECT_EQ(fixture.Menu().tr_count, 40);
}

TEST_F(WatchTest, TheRestPanelTakesTheFocusBackWithinASecondUnlessAPartListIsOpen) {
  Start("Fixture_U5_P2");
  f->Tap(KeyCode::Return);  // the intro dialog: the game's navigator is on top
  ASSERT_EQ(MinutesUntilRest(50), 41);
  struct Row {
    const char* name;
    const char* open_list;  // nullptr: none
    bool retaken;
  };
  const Row rows[] = {{"no list open", nullptr, true},
                      {"the part list", "setting", false},
                      {"the list of the other units", "ingane/setting2", false}};
  auto* game = h.engine().ActiveScene().RootObjects().back()->GetComponent<QEVUtils_1_0::RowMajorNavi>();
  ASSERT_NE(game, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.open_list) f->Find(row.open_list)->SetActive(true);
    // Puts the game above the rest panel's navigator while the panel is still showing, which is
    // the situation the watch has to repair.
    Menu().mih->AttachOrTopNavi(game);  // a game takes the top of the hub
    ASSERT_EQ(TopNavi(), game);
    // 66 frames, slightly more than a second, so a check that runs once a second has come round at
    // least once.
    h.RunFrames(kFps + 2);
    EXPECT_EQ(TopNavi() == RestNavi(), row.retaken);
    // Closed again so that the next row begins with no list but its own.
    if (row.open_list) f->Find(row.open_list)->SetActive(false);
  }
}

TEST_F(WatchTest, EscapeRunsTheBackActionAndNEndsThePart) {
  Start("RootScene");
  f->Tap(KeyCode::Escape);
  EXPECT_TRUE(h.log().Contains("no back")) << "the selection scene sets its own back action; the stand-in none";
  int backs = 0;
  // back is static and the menu runs whatever it holds at the key press, so a scene can replace it
  // without knowing the menu object.
  MenuManager::back = [&] { ++backs; };
  f->Tap(KeyCode::Escape);
  EXPECT_EQ(backs, 1);
  f->Tap(KeyCode::Backspace);
  EXPECT_EQ(backs, 1) << "only Escape runs it";

  Navigator::JumpTo({4, 1});
  ASSERT_TRUE(f->Settle());
  // Pressed while the intro dialog is still up: ending a part does not need it to have started.
  f->Tap(KeyCode::N);
  ASSERT_TRUE(f->Settle());
  EXPECT_EQ(Navigator::Location, (std::vector<int>{4, 2}));
  Navigator::JumpToScene("RootScene", true);
  ASSERT_TRUE(f->Settle());
  f->Tap(KeyCode::N);
  ASSERT_TRUE(f->Settle());
  EXPECT_EQ(h.engine().ActiveScene().Name(), "RootScene") << "an empty location reloads the selection scene";
  EXPECT_TRUE(h.log().Contains("Next tttttttttttttt"));
}

TEST_F(WatchTest, APhoneBuildShowsTheBackButtonOutsideLogoAndATvBuildLeavesIt) {
  struct Row {
    Target_Duan kind;
    const char* scene;
    bool shown;
  };
  // A TV build never touches it: it stays as the canvas sets it (hidden).
  const Row rows[] = {{Target_Duan::QEV, "RootScene", false},
                      {Target_Duan::QEV, "Fixture_U5_P2", false},
                      {Target_Duan::YiDong, "Logo", false},
                      {Target_Duan::YiDong, "RootScene", true},
                      {Target_Duan::YiDong, "Fixture_U5_P2", true}};
  Start("RootScene");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scene);
    Menu().target_duan = row.kind;
    Navigator::JumpToScene(row.scene, false);
    ASSERT_TRUE(f->Settle());
    EXPECT_EQ(f->Shown("backbtn"), row.shown);
  }
  int backs = 0;
  Menu().target_duan = Target_Duan::YiDong;
  h.RunFrames(1);
  // Set after the last jump, because entering a lesson scene makes the menu put its own back
  // action here.
  MenuManager::back = [&] { ++backs; };
  f->Find("backbtn")->GetComponent<platform::Button>()->Press();
  EXPECT_EQ(backs, 1) << "the touch button runs the back action";
}

}  // namespace
