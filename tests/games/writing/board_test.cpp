// The writing board panel in its scene of the unit bundle: the zones a finished letter covers, the tabs and the
// tone buttons.
#include <gtest/gtest.h>

#include "games/writing/cz_write_gui_handler.h"
#include "games/writing/linerender_animation.h"
#include "games/writing/writing_components.h"
#include "platform/anim/animator.h"
#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"
#include "tests/games/support/game_fixture.h"

namespace writing_test {
namespace {

using platform::GameObject;
using PY_Jiayouzhan::CZwriteGuiHandler;
using Strings = std::vector<std::string>;

class WritingBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done before the scene loads, because the scene contains these components.
    PY_Jiayouzhan::RegisterWritingComponents();
    ASSERT_TRUE(game.InstallBundle("QEV2/v1.0.3/py02.ab"));
    ASSERT_TRUE(game.LoadScene("PY02_WriteBoard"));
    h.RunFrames(1);
    board = h.engine().FindObjectOfType<CZwriteGuiHandler>();
    ASSERT_NE(board, nullptr);
    animator = h.engine().FindObjectOfType<PY_Jiayouzhan::LinerenderAnimation>();
    ASSERT_NE(animator, nullptr);
    // Connected once the scene is up, so zones starts empty and holds only what a test itself
    // causes.
    announced = CZwriteGuiHandler::ShowPartTri.Connect([this](int zone) { zones.push_back(zone); });
  }
  // The zones whose blink plays, in list order.
  Strings Blinking() const {
    Strings out;
    for (const auto& part : board->parts)
      if (part->GetComponent<platform::Animation>()->IsPlaying()) out.push_back(part->Name());
    return out;
  }
  Strings Names(int look) const {
    Strings out;
    for (const auto& tab : board->Tabs(look)) out.push_back(tab->Name());
    return out;
  }
  // Whether the first child of each tab is active. In looks 0 and 1 that child is off on the
  // chosen tab and on for the others; in look 2 it is the other way round.
  std::vector<bool> Marks(int look) const {
    std::vector<bool> out;
    for (const auto& tab : board->Tabs(look)) out.push_back(tab->GetChild(0)->ActiveSelf());
    return out;
  }

  // Declared before game, which is built on it and must be destroyed first.
  platform::testing::HeadlessEngine h;
  games_test::GameFixture game{h};
  CZwriteGuiHandler* board = nullptr;
  PY_Jiayouzhan::LinerenderAnimation* animator = nullptr;
  platform::ScopedConnection announced;
  std::vector<int> zones;
};

