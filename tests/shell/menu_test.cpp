// The in-game menu over scene changes: its state, the intro dialog, the part lists, one hub and one event
// system.
#include <gtest/gtest.h>

#include <memory>

#include "platform/assets/resources.h"
#include "platform/assets/texture.h"
#include "platform/settings/settings.h"
#include "platform/ui/graphic.h"
#include "shell/menu_manager.h"
#include "tests/shell/support/fixture_part.h"
#include "tests/shell/support/lesson_fixture.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::GameObject;
using platform::KeyCode;
using RootScene::MenuManager;
using shell_test::MenuFixture;
using State = RootScene::MenuManager::State;

// Base of the menu tests. A test calls Start itself, so it can choose the first scene and prepare
// settings beforehand. The engine h is declared before f, so the menu fixture built on it is
// destroyed first.
struct MenuTest : ::testing::Test {
  void Start(const std::string& first_scene = "RootScene") {
    f = std::make_unique<MenuFixture>(h, MenuFixture::Options{first_scene});
  }
  MenuManager& Menu() const { return f->Menu(); }
  // Counts over the whole log since the engine was made. Callers that want one step's lines take
  // the count before it and subtract, as with 'page_cecra' below.
  size_t Lines(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& e : h.log().Entries()) n += e.text.find(fragment) != std::string::npos;
    return n;
  }
  // Each match overwrites the one before, so the newest stays. With no match the result is empty,
  // and a search in it finds nothing, so the expectation fails rather than the test crashing.
  std::string LastLine(const std::string& fragment) const {
    std::string last;
    for (const auto& e : h.log().Entries())
      if (e.text.find(fragment) != std::string::npos) last = e.text;
    return last;
  }
  std::string Text(const std::string& key) const {
    auto* text = Navigator::Get<platform::Text>(key);
    return text ? text->GetText() : "<none>";
  }
  shell_test::FixturePart* Part() const { return h.engine().FindObjectOfType<shell_test::FixturePart>(); }
  // Enters a part and confirms its intro dialog, as a child does.
  void EnterAndStart(const std::vector<int>& loc) {
    // Locations count from zero: {4, 1} is unit 5 part 2, scene Fixture_U5_P2. A failed ASSERT
    // here leaves this helper, not the test that called it.
    Navigator::JumpTo(loc);
    ASSERT_TRUE(f->Settle());
    f->Tap(KeyCode::Return);
    ASSERT_TRUE(Part() && Part()->Started());
  }
  // The hub stores ICursorNavi pointers and the caller has a Component. The cast brings both to
  // one base type, so that the same object compares equal.
  bool OnHub(const platform::Component* navi) const {
    for (auto* attached : Menu().mih->NaviStack())
      if (dynamic_cast<const platform::Component*>(attached) == navi) return true;
    return false;
  }

  // Mutable because the const helpers above reach the log and the engine through it.
  mutable platform::testing::HeadlessEngine h;
  std::unique_ptr<MenuFixture> f;
};

TEST_F(MenuTest, TheStateFollowsTheSceneNameAndOnlyALessonGameShowsTheDialog) {
  struct Row {
    const char* scene;
    State state;
    bool dialog;
    bool back;  // the menu sets the back action
  };
  const Row rows[] = {
      {"Logo", State::SELECTION, false, false},          {"Login", State::SELECTION, false, false},
      {"RootScene", State::SELECTION, false, false},     {"CommonGame", State::COMMONPART, false, true},
      {"ExpandingPart", State::COMMONPART, false, true}, {"NextEpisode", State::COMMONPART, false, true},
      {"Fixture_U5_P2", State::GAMEPART, true, true},    {"rootscene", State::GAMEPART, true, true},
  };
  Start();
  // The name differs from RootScene in case alone. Compared without case it would land in
  // SELECTION; compared exactly it is a name the menu has no special rule for and counts as a
  // lesson game.
  MenuFixture::RegisterPartScene(h.engine(), "rootscene");  // names compare exactly
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scene);
    // The rows share one menu, so each row starts from the state the previous scene left behind.
    Navigator::JumpToScene(row.scene, true);
    ASSERT_TRUE(f->Settle());
    EXPECT_EQ(Menu().state, row.state);
    EXPECT_EQ(Menu().intialScene, row.scene);
    EXPECT_EQ(f->Shown("dialog"), row.dialog);
    EXPECT_FALSE(f->Shown("loading"));
    EXPECT_EQ(static_cast<bool>(MenuManager::back), row.back);
  }
  Navigator::JumpToScene("CommonGame", true);
  ASSERT_TRUE(f->Settle());
  EXPECT_EQ(Text("setting_title"), "第五单元");
}

