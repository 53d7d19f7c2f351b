// The selection screen by remote keys only, under the real menu canvas: every control of the base page and of each
// page reachable from its first focus with the direction keys, and back always leaves.
#include <gtest/gtest.h>

#include "tests/shell/selection_fixture.h"
#include "tests/shell/support/menu_fixture.h"
#include "tests/shell/support/reachability.h"

namespace shell_test {
namespace {

using platform::KeyCode;
using QEVUtils_1_0::RowMajorNavi;

// Walks the selection screen with key presses sent through the real menu, and checks that the
// buttons of a page can be reached from its first focus and that Escape leaves it. The constructor
// starts the menu, installs the application's content and jumps to the scene; only then is the
// reachability helper made. A typical test calls Confirm to open a page, hands
// EveryButtonReachable a function that restores the starting focus, then goes back and checks the
// depth. That restoring function matters because the search itself moves the focus.
struct SelectionByRemote : ::testing::Test {
  SelectionByRemote() : menu(h, {"Logo", false}) {
    CopyCommonBundle(platform::Paths::CacheFolder());
    InstallApplicationContent();
    h.engine().RegisterSceneDocument("RootScene", "Scenes/RootScene");
    // The course's own tables, not the menu fixture's.
    Navigator::LessonInfo.reset();
    SelectionScene::unitinfos.clear();
    h.RunFrames(2);
    Navigator::JumpToScene("RootScene", false);
    // An EXPECT, because a fatal gtest assertion returns and cannot be used in a constructor.
    EXPECT_TRUE(menu.Settle());
    reach = std::make_unique<Reachability>(h, *menu.Menu().mih);
  }
  // The body runs before the members are destroyed, so the content is uninstalled while the engine
  // and the menu still exist.
  ~SelectionByRemote() override { UninstallApplicationContent(); }

  SelectionScene* Controller() { return h.engine().FindObjectOfType<SelectionScene>(); }
  NavigatorStacker* Stack() { return Controller()->stacker.Get(); }
  GameObject* Page(const std::string& name) { return Stack()->content->FindChild(name); }
  GameObject* Button(const std::string& menu_button) { return Controller()->menu_buttons->FindChild(menu_button); }
  // Back at the first card with the strip at its start, as the screen opens.
  void FirstCard() {
    GameObject* strip = Controller()->selectioncontent.Get();
    auto* scroll = Controller()->_items_scroll->GetComponent<ScrollToSelection>();
    // A scroll still under way would move the strip again after its position is reset.
    scroll->moving = false;
    platform::Vec3 p = strip->LocalPosition();
    p.x = 0;
    strip->SetLocalPosition(p);
    Controller()->SelectionNavi()->SetPos(strip->GetChild(0));
    h.RunFrames(1);
  }
  // Focuses a menu button by keys from the first card and confirms it.
  void Confirm(GameObject* target) {
    FirstCard();
    // Goes up until the focus is on one of the menu buttons, then right along the row. No focus at
    // all also counts as not yet there and presses up; twelve presses are the limit.
    for (int i = 0; i < 12 && reach->Focused() != target; ++i)
      reach->Press(reach->Focused() && reach->Focused()->Parent() == Controller()->menu_buttons.Get()
                       ? KeyCode::RightArrow
                       : KeyCode::UpArrow);
    ASSERT_EQ(reach->Focused(), target);
    menu.Tap(KeyCode::Return);
  }
  std::function<void()> GridFirst(const std::string& page) {
    // Captures the name by value, since the function is called after GridFirst has returned, and
    // looks the navigator up at each call.
    return [this, page] {
      auto* grid = Stack()->GetNavi<RowMajorNavi>(page);
      // A page may name its own first control; without one the search starts at row 0, column 0.
      RootScene::NavigatorGroup* group = Stack()->GetGroup(page);
      if (group && group->FirstSelect) grid->SetPos(group->FirstSelect.Get());
      else grid->SetPos(0, 0);
      h.RunFrames(1);
    };
  }
  void Back() { menu.Tap(KeyCode::Escape); }

