// The selection screen: the focus at the opening, the account area, the back action over the page stack, quitting,
// the login page, the parallax of the background strip, and the settings and log-out pages.
#include <gtest/gtest.h>

#include "platform/ui/scroll_rect.h"
#include "tests/shell/selection_fixture.h"

namespace shell_test {
namespace {

// Runs the real selection scene in a headless engine and reads the outcome from the focus hub, the
// page stack, the settings store, the log and the audio record. Visit loads a fresh scene, so the
// controller, its stack and its cards are new objects afterwards, while the login, the last
// location and the stored minutes are statics or settings that a test puts in place before it.
// MarkTraces sets the point from which Traces reads, so it goes right before the action under
// test. Pages open by button presses or direct controller calls, and each open page adds one to
// the stack's depth of 1.
struct Selection : SelectionFixture, ::testing::Test {
  GameObject* LoginEntry() { return Controller()->menu_buttons->GetChild(0); }
  bool EntryIsTarget() {
    for (const auto& t : SelectionNavi()->_targets)
      if (t.Get() == LoginEntry()) return true;
    return false;
  }
  // Counts instead of stopping at the first match, so an entry added twice shows as 2 where
  // EntryIsTarget would still say true.
  size_t EntryCount() {
    size_t n = 0;
    for (const auto& t : SelectionNavi()->_targets) n += t.Get() == LoginEntry();
    return n;
  }
  platform::Dropdown* List() { return Controller()->timelimit.Get(); }
  // Changes only the static login state. A screen already open shows it after SyncButtons; a later
  // Visit starts with it.
  void LogIn(int account_id) {
    CacheHelper::s_session_token = "session-token-for-the-test";
    CacheHelper::s_credential = CacheHelper::Credential{account_id, "stored-token"};
  }
};

TEST_F(Selection, TheFocusLandsOnTheFirstCardOrOnTheUnitLastPlayed) {
  struct Case {
    std::vector<int> prev;
    size_t card;
    const char* voice;
  };
  // The first number of prev is the unit and serves as the card index; an empty location means
  // card 0. The voices count from one, so card 4 plays PY_keming05, while card 20, the last of the
  // 21, has a voice of its own.
  const Case cases[] = {{{}, 0, "PY_keming01"}, {{4, 2}, 4, "PY_keming05"}, {{20, 1}, 20, "PY_fuxike"}};
  for (const Case& c : cases) {
    // Has to be set before Visit, because the scene picks its first focus while it sets up.
    Navigator::PrevLocation = c.prev;
    h.audio().Clear();
    Visit();
    EXPECT_EQ(Strip()->ChildCount(), 21u);
    EXPECT_EQ(hub->GetPos(), ScreenOf(Card(c.card))) << c.card;
    EXPECT_EQ(TopOfHub(), SelectionNavi());
    EXPECT_TRUE(SelectionNavi()->Enabled());
    EXPECT_EQ(Controller()->_items_scroll->GetComponent<ScrollToSelection>()->cur_sel, static_cast<int>(c.card));
    EXPECT_EQ(Plays().back(), std::string("play ") + c.voice + " on Stacker");
  }
}

TEST_F(Selection, AUnitLastPlayedWithoutACardPutsTheFocusOnTheFirst) {
  // Unit 40 lies beyond the last card, index 20, so the screen falls back to card 0 and logs why.
  Navigator::PrevLocation = {40, 0};
  Visit();
  EXPECT_EQ(hub->GetPos(), ScreenOf(Card(0)));
  EXPECT_TRUE(h.log().Contains("the unit last played (40) has no card"));
}

TEST_F(Selection, TheStripScrollsToTheFocusedCardAndTheBackgroundFollows) {
  Visit();
  // Eight steps take the focus from card 0 to card 8, far enough that the strip has to scroll.
  for (int i = 0; i < 8; ++i) Tap(platform::KeyCode::RightArrow);
  // The scroll runs over several frames, so positions are compared only once it has stopped, with
  // 600 frames as the limit.
  ASSERT_TRUE(h.RunUntil([&] { return !Controller()->_items_scroll->GetComponent<ScrollToSelection>()->moving; }, 600));
  GameObject* cards = Strip();
  GameObject* bg = Controller()->_bg_scroll->gameObject().GetChild(0)->GetChild(0);
  EXPECT_LT(cards->LocalPosition().x, 0);
  EXPECT_LT(bg->LocalPosition().x, 0) << "the background moves with the cards";
  EXPECT_GT(bg->LocalPosition().x, cards->LocalPosition().x) << "and less far";
}

// ParallaxX is a static function of plain numbers, so this test needs no scene and no fixture.
TEST(Parallax, TheBackgroundMovesInProportionWithinItsEnds) {
  struct Case {
    const char* what;
    float x, card_view, card_content, bg_view, bg_content, expected;
  };
  // Each strip can travel its content width less its viewport. Half way, the cards have moved 1000
  // of 3000 - 1000 = 2000, so the background moves half of 2000 - 1000 = 1000, giving -500. At
  // -2600 the ratio 1.3 is held at 1, giving -1000. Cards of width 1000 or 600 in a viewport of
  // 1000 leave a travel of zero or less, which must give 0 and not a division by zero or a
  // reversed sign.
  const Case cases[] = {
      {"at the start", 0, 1000, 3000, 1000, 2000, 0},
      {"half way", -1000, 1000, 3000, 1000, 2000, -500},
      {"at the end", -2000, 1000, 3000, 1000, 2000, -1000},
      {"past the end: clamped", -2600, 1000, 3000, 1000, 2000, -1000},
      {"cards that fit their viewport", -10, 1000, 1000, 1000, 2000, 0},
      {"cards narrower than their viewport", 0, 1000, 600, 1000, 2000, 0},
      {"a background that fits its viewport", -1000, 1000, 3000, 1000, 1000, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(SelectionScene::ParallaxX(c.x, c.card_view, c.card_content, c.bg_view, c.bg_content), c.expected)
        << c.what;
}

TEST_F(Selection, TheAccountAreaIsAFocusTargetOnlyWhileLoggedOut) {
  Visit();
  // Child 0 of the entry is the logged-out view and child 1 the logged-in one; exactly one of them
  // is active at a time.
  EXPECT_TRUE(LoginEntry()->GetChild(0)->ActiveSelf());
  EXPECT_FALSE(LoginEntry()->GetChild(1)->ActiveSelf());
  EXPECT_EQ(EntryCount(), 1u);
  EXPECT_FALSE(Controller()->quitaccount0btn->gameObject().ActiveSelf());
  // SyncButtons may run again with nothing changed, so it must not append the entry to the targets
  // a second time.
  Controller()->SyncButtons();
  EXPECT_EQ(EntryCount(), 1u) << "added once";

  LogIn(4321);
  Controller()->SyncButtons();
  EXPECT_FALSE(LoginEntry()->GetChild(0)->ActiveSelf());
  EXPECT_TRUE(LoginEntry()->GetChild(1)->ActiveSelf());
  EXPECT_EQ(LoginEntry()->GetChild(1)->GetChild(1)->GetComponent<platform::Text>()->GetText(), "4321");
  EXPECT_EQ(Controller()->userid, "4321");
  EXPECT_FALSE(EntryIsTarget());
  EXPECT_TRUE(Controller()->quitaccount0btn->gameObject().ActiveSelf());

  // The token stays, so the screen still counts as logged in, but without a credential there is no
  // account number to show.
  CacheHelper::s_credential.reset();
  Controller()->SyncButtons();
  EXPECT_EQ(Controller()->userid, "未登录") << "logged in without a stored credential";

  Visit();  // logged in at the scene's start
  EXPECT_FALSE(EntryIsTarget());
  // Dropping the token is what logs the screen out. The entry was not a target at this scene's
  // start, so the first call has to add it and the second has to leave it alone.
  CacheHelper::s_session_token.reset();
  Controller()->SyncButtons();
  Controller()->SyncButtons();
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(Selection, BackOnTheBasePageAsksBeforeQuittingAndBackAgainStays) {
  Visit();
  ASSERT_TRUE(RootScene::MenuManager::back);
  MarkTraces();
  // The same callback does both jobs: at depth 1 it opens the quit page, and at depth 2 it closes
  // the page on top.
  RootScene::MenuManager::back();
  EXPECT_EQ(Stack()->Depth(), 2u);
  EXPECT_TRUE(Page("确认退出程序")->ActiveSelf());
  EXPECT_EQ(Traces(), std::vector<std::string>{"page_exit"});
  // The new page's focus needs frames to reach the hub.
  h.RunFrames(2);
  EXPECT_EQ(hub->GetPos(), ScreenOf(Page("确认退出程序/Panel/No"))) << "the focus on staying";

  RootScene::MenuManager::back();
  EXPECT_EQ(Stack()->Depth(), 1u);
  EXPECT_FALSE(Page("确认退出程序")->ActiveSelf());
  // Leaving the page by back counts as the answer no, so its trace is sent as the page closes.
  EXPECT_EQ(Traces(), (std::vector<std::string>{"page_exit", R"(page_exit {"exit_info":"no"})"}));
  EXPECT_FALSE(h.engine().QuitRequested());
}

TEST_F(Selection, ConfirmingTheQuitTracesYesAndNeverTheDeferredNo) {
  Visit();
  MarkTraces();
  Controller()->NaviBack();
  Page("确认退出程序/Panel/Yes")->GetComponent<platform::Button>()->Press();
  EXPECT_TRUE(h.engine().QuitRequested());
  EXPECT_EQ(Traces(), (std::vector<std::string>{"page_exit", R"(page_exit {"exit_info":"yes"})"}));
  // Closing the page is the moment a pending no would be sent. The engine only records the quit
  // request, so the test can still go on to this step.
  Stack()->NavigateBack();
  EXPECT_EQ(Traces().size(), 2u) << "the deferred no was dropped";
}

TEST_F(Selection, PagesOfTheMenuButtonsOpenWithTheirTracesAndCloseWithBack) {
  Visit();
  struct Case {
    const char* button;
    const char* page;
    std::vector<std::string> traces;  // opening, then closing with back
  };
  // Only the introduction sends a second trace when it closes; for the other two pages the list
  // holds the opening trace alone.
  const Case cases[] = {
      {"Intro", "课程介绍", {"click_intro", R"(click_intro {"intro_info":"back"})"}},
      {"Help", "帮助", {"help"}},
      {"Settings", "setting", {"click_setting"}},
  };
  for (const Case& c : cases) {
    MarkTraces();
    Controller()->menu_buttons->FindChild(c.button)->GetComponent<platform::Button>()->Press();
    EXPECT_TRUE(Page(c.page)->ActiveSelf()) << c.page;
    EXPECT_EQ(Stack()->Depth(), 2u) << c.page;
    RootScene::MenuManager::back();
    EXPECT_FALSE(Page(c.page)->ActiveSelf()) << c.page;
    EXPECT_EQ(Traces(), c.traces) << c.page;
    EXPECT_EQ(TopOfHub(), SelectionNavi()) << c.page;
  }
}

TEST_F(Selection, TheLoginPageClosesWhatIsOpenFirst) {
  Visit();
  Controller()->menu_buttons->FindChild("Settings")->GetComponent<platform::Button>()->Press();
  List()->Show();
  ASSERT_TRUE(List()->IsExpanded());
  // The base page, the settings page and the open option list make three entries.
  ASSERT_EQ(Stack()->Depth(), 3u);
  h.audio().Clear();
  MarkTraces();
  // The argument names where the login was asked for and ends up as "from" in the trace. The stack
  // goes from 3 down to the base page, then up to 2 with the login page.
  Controller()->ClickLogin("设置页");
  EXPECT_FALSE(List()->IsExpanded());
  EXPECT_FALSE(Page("setting")->ActiveSelf());
  EXPECT_EQ(Stack()->Depth(), 2u);
  EXPECT_TRUE(Page("扫码登录")->ActiveSelf());
  EXPECT_EQ(Traces(), std::vector<std::string>{R"(page_login {"from":"\u8BBE\u7F6E\u9875"})"});  // 设置页
  EXPECT_EQ(Plays().back(), "play PY_tongyong3 on Stacker");
  EXPECT_TRUE(h.log().Contains("展示登录界面内"));
  RootScene::MenuManager::back();
  EXPECT_EQ(Stack()->Depth(), 1u) << "until the QR panel comes, back closes the page";
}

TEST_F(Selection, RestMinutesAreStoredAndTracedFromTheSecondChangeOfAVisit) {
  struct Case {
    const char* what;
    std::optional<int> stored;
    std::vector<int> choices;
    std::vector<int> stored_after;  // "tr" after each choice
    std::vector<std::string> traces;
  };
  // Options 0, 1 and 2 stand for 20, 40 and 60 minutes, and the first change of the list in a
  // visit is never traced. With 60 stored, the set-up itself uses up that change, so choosing 20
  // is traced. With 40 stored the list does not move at set-up, so choosing 60 is stored silently
  // and only the following 20 is traced.
  const Case cases[] = {
      {"stored 60: the set-up moves the list untraced", 60, {0}, {20}, {R"(eyecare {"which_time":20})"}},
      {"stored 40: the first choice goes untraced", 40, {2, 0}, {60, 20}, {R"(eyecare {"which_time":20})"}},
      {"nothing stored reads 40; the option in force is no change",
       std::nullopt,
       {1, 0, 2},
       {40, 20, 60},
       {R"(eyecare {"which_time":60})"}},
      {"a value the list cannot show leaves the list", 35, {0, 2}, {20, 60}, {R"(eyecare {"which_time":60})"}},
  };
  for (const Case& c : cases) {
    // The rows share one store, so the minutes left by the previous row have to go first.
    Store().DeleteKey("tr");
    if (c.stored) Store().SetInt("tr", *c.stored);
    Visit();
    // An empty optional never equals 60, so the row with nothing stored skips this check.
    if (c.stored == 60) {
      EXPECT_EQ(List()->Value(), 2) << c.what;
    }
    MarkTraces();
    for (size_t i = 0; i < c.choices.size(); ++i) {
      List()->SetValue(c.choices[i]);
      EXPECT_EQ(RootScene::MenuManager::tr(), c.stored_after[i]) << c.what;
    }
    EXPECT_EQ(Traces(), c.traces) << c.what;
  }
}

TEST_F(Selection, TheOptionListTakesTheRemoteAndBackGivesItToTheSettingsPage) {
  Store().SetInt("tr", 60);
  Visit();
  Controller()->menu_buttons->FindChild("Settings")->GetComponent<platform::Button>()->Press();
  h.RunFrames(2);
  auto* settings_navi = Stack()->GetNavi<QEVUtils_1_0::RowMajorNavi>("setting");
  ASSERT_EQ(TopOfHub(), settings_navi);
  EXPECT_EQ(settings_navi->_targets.size(), 3u) << "the log-out button shows only while logged in";
  EXPECT_EQ(Controller()->dangqianbanben_text->GetText(), "1.0.4");

  List()->Show();
  // The open list has a navigator of its own, registered under the path of the dropdown within its
  // page.
  auto* list_navi = Stack()->GetNavi<QEVUtils_1_0::RowMajorNavi>("setting/Dropdown");
  EXPECT_EQ(TopOfHub(), list_navi);
  EXPECT_EQ(Stack()->Depth(), 3u);
  const auto rows = List()->ListItems();
  ASSERT_EQ(list_navi->_targets.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(list_navi->_targets[i].Get(), &rows[i]->gameObject());
  h.RunFrames(2);
  EXPECT_EQ(hub->GetPos(), ScreenOf(&rows[2]->gameObject())) << "the focus on the option in force";

  RootScene::MenuManager::back();
  EXPECT_FALSE(List()->IsExpanded());
  EXPECT_EQ(Stack()->Depth(), 2u);
  EXPECT_EQ(TopOfHub(), settings_navi);

  List()->Show();
  h.RunFrames(2);
  // With 60 in force the focus starts on row 2, so one step up reaches row 1, which is 40 minutes.
  Tap(platform::KeyCode::UpArrow);
  Tap(platform::KeyCode::Return);
  h.RunFrames(3);
  EXPECT_FALSE(List()->IsExpanded());
  EXPECT_EQ(RootScene::MenuManager::tr(), 40) << "the option above 60 minutes";
  EXPECT_EQ(Stack()->Depth(), 2u) << "a choice closes the list's entry too";
  EXPECT_EQ(TopOfHub(), settings_navi);
}

TEST_F(Selection, ClearingTheCacheKeepsTheLoginAndForgetsTheRestMinutes) {
  LogIn(77);
  Store().SetInt("tr", 60);
  Visit();
  Controller()->settingbtn->Press();
  Page("setting/ClearCache")->GetComponent<platform::Button>()->Press();
  EXPECT_TRUE(CacheHelper::s_session_token);
  EXPECT_EQ(CacheHelper::GetCredential().account_id, 77);
  EXPECT_EQ(RootScene::MenuManager::tr(), 40);
  // With "tr" gone the minutes read as the default 40, which is option 1, so the list has to move
  // from option 2.
  EXPECT_EQ(List()->Value(), 1) << "the list shows the minutes in force";
}

TEST_F(Selection, LoggingOutTracesYesAndReloadsTheScreenLoggedOut) {
  LogIn(77);
  Visit();
  // Kept only to tell the reloaded controller from this one. The reload replaces the scene, so the
  // pointer is compared and not followed afterwards.
  SelectionScene* before = Controller();
  Controller()->settingbtn->Press();
  MarkTraces();
  Controller()->quitaccount0btn->Press();
  EXPECT_TRUE(Page("确认退出账号")->ActiveSelf());
  Page("确认退出账号/Panel/Yes")->GetComponent<platform::Button>()->Press();
  EXPECT_FALSE(CacheHelper::s_session_token);
  EXPECT_EQ(CacheHelper::GetCredential().account_id, -1);
  // Waits for a different controller that has also started, since the old one can still be found
  // until the reload happens.
  ASSERT_TRUE(h.RunUntil([&] { return Controller() && Controller() != before && Controller()->HasStarted(); }, 60));
  h.RunFrames(2);
  EXPECT_EQ(Traces(), (std::vector<std::string>{"exit", R"(exit {"exit_info":"yes"})"}));
  EXPECT_TRUE(EntryIsTarget());
  // Stack() is now the new scene's stack, and the trace mark lives in the fixture, so a no sent at
  // any point since the mark would be counted.
  Stack()->NavigateBack();
  EXPECT_EQ(Traces().size(), 2u) << "the deferred no is never sent";
}

}  // namespace
}  // namespace shell_test