TEST_F(MenuTest, TheDevelopmentProviderServesOnlyARunStartedInALessonScene) {
  struct Row {
    const char* first_scene;
    State state;
    bool placeholder;
  };
  const Row rows[] = {{"Logo", State::SELECTION, false},
                      {"RootScene", State::SELECTION, false},
                      {"Fixture_U5_P2", State::GAMEPART, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first_scene);
    // A separate engine per row, because the rule depends on the scene the run began in, and a
    // later jump in the same engine could not change that.
    platform::testing::HeadlessEngine engine;
    MenuFixture fixture(engine, MenuFixture::Options{row.first_scene});
    EXPECT_EQ(fixture.Menu().state, row.state);
    auto picture = Navigator::RegisterAsset<platform::Sprite>("answer");
    EXPECT_EQ(picture != nullptr, row.placeholder);
    if (picture) {
      // Pointers are compared, not contents: the placeholder is the very sprite the resources hand
      // out for "Menu/develop", although the asset was asked for as "answer".
      EXPECT_EQ(picture, platform::Resources::Load<platform::Sprite>("Menu/develop"));
    }
  }
}

TEST_F(MenuTest, TheIntroDialogComesAFrameLaterReadsTitleThenTextAndOkRunsItsActionsInOrder) {
  Start();
  shell_test::PackDialogVoices({{"t1", "Menu/develop"}, {"d1", "Menu/answer_open"}});
  (*Navigator::LessonInfo)[4][1].titleAudio = "t1";
  (*Navigator::LessonInfo)[4][1].dialogAudio = "d1";
  std::vector<std::pair<std::string, bool>> frames;  // active scene, dialog shown
  // LateUpdate gives one entry per frame, after that frame's updates. The delay between scene and
  // dialog can then be read as a distance between entries.
  auto watch = h.engine().AddHook(platform::Phase::LateUpdate,
                                  [&] { frames.emplace_back(h.engine().ActiveScene().Name(), f->Shown("dialog")); });
  // Drops what was played while the menu started, so that the exact list of voices below holds
  // this dialog's alone.
  h.audio().Clear();
  Navigator::JumpTo({4, 1});
  ASSERT_TRUE(f->Settle());
  // Disconnected before the list is searched: further frames would append to it and could
  // invalidate the iterators taken next.
  watch.Disconnect();
  const auto active =
      std::find_if(frames.begin(), frames.end(), [](const auto& e) { return e.first == "Fixture_U5_P2"; });
  const auto shown = std::find_if(frames.begin(), frames.end(), [](const auto& e) { return e.second; });
  ASSERT_NE(active, frames.end());
  ASSERT_NE(shown, frames.end());
  // If the scene is first active in entry 7, the dialog must first show in entry 8. A distance of
  // 0 would mean it came up in the same frame.
  EXPECT_EQ(shown - active, 1) << "one frame after the scene is active";
  EXPECT_EQ(Text("dialog_title"), "unit 5 part 2");
  EXPECT_EQ(Text("dialog_text"), "the intro of unit 5 part 2");
  ASSERT_NE(f->Focused(), nullptr);
  EXPECT_EQ(f->Focused()->Name(), "ok");
  // 704 frames, which is eleven seconds at 64 a second. The second voice follows the first, so the
  // wait has to cover both.
  h.RunFrames(64 * 11);  // both voices
  std::vector<std::string> voices;
  for (const auto& line : h.audio().Lines())
    if (line.starts_with("play ")) voices.push_back(line);
  EXPECT_EQ(voices, (std::vector<std::string>{"play t1 on dialog", "play d1 on dialog"}));

  f->Tap(KeyCode::Return);
  ASSERT_TRUE(Part()->Started());
  // The part noted these two flags at the moment it started. Looking at the menu now would show
  // the end state but not the order in which it was reached.
  EXPECT_FALSE(Part()->dialog_shown_at_start) << "the menu hides the dialog first";
  EXPECT_FALSE(Part()->shell_navi_on_hub_at_start) << "then takes its navigator off the hub";
  EXPECT_FALSE(f->Shown("dialog"));
  EXPECT_EQ(f->Focused()->Name(), "Done") << "the game's own navigator is on top again";
}

TEST_F(MenuTest, ADialogWithoutATitleVoiceReadsOnlyItsText) {
  Start();
  shell_test::PackDialogVoices({{"d1", "Menu/answer_open"}});
  (*Navigator::LessonInfo)[4][1].dialogAudio = "d1";
  h.audio().Clear();
  Navigator::JumpTo({4, 1});
  ASSERT_TRUE(f->Settle());
  // No titleAudio is set here, so the text's voice has to start without a title voice ending
  // before it.
  h.RunFrames(64 * 4);
  std::vector<std::string> voices;
  for (const auto& line : h.audio().Lines())
    if (line.starts_with("play ")) voices.push_back(line);
  EXPECT_EQ(voices, (std::vector<std::string>{"play d1 on dialog"}));
}

