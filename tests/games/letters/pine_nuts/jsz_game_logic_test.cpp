// Pine-nut picking on the headless engine: unit 6's table and bundle, voices of known lengths.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/letters/pine_nuts/jsz_game_logic.h"
#include "platform/settings/settings.h"
#include "platform/ui/rect_transform.h"
#include "tests/games/letters/letters_fixture.h"

namespace letters_test {
namespace {

using QEV_PICKPINENUTS_1_0::JSZ_Attribute;
using QEV_PICKPINENUTS_1_0::JSZ_GameLogic;

// The timing tests below add these lengths up, so changing one moves their checkpoints.
constexpr double kLetter = 0.6;  // every letter's voice
constexpr double kStart = 1.5;   // the start-picking voice

// Plays the picking game through its own state: curLetter is the letter asked for, cloneNutList
// holds the nuts still on the tree, and isStartAnswer is true while a pick is awaited. A test
// presses the dialog's OK, waits with UntilAsked and then picks.
class PineNutsTest : public LettersTest {
 protected:
  PineNutsTest() {
    SetUnit("M6");
    for (const char* name : {"PY_i", "PY_y", "PY_u", "PY_w", "PY_v", "PY_yi", "PY_wu", "PY_yu", "PY_yue", "PY_a"})
      game.Voice(std::string("PY06/Audios/AllLetters/") + name + ".mp3", kLetter);
    game.Voice("Audios/pinenuts/StartPickNuts.mp3", kStart);
    game.Voice("Audios/pinenuts/Right.mp3", 0.3);
    game.Voice("Audios/pinenuts/Wrong.mp3", 0.4);
    game.Voice("Audios/pinenuts/ye.mp3", 0.5);
    game.Voice("Audios/pinenuts/PickAllNuts.mp3", 0.7);
  }
  // Runs no frames of its own after loading; UntilAsked drives the game on to its first question.
  JSZ_GameLogic* Start() {
    if (!Load("PY06_PickPineNuts")) return nullptr;
    return h.engine().FindObjectOfType<JSZ_GameLogic>();
  }
  // Runs until a pick is awaited; false when none comes.
  bool UntilAsked(JSZ_GameLogic& g) {
    // 2000 frames are about 31 s at 64 frames a second.
    return h.RunUntil([&] { return g.isStartAnswer; }, 2000);
  }
  platform::GameObject* NutNamed(JSZ_GameLogic& g, const std::string& voice) {
    for (const auto& nut : g.cloneNutList)
      if (nut && nut->GetComponent<JSZ_Attribute>()->_name == voice) return nut.Get();
    return nullptr;
  }
  // The first nut whose letter equals the asked one after normalising, so its twin counts too.
  // Empty entries are passed over; null when no nut fits.
  platform::GameObject* RightNut(JSZ_GameLogic& g) {
    for (const auto& nut : g.cloneNutList)
      if (nut && JSZ_GameLogic::Normalised(nut->GetComponent<JSZ_Attribute>()->_name) ==
                     JSZ_GameLogic::Normalised(g.curLetter))
        return nut.Get();
    return nullptr;
  }
  // Null once every nut left is a right one, so it is to be called while other letters remain.
  platform::GameObject* WrongNut(JSZ_GameLogic& g) {
    for (const auto& nut : g.cloneNutList)
      if (nut && JSZ_GameLogic::Normalised(nut->GetComponent<JSZ_Attribute>()->_name) !=
                     JSZ_GameLogic::Normalised(g.curLetter))
        return nut.Get();
    return nullptr;
  }
};

TEST_F(PineNutsTest, ALetterAndItsTwinAreBothRightEitherWayRound) {
  JSZ_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  ASSERT_TRUE(UntilAsked(*g));
  struct Case {
    const char* asked;
    const char* picked;
    bool right;
  } cases[] = {{"PY_y", "PY_i", true},  {"PY_y", "PY_y", true},  {"PY_i", "PY_y", true},
               {"PY_i", "PY_i", true},  {"PY_u", "PY_w", true},  {"PY_w", "PY_u", true},
               {"PY_i", "PY_u", false}, {"PY_w", "PY_y", false}, {"PY_yu", "PY_yi", false}};
  // Normalised must map twins to one form: i with y and u with w, in both orders. Names that
  // merely begin alike, such as yu and yi, stay apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.asked) + " picked as " + c.picked);
    EXPECT_EQ(JSZ_GameLogic::Normalised(c.asked) == JSZ_GameLogic::Normalised(c.picked), c.right);
  }
  // In play: a nut of the twin letter is taken.
  platform::GameObject* nut = nullptr;
  for (const auto& n : g->cloneNutList)
    if (n->GetComponent<JSZ_Attribute>()->_name == "PY_i" || n->GetComponent<JSZ_Attribute>()->_name == "PY_y")
      nut = n.Get();
  // The nuts are dealt at random, so a deal without i and y is skipped rather than failed.
  if (!nut) GTEST_SKIP() << "this seed dealt neither";
  // The question is switched to the other twin, so the pick can be right only through normalising.
  g->curLetter = nut->GetComponent<JSZ_Attribute>()->_name == "PY_i" ? "PY_y" : "PY_i";
  const size_t before = g->cloneNutList.size();
  g->OnClickLetter(nut);
  // Leaves time for the right sound, 0.3 s, and the flight, after which the nut is off the list.
  game.Advance(2);
  EXPECT_EQ(g->cloneNutList.size(), before - 1) << "flew to the mascot";
}

TEST_F(PineNutsTest, ThreeRoundsAskEachLetterOnceAndEndWithOneNext) {
  JSZ_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->xuhao_str, "06");
  game.Menu().PressOk();
  std::vector<std::string> ends;
  for (int round = 0; round < JSZ_GameLogic::kRounds; ++round) {
    // Holds every question of the round, repeats included: a letter asked twice would leave seven
    // entries but only six different ones.
    std::multiset<std::string> asked;
    ASSERT_TRUE(UntilAsked(*g));
    ASSERT_EQ(g->cloneNutList.size(), 7u);
    std::set<std::string> dealt;
    for (const auto& nut : g->cloneNutList) {
      const std::string name = nut->GetComponent<JSZ_Attribute>()->_name;
      dealt.insert(name);
      const std::string shown = games::letters::TextIn(nut.Get())->GetText();
      EXPECT_EQ(shown, g->ShownText(name));
      const platform::Vec2 size = nut->GetComponent<platform::RectTransform>()->Size();
      // Sizes go by bytes, not characters: "a" is 1 and gets 128x175, "yi" is 2 and gets 174x238,
      // "yue" is 3 and gets 215x395. "ü" takes two bytes in UTF-8, so it is excluded by name to
      // get the size of a single letter.
      const platform::Vec2 wanted = shown.size() == 3 && shown != "ü"   ? platform::Vec2{215, 395}
                                    : shown.size() == 2 && shown != "ü" ? platform::Vec2{174, 238}
                                                                        : platform::Vec2{128, 175};
      EXPECT_EQ(size.x, wanted.x) << shown;
      EXPECT_EQ(size.y, wanted.y) << shown;
    }
    EXPECT_EQ(dealt.size(), 7u);
    for (int pick = 0; pick < 7; ++pick) {
      ASSERT_TRUE(UntilAsked(*g));
      // Recorded before the wrong pick below, so that the repeated question is not counted as a
      // second one.
      asked.insert(g->curLetter);
      if (pick == 2) {  // one wrong pick: the same letter is asked again
        // The repeat is expected in normalised form, so a letter first asked as one twin may come
        // back as the other.
        const std::string letter = JSZ_GameLogic::Normalised(g->curLetter);
        g->OnClickLetter(WrongNut(*g));
        EXPECT_FALSE(g->isStartAnswer);
        ASSERT_TRUE(UntilAsked(*g));
        EXPECT_EQ(g->curLetter, letter);
      }
      g->OnClickLetter(RightNut(*g));
    }
    EXPECT_EQ(asked.size(), 7u);
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 7u) << "each letter once";
    // The last round may show its end by Next instead of by prograss, so either one ends the wait.
    ASSERT_TRUE(h.RunUntil([&] { return g->prograss == round + 1 || game.Menu().Count("Next") > 0; }, 3000));
    ends.push_back(h.audio().Lines().empty() ? "" : h.audio().Lines().back());
  }
  EXPECT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 200));
  EXPECT_TRUE(h.log().Contains("Next tttttttttttttt"));
  EXPECT_EQ(platform::Settings::Default().GetInt("M6_CommonGame_Done"), 1);
  std::vector<std::string> cheers;
  // Keeps only the cheers at the end of a round and cuts each line at " on", leaving the clip's
  // name. The first two rounds end with ye, the last with PickAllNuts.
  for (const std::string& line : h.audio().Lines())
    if (line.find("play ye") == 0 || line.find("play PickAllNuts") == 0)
      cheers.push_back(line.substr(0, line.find(" on")));
  EXPECT_EQ(cheers, (std::vector<std::string>{"play ye", "play ye", "play PickAllNuts"}));
  // Time for a second Next to turn up, should the end be run twice.
  game.Advance(3);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
}