TEST_F(WritingBoard, ShowPartBlinksTheCoveredZonesAndAnnouncesTheirIndex) {
  // Markers: p1 at 1.627, p2 at -0.133, p3 at -1.867 (world heights).
  struct Case {
    float minh, maxh;
    Strings covered;
    int index;
  };
  // All three zones give 3. Otherwise p1 gives 1 and p3 gives 2, whether or not p2 is covered too,
  // and p2 alone gives 0, the same as no zone at all. In the last row the lower limit is p2's own
  // height, and p2 stays out.
  const Case cases[] = {
      {-2, 2, {"p1", "p2", "p3"}, 3},
      {0, 2, {"p1"}, 1},
      {-1, 1, {"p2"}, 0},
      {-2, 0, {"p2", "p3"}, 2},
      {-2, -1, {"p3"}, 2},
      {-1, 2, {"p1", "p2"}, 1},
      {5, 6, {}, 0},
      {-0.133f, 2, {"p1"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.minh << " to " << c.maxh);
    zones.clear();
    // A blink left playing by the case before would be taken for one of this case.
    for (const auto& part : board->parts) part->GetComponent<platform::Animation>()->Stop();
    board->ShowPart(c.minh, c.maxh);
    game.Advance(0.1);
    EXPECT_EQ(zones, std::vector<int>{c.index}) << "announced 0.1 s later";
    EXPECT_TRUE(Blinking().empty()) << "the blink waits a second";
    // Together with the 0.1 s above this makes 1.02 s, just past the second that the blink waits.
    game.Advance(0.92);
    EXPECT_EQ(Blinking(), c.covered);
    // Keeps the cases apart, so that nothing late from this one lands in the next one's list.
    game.Advance(1);
  }
}

TEST_F(WritingBoard, AFinishedLetterCountsFromItsOwnLowestPoint) {
  board->parts[1]->GetChild(0)->SetPosition({3.6f, 0.5f, 0});  // a marker between height 0 and the letter
  animator->gameObject().SetPosition({0, 1, 0});               // "o" from 1 up to about 3.2
  animator->SetLetter("o");
  animator->PlayAnimation(true);
  // ShowPart is not called here: the end of the animation has to reach the board and make it
  // announce the zone.
  ASSERT_TRUE(h.RunUntil([&] { return !zones.empty(); }, 600));
  // The index alone proves little, since p1 with p2 would also give 1. The list of blinking zones
  // below makes the difference: counted from height 0, the marker at 0.5 would be covered as well.
  EXPECT_EQ(zones, std::vector<int>{1});
  game.Advance(1);
  EXPECT_EQ(Blinking(), Strings{"p1"}) << "the marker below the letter is not covered";
}

TEST_F(WritingBoard, InitUiMakesTheTabsWithTheFirstPressed) {
  board->InitUI({"b", "a", "ang"});
  EXPECT_EQ(Names(0), (Strings{"b", "a", "ang"}));
  EXPECT_EQ(Names(1), (Strings{"b", "a", "ang"}));
  EXPECT_EQ(Names(2), (Strings{"b", "a", "ang"}));
  EXPECT_EQ(Marks(0), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(Marks(1), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(Marks(2), (std::vector<bool>{true, false, false}));
  // The label sits two levels down, inside the child whose activity Marks reads.
  EXPECT_EQ(board->Tabs(0)[2]->GetChild(0)->GetChild(0)->GetComponent<platform::Text>()->GetText(), "ang");
  EXPECT_FALSE(board->toneBtns->ActiveSelf()) << "b carries no tone";
  // The template leaves only at the end of the frame; until then the list holds it beside the
  // three new tabs.
  h.RunFrames(1);
  EXPECT_EQ(board->normallist->ChildCount(), 3u) << "the template is gone";

  // Choosing by letter and, further down, by pressing a tab must have the same effect: the marks
  // move and the tone buttons follow the new letter.
  board->SelectItem("a");
  EXPECT_TRUE(board->toneBtns->ActiveSelf());
  EXPECT_EQ(Marks(0), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Marks(2), (std::vector<bool>{false, true, false}));
  // A press hands over only the tab object, and the board has to find the letter from it: the
  // third tab of look 2 is "ang".
  board->PressCallBacck(board->Tabs(2)[2].Get());
  EXPECT_EQ(board->itemword, "ang");
  EXPECT_EQ(Marks(2), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(board->toneBtns->ActiveSelf());
}

TEST_F(WritingBoard, InitUiWithoutLettersOrWithoutATemplateChangesNothing) {
  board->InitUI({});
  h.RunFrames(1);
  // The one child is the template, kept so that a later InitUI can still use it.
  EXPECT_EQ(board->normallist->ChildCount(), 1u);
  EXPECT_TRUE(h.log().Contains("InitUI: no letters"));
  // Only one of the tab parents loses its template. The others still have theirs, yet no tab may
  // be made in them either, so the check has to come before any building.
  h.engine().DestroyImmediate(board->locknormallist->GetChild(0));
  board->InitUI({"b", "a"});
  h.RunFrames(1);
  EXPECT_TRUE(h.log().Contains("a tab parent has no tab template"));
  EXPECT_EQ(board->normallist->ChildCount(), 1u);
  EXPECT_TRUE(board->Tabs(0).empty());
}

TEST_F(WritingBoard, TheToneButtonsShowForTheLettersWithToneMarks) {
  for (const char* word : {"a",   "o",  "e",  "i",  "u",   "v",  "ai",  "an", "ang", "ao", "ei", "en",
                           "eng", "er", "ie", "in", "ing", "iu", "ong", "ou", "ui",  "un", "vn", "ve"})
    EXPECT_TRUE(CZwriteGuiHandler::CarriesTone(word)) << word;
  // The whole text must match, in lower case: "zhi" and "yuan" are refused although they contain
  // letters that carry a tone, and so are "A" and the empty text.
  for (const char* word : {"b", "zh", "y", "yuan", "w", "", "A", "zhi"})
    EXPECT_FALSE(CZwriteGuiHandler::CarriesTone(word)) << word;
  // Switched on first, so that the hiding has something to do.
  board->stepBtn->SetActive(true);
  board->HideStepAndAutoBtn();
  EXPECT_FALSE(board->stepBtn->ActiveSelf());
  EXPECT_FALSE(board->autoBtn->ActiveSelf());
}

}  // namespace
}  // namespace writing_test