TEST_F(MenuTest, TwoQuickJumpsShowNoDialogOfTheFirst) {
  Start();
  std::vector<std::string> shown_titles;
  auto watch = h.engine().AddHook(platform::Phase::LateUpdate, [&] {
    if (f->Shown("dialog")) shown_titles.push_back(Text("dialog_title"));
  });
  Navigator::JumpTo({4, 1});
  // Stops as soon as the menu has taken over the first scene's name, at most 300 frames on. Settle
  // would run on until the first dialog is up, and the overlap under test would be lost.
  ASSERT_TRUE(h.RunUntil([&] { return !Navigator::IsJumping() && Menu().intialScene == "Fixture_U5_P2"; }, 300));
  Navigator::JumpTo({4, 2});  // before the first scene's follow-up
  ASSERT_TRUE(f->Settle());
  // Without this an empty list would pass the loop below with nothing compared.
  ASSERT_FALSE(shown_titles.empty());
  for (const auto& title : shown_titles) EXPECT_EQ(title, "unit 5 part 3");
}

TEST_F(MenuTest, BackInATeachingUnitOpensThePartListMarkedUpToTheFurthestPartAndClosesIt) {
  Start();
  // The key carries the unit's index and the value the furthest part's index, both from zero. With
  // 2 stored, i = 0, 1 and 2 are marked reached, and parts 4 and 5 are not.
  platform::Settings::Default().SetInt("progress_4", 2);
  EnterAndStart({4, 1});
  f->Tap(KeyCode::Escape, 1);
  ASSERT_TRUE(f->Shown("setting"));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(f->Shown("setting/layout/part" + std::to_string(i + 1)));
    EXPECT_EQ(f->Shown("setting/layout/part" + std::to_string(i + 1) + "/reached"), i <= 2);
  }
  // The marker shows where the child is now, not how far they got: part index 1 stands at label
  // name2, while the progress above goes up to part 3.
  EXPECT_EQ(f->Find("setting/cur")->Position(), f->Find("setting/name/name2")->Position());
  h.RunFrames(1);
  ASSERT_NE(f->Focused(), nullptr);
  EXPECT_EQ(f->Focused()->Name(), "part2") << "row 0, column 1, one frame later";
  const size_t closes = Lines("Trace: 'page_cecra'");
  f->Tap(KeyCode::Escape);
  EXPECT_FALSE(f->Shown("setting"));
  // Hiding the panel is not enough. If its navigator stayed on the hub, the invisible list could
  // go on receiving the keys.
  EXPECT_FALSE(OnHub(MenuManager::NaviOf(Menu().setting.Get())));
  EXPECT_EQ(Lines("Trace: 'page_cecra'") - closes, 1u);
  EXPECT_NE(LastLine("Trace: 'page_cecra'").find("\"type\":1"), std::string::npos) << "closed with the back key";

  // The reopened list starts on part2 again, the current part, so one step right reaches part3,
  // whose location is {4, 2}.
  f->Tap(KeyCode::Escape);
  f->Tap(KeyCode::RightArrow);
  f->Tap(KeyCode::Return);  // the third part
  ASSERT_TRUE(f->Settle());
  EXPECT_EQ(Navigator::Location, (std::vector<int>{4, 2}));
  EXPECT_EQ(h.engine().ActiveScene().Name(), "Fixture_U5_P3");
}

TEST_F(MenuTest, PartButtonsPastTheUnitsPartsAreHiddenOutOfTheTargetsAndDoNothing) {
  Start();
  EnterAndStart({shell_test::kThreePartUnit, 1});
  f->Tap(KeyCode::Escape, 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f->Shown("setting/layout/part" + std::to_string(i + 1)), i < 3) << i;
  auto* navi = MenuManager::NaviOf(Menu().setting.Get());
  // Hidden buttons leave the target list as well, so the arrow keys cannot move the focus onto
  // something that is not drawn.
  EXPECT_EQ(navi->_targets.size(), 4u) << "the quit button and three parts";
  for (const char* key : {"setting_4", "setting_5"})
    EXPECT_EQ(Navigator::Get<platform::Button>(key)->on_click.RuntimeListenerCount(), 0u) << key;
  // Exactly one listener: a second one left over from an earlier binding would start the jump
  // twice on a single press.
  EXPECT_EQ(Navigator::Get<platform::Button>("setting_3")->on_click.RuntimeListenerCount(), 1u);
}