  // The order of these three matters: menu is built on h, and reach on both, and they are
  // destroyed in reverse.
  platform::testing::HeadlessEngine h;
  MenuFixture menu;
  std::unique_ptr<Reachability> reach;
};

TEST_F(SelectionByRemote, EveryMenuButtonAndAllCardsAreReachedAndBackAsksBeforeQuitting) {
  ASSERT_EQ(Controller()->selectioncontent->ChildCount(), 21u);
  EXPECT_TRUE(reach->EveryButtonReachable(*Page("selection"), [&] { FirstCard(); }, {"star0", "star1", "star2"}));
  Back();
  EXPECT_TRUE(Page("确认退出程序")->ActiveSelf());
  EXPECT_TRUE(reach->EveryButtonReachable(*Page("确认退出程序"), GridFirst("确认退出程序")));
  Back();
  EXPECT_FALSE(Page("确认退出程序")->ActiveSelf());
  EXPECT_EQ(Stack()->Depth(), 1u);
  EXPECT_FALSE(h.engine().QuitRequested());
}

TEST_F(SelectionByRemote, EachPageIsReachedByKeysAndBackClosesIt) {
  struct Row {
    const char* button;
    const char* page;
  };
  // QrLogin and Account are separate buttons that open the same login page, so each needs its own
  // row.
  const Row rows[] = {{"Intro", "课程介绍"},   {"Help", "帮助"},        {"Settings", "setting"},
                      {"QrLogin", "扫码登录"}, {"Account", "扫码登录"}, {"Quit", "确认退出程序"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    // Confirm starts from the first card, so no row depends on where the one before left the
    // focus.
    Confirm(Button(row.button));
    ASSERT_TRUE(Page(row.page)->ActiveSelf());
    EXPECT_EQ(Stack()->Depth(), 2u);
    EXPECT_TRUE(reach->EveryButtonReachable(*Page(row.page), GridFirst(row.page)));
    Back();
    EXPECT_FALSE(Page(row.page)->ActiveSelf());
    EXPECT_EQ(Stack()->Depth(), 1u);
  }
}

TEST_F(SelectionByRemote, BothIntroductionPagesAndTheTipAreReachedByKeys) {
  Confirm(Button("Intro"));
  GameObject* intro = Page("课程介绍");
  // Both introduction pages share one navigator, so the same start serves before and after the
  // page turns.
  const auto first_page = [&] {
    Stack()->GetNavi<RowMajorNavi>("课程介绍")->SetPos(0, 0);
    h.RunFrames(1);
  };
  EXPECT_TRUE(reach->EveryButtonReachable(*intro, first_page));
  menu.Tap(KeyCode::Return);  // the next page
  ASSERT_TRUE(intro->FindChild("Panel/p2")->ActiveSelf());
  EXPECT_TRUE(reach->EveryButtonReachable(*intro, first_page));
  Back();

  // Opened by a direct call, so this part tests the tip's own keys and not the way to it.
  Controller()->ShowTip(SelectionScene::kNotYetText, nullptr);
  EXPECT_TRUE(reach->EveryButtonReachable(*Page("Tip"), GridFirst("Tip")));
  menu.Tap(KeyCode::Return);
  EXPECT_FALSE(Page("Tip")->ActiveSelf()) << "its OK closes it";
}

TEST_F(SelectionByRemote, TheOpenOptionListIsReachedByKeysAndBackClosesItThenThePage) {
  Confirm(Button("Settings"));
  auto* settings = Stack()->GetNavi<RowMajorNavi>("setting");
  settings->SetPos(Controller()->timelimit->Object());
  h.RunFrames(1);
  menu.Tap(KeyCode::Return);
  ASSERT_TRUE(Controller()->timelimit->IsExpanded());
  // The parent of the rows limits the search to the open list, leaving out the settings page
  // behind it.
  GameObject* list = Controller()->timelimit->ListItems().front()->gameObject().Parent();
  auto* list_navi = Stack()->GetNavi<RowMajorNavi>("setting/Dropdown");
  EXPECT_TRUE(reach->EveryButtonReachable(*list, [&] {
    list_navi->SetPos(0, 0);
    h.RunFrames(1);
  }));
  // Two entries lie above the base page, so the first back closes only the list and the second the
  // page.
  Back();
  EXPECT_FALSE(Controller()->timelimit->IsExpanded());
  EXPECT_TRUE(Page("setting")->ActiveSelf());
  Back();
  EXPECT_FALSE(Page("setting")->ActiveSelf());
  EXPECT_EQ(Stack()->Depth(), 1u);
}

TEST_F(SelectionByRemote, TheLogOutConfirmationIsReachedByKeysAndBackClosesIt) {
  CacheHelper::s_session_token = "session";
  CacheHelper::s_credential = CacheHelper::Credential{55, "stored"};
  // The scene started logged out, so the new login has to be applied by hand before the log-out
  // button shows.
  Controller()->SyncButtons();
  Confirm(Button("Settings"));
  // Logged in, the page has one more button than in the test of all pages, so it is searched again
  // here.
  EXPECT_TRUE(reach->EveryButtonReachable(*Page("setting"), GridFirst("setting")));
  auto* settings = Stack()->GetNavi<RowMajorNavi>("setting");
  settings->SetPos(&Controller()->quitaccount0btn->gameObject());
  h.RunFrames(1);
  menu.Tap(KeyCode::Return);
  ASSERT_TRUE(Page("确认退出账号")->ActiveSelf());
  EXPECT_TRUE(reach->EveryButtonReachable(*Page("确认退出账号"), GridFirst("确认退出账号")));
  Back();
  EXPECT_FALSE(Page("确认退出账号")->ActiveSelf());
  // Back removes only the confirmation; the settings page stays open beneath it.
  EXPECT_EQ(Stack()->Depth(), 2u);
  // The login is static and would otherwise outlive this test's scene.
  CacheHelper::ResetForTests();
}

}  // namespace
}  // namespace shell_test