TEST_F(PineNutsTest, TheLetterIsSpokenAgainEveryEightSecondsWithoutAPick) {
  JSZ_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  ASSERT_TRUE(UntilAsked(*g));
  // Counts the letter voices started so far; their clip names all begin with PY_, which the other
  // sounds' names do not.
  const auto plays = [&] {
    int n = 0;
    for (const std::string& line : h.audio().Lines())
      if (line.find("play PY_") == 0) ++n;
    return n;
  };
  const int first = plays();
  // Repeats are due 8 s and 16 s after the pick opens, and the checks fall at 7.9, 8.1 and 16.1 s.
  // Were the clip's 0.6 s added to each interval, the second repeat would come too late for the
  // last check.
  game.Advance(7.9);
  EXPECT_EQ(plays(), first);
  game.Advance(0.2);
  EXPECT_EQ(plays(), first + 1);
  game.Advance(8);
  EXPECT_EQ(plays(), first + 2);
}

// Replay starts at 0 s and would reopen picking at 0.6 s. The wrong pick at 0.2 s keeps the game
// busy until 1.2 s, so the check at 0.8 s falls between the two: a reopening that was not
// cancelled would show there.
TEST_F(PineNutsTest, APickDuringTheHearAgainClipCancelsItsPendingReopen) {
  JSZ_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  ASSERT_TRUE(UntilAsked(*g));
  Replay().on_click.Invoke(Replay());
  EXPECT_FALSE(Replay().Interactable());
  game.Advance(0.2);
  g->OnClickLetter(WrongNut(*g));
  // The hear-again clip would have ended at 0.6 s; the wrong sound and the letter's repeat last 1.0 s.
  game.Advance(0.6);
  EXPECT_FALSE(g->doublePlayer->rowMajorNavi->Enabled()) << "still judging";
  EXPECT_FALSE(g->isStartAnswer);
  // Once the letter has been repeated, picking, the remote's navigation and the replay button must
  // all be open again.
  ASSERT_TRUE(UntilAsked(*g));
  EXPECT_TRUE(g->doublePlayer->rowMajorNavi->Enabled());
  EXPECT_TRUE(Replay().Interactable());
}