TEST_F(MenuTest, AReviewUnitUsesTheSecondListWhoseButtonsCloseItOrLeaveWithTheClassTimingClosed) {
  Start();
  EnterAndStart({shell_test::kReviewUnit, 1});
  f->Tap(KeyCode::Escape, 2);
  EXPECT_TRUE(f->Shown("ingane/setting2"));
  EXPECT_FALSE(f->Shown("setting"));
  EXPECT_EQ(f->Focused()->Name(), "btn2") << "column 1";
  // The middle button just closes the list and the part goes on. The list is therefore opened
  // again to reach btn1, which leaves the part.
  f->Tap(KeyCode::Return);
  EXPECT_FALSE(f->Shown("ingane/setting2"));
  f->Tap(KeyCode::Escape, 2);
  f->Tap(KeyCode::LeftArrow);
  EXPECT_EQ(f->Focused()->Name(), "btn1");
  const size_t outs = Lines("Trace: 'class_out'");
  f->Tap(KeyCode::Return);
  // Read before the wait for the jump, so the timing is closed on the way out and not by the
  // selection scene once it has loaded.
  EXPECT_EQ(Lines("Trace: 'class_out'") - outs, 1u) << "the class timing closes";
  ASSERT_TRUE(f->Settle());
  EXPECT_EQ(h.engine().ActiveScene().Name(), "RootScene");
  EXPECT_FALSE(f->Shown("ingane/setting2"));
}

TEST_F(MenuTest, TheQuitButtonOfThePartListReturnsToTheSelectionSceneAlsoAfterASceneJump) {
  Start();
  EnterAndStart({4, 1});
  f->Tap(KeyCode::Escape, 2);
  f->Tap(KeyCode::DownArrow);
  EXPECT_EQ(f->Focused()->Name(), "Button");
  f->Tap(KeyCode::Return);
  ASSERT_TRUE(f->Settle());
  EXPECT_EQ(h.engine().ActiveScene().Name(), "RootScene");
  EXPECT_EQ(Menu().state, State::SELECTION);
  Navigator::JumpToScene("CommonGame", true);
  ASSERT_TRUE(f->Settle());
  // The part buttons' actions belong to the unit that bound them and are gone after the jump. The
  // quit button pressed below must still work in the same scene.
  EXPECT_EQ(Navigator::Get<platform::Button>("setting_1")->on_click.RuntimeListenerCount(), 0u);
  Navigator::Register("setting");
  Navigator::Get<platform::Button>("setting_quit")->Press();
  ASSERT_TRUE(f->Settle());
  EXPECT_EQ(h.engine().ActiveScene().Name(), "RootScene");
}

TEST_F(MenuTest, BackControlChecksTheLocationAgainstTheUnitListAndTheNameLabels) {
  struct Row {
    const char* name;
    std::vector<int> location;
    const char* logged;
    bool opens;
  };
  // {9, 0} fails on the unit, so nothing opens. {4, 7} has a valid unit but would need a label
  // name8; that costs the marker its place, yet the list still opens.
  const Row rows[] = {
      {"no location", {}, "Location invalid", false},
      {"unit past the list", {9, 0}, "is not in the unit list", false},
      {"negative unit", {-1, 0}, "is not in the unit list", false},
      {"part past the names", {4, 7}, "has no name label", true},
  };
  Start();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one menu. A list left open by an earlier row would otherwise count as opened
    // by this one.
    Menu().setting->SetActive(false);
    Navigator::Location = row.location;
    const size_t logged = Lines(row.logged);
    // Called directly, because in the selection scene the menu sets no back action that Escape
    // could run.
    Menu().BackControl();
    h.RunFrames(2);
    EXPECT_EQ(Lines(row.logged) - logged, 1u);
    EXPECT_EQ(f->Shown("setting"), row.opens);
  }
}

TEST_F(MenuTest, OnlyTheCanvasHubAndEventSystemStayEnabled) {
  Start("RootScene");
  GameObject* scene_events = nullptr;
  for (GameObject* root : h.engine().ActiveScene().RootObjects())
    if (root->Name() == "EventSystem") scene_events = root;
  ASSERT_NE(scene_events, nullptr);
  EXPECT_FALSE(scene_events->ActiveSelf());
  // Relies on the hub being on the scene's third root object. The null check below stops the test
  // if another object stands there.
  auto* scene_hub = h.engine().ActiveScene().RootObjects()[2]->GetComponent<QEVUtils_1_0::MultiInputHelper>();
  ASSERT_NE(scene_hub, nullptr);
  // The scene's event system is switched off as a whole object, its hub just as a component, hence
  // ActiveSelf above and Enabled here.
  EXPECT_FALSE(scene_hub->Enabled());
  EXPECT_TRUE(f->Shown("EventSystem_MenuCanvas"));
  EXPECT_TRUE(Menu().mih->IsActiveAndEnabled());
  EXPECT_TRUE(Menu().eventSystem->IsActiveAndEnabled());
}

}  // namespace
