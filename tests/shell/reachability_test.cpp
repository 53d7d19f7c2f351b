// The menu by remote keys only: every control of a page reachable from its first focus, and back always
// leaves.
#include "tests/shell/support/reachability.h"

#include <gtest/gtest.h>

#include "shell/menu_manager.h"
#include "tests/shell/support/fixture_part.h"
#include "tests/shell/support/lesson_fixture.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::GameObject;
using platform::KeyCode;
using RootScene::MenuManager;
using shell_test::MenuFixture;
using shell_test::Reachability;

// The members are declared in the order they depend on each other: the canvas needs the engine,
// and the key helper needs the engine and the canvas's input helper.
struct ReachabilityTest : ::testing::Test {
  ReachabilityTest() : f(h), reach(h, *f.Menu().mih) {}
  // Jumps to a unit and part, waits for the scene and presses Return, after which the part must
  // have started. A failed ASSERT here leaves this helper only, and the calling test goes on.
  void EnterAndStart(const std::vector<int>& loc) {
    Navigator::JumpTo(loc);
    ASSERT_TRUE(f.Settle());
    reach.Press(KeyCode::Return);
    h.RunFrames(1);
    auto* part = h.engine().FindObjectOfType<shell_test::FixturePart>();
    ASSERT_NE(part, nullptr) << h.engine().ActiveScene().Name();
    ASSERT_TRUE(part->Started());
  }
  // Leaves through the quit button of the open part list, as a child would.
  void QuitThroughThePartList() {
    // Walks down at most three rows and stops early on the quit button, whose object is named
    // "Button", or when nothing has the focus. The bound keeps a broken list from looping forever,
    // and the asserts below then report it.
    for (int i = 0; i < 3 && reach.Focused() && reach.Focused()->Name() != "Button"; ++i)
      reach.Press(KeyCode::DownArrow);
    ASSERT_NE(reach.Focused(), nullptr);
    ASSERT_EQ(reach.Focused()->Name(), "Button");
    reach.Press(KeyCode::Return);
    h.RunFrames(1);
    ASSERT_TRUE(f.Settle());
    EXPECT_EQ(h.engine().ActiveScene().Name(), "RootScene");
  }

  platform::testing::HeadlessEngine h;
  MenuFixture f;
  Reachability reach;
};

TEST_F(ReachabilityTest, TheIntroDialogReachesItsOkAndBackOpensThePartListWhoseQuitLeadsOut) {
  Navigator::JumpTo({4, 1});
  ASSERT_TRUE(f.Settle());
  // The lambda puts the focus back on the first control, so that the search can start again from
  // the same place.
  EXPECT_TRUE(reach.EveryButtonReachable(*f.Find("dialog"), [&] { f.Menu().rmn->SetPos(0, 0); }));
  reach.Press(KeyCode::Escape);
  h.RunFrames(1);
  ASSERT_TRUE(f.Shown("setting"));
  QuitThroughThePartList();
}

TEST_F(ReachabilityTest, BothPartListsReachEveryPartAndTheirQuitAndBackClosesThem) {
  struct Row {
    const char* name;
    std::vector<int> location;
    const char* panel;
    size_t buttons;
  };
  // The button count includes the quit button: five parts give 6 buttons, three parts give 4.
  const Row rows[] = {{"five parts", {4, 1}, "setting", 6},
                      {"three parts", {shell_test::kThreePartUnit, 2}, "setting", 4},
                      {"a unit review", {shell_test::kReviewUnit, 1}, "ingane/setting2", 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EnterAndStart(row.location);
    reach.Press(KeyCode::Escape);
    h.RunFrames(1);
    GameObject* panel = f.Find(row.panel);
    ASSERT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(Reachability::ActiveButtons(*panel).size(), row.buttons);
    auto* navi = MenuManager::NaviOf(panel);
    // In the ordinary list the search starts at the column of the part being played, so {4, 1}
    // starts at column 1 and the three-part row at column 2. The review list starts at column 1.
    const int column = std::string(row.panel) == "setting" ? row.location[1] : 1;
    EXPECT_TRUE(reach.EveryButtonReachable(*panel, [&] { navi->SetPos(0, column); }));
    reach.Press(KeyCode::Escape);
    EXPECT_FALSE(panel->ActiveSelf()) << "back closes the list";
  }
}

TEST_F(ReachabilityTest, TheRestPanelReachesItsButtonAndBackOpensThePartListWhoseQuitLeadsOut) {
  EnterAndStart({4, 1});
  f.Menu().tr_count = 0;       // the next counting minute brings the panel
  h.engine().SetTimeScale(0);  // the reminder counts unscaled minutes: no fixed steps meanwhile
  // 13 frames of 5 seconds make 65 seconds, just past one full minute.
  h.RunFrames(13, 5.0);
  h.engine().SetTimeScale(1);
  ASSERT_TRUE(f.Shown("timelimit"));
  auto* navi = MenuManager::NaviOf(f.Find("timelimit"));
  EXPECT_TRUE(reach.EveryButtonReachable(*f.Find("timelimit"), [&] { navi->SetPos(0, 0); }));
  reach.Press(KeyCode::Escape);
  h.RunFrames(1);
  ASSERT_TRUE(f.Shown("setting"));
  h.RunFrames(70);  // the rest panel's watch leaves the focus with the open list
  QuitThroughThePartList();
}

// Tests the checker itself: a button is added that the dialog's navigator does not know. The check
// must fail and name it, and must pass once the name is on the list of exceptions. Without this, a
// checker that approves everything would go unnoticed.
TEST_F(ReachabilityTest, AnUnreachableButtonIsNamed) {
  Navigator::JumpTo({4, 1});
  ASSERT_TRUE(f.Settle());
  GameObject* dialog = f.Find("dialog");
  GameObject* extra = h.engine().CreateObject("stray", dialog);
  extra->AddComponent<platform::Button>();
  const auto result = reach.EveryButtonReachable(*dialog, [&] { f.Menu().rmn->SetPos(0, 0); });
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("not reached: stray"), std::string::npos) << result.message();
  EXPECT_TRUE(reach.EveryButtonReachable(*dialog, [&] { f.Menu().rmn->SetPos(0, 0); }, {"stray"}));
}

}  // namespace