TEST_F(PineNutsTest, DataThatBreakTheRulesEndThePart) {
  // Each row breaks one rule and keeps to the others where it can: the six letters have six
  // voices, and the text of four characters stands in a full list of seven.
  struct Case {
    const char* what;
    std::string unit;
    std::string table;
  } cases[] = {
      {"a unit the table lacks", "M7", R"({"M6": {"list_Letter": [], "list_AudioName": []}})"},
      {"six letters", "M6",
       R"({"M6": {"list_Letter": ["a","o","e","i","u","v"], "list_AudioName": ["a","o","e","i","u","v"]}})"},
      {"a text of four characters", "M6",
       R"({"M6": {"list_Letter": ["a","o","e","i","u","v","iang"], "list_AudioName": ["a","o","e","i","u","v","iang"]}})"},
      {"lists of two lengths", "M6",
       R"({"M6": {"list_Letter": ["a","o","e","i","u","v","w"], "list_AudioName": ["a","o","e","i","u","v"]}})"},
      {"no unit id, and no M3", "", R"({"M6": {"list_Letter": [], "list_AudioName": []}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Table and unit are both set before the scene loads, since the game reads them as it starts.
    ProvideTable("Json/data_AllLetters", c.table);
    SetUnit(c.unit);
    // The menu outlives each case, so its events are cleared to let every row count its own single
    // Next.
    game.Menu().ClearEvents();
    ASSERT_TRUE(Load("PY06_PickPineNuts"));
    h.RunFrames(2);
    EXPECT_EQ(game.Menu().Count("Next"), 1);
    // The part has to end before the intro dialog comes up, not after the child has pressed OK.
    EXPECT_EQ(game.Menu().Count("dialog_ok"), 0);
  }
}

TEST_F(PineNutsTest, EveryNutAndTheReplayButtonAreReachableAndLeavingFreesTheMenusButton) {
  JSZ_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  ASSERT_TRUE(UntilAsked(*g));
  auto* navi = g->doublePlayer->rowMajorNavi.Get();
  EXPECT_TRUE(Reachable(
      *Find("Canvas"),
      [&] {
        // Focus starts at the first place of the grid, and one frame runs before the keys are
        // tried.
        navi->SetPos(0, 0);
        h.RunFrames(1);
      },
      true));
  // A pick by the remote: the focused nut is judged.
  game.Tap(platform::KeyCode::Return);
  // Right or wrong, a judged pick closes answering, so the test need not know which nut had the
  // focus.
  EXPECT_FALSE(g->isStartAnswer);
  // Leaves in the middle of the feedback, when the game still has work pending.
  ASSERT_TRUE(game.LoadScene("RootScene"));
  // The button belongs to the menu and outlives the game, so a listener left on it would call into
  // a game that is gone.
  EXPECT_EQ(Replay().on_click.RuntimeListenerCount(), 0u);
  EXPECT_TRUE(Replay().Enabled());
}

}  // namespace
}  // namespace letters_test
