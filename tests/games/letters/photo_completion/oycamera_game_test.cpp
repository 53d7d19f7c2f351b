// The photo game on the headless engine: unit 6's template, voices of known lengths.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/letters/photo_completion/oycamera_game.h"
#include "platform/testing/content.h"
#include "tests/games/letters/letters_fixture.h"

namespace letters_test {
namespace {

using QEVpinyin_PinyinCamera_1_0::OYCAMERA_GameLogic;

class PhotoGameTest : public LettersTest {
 protected:
  // The base constructor has already chosen M5, so the unit is replaced here, before any scene
  // loads.
  PhotoGameTest() {
    SetUnit("M6");
    for (const char* a : {"yu2", "hua1", "yue4", "wu1", "yi1", "xue3"})
      game.Voice(std::string("Audios/oycamera/") + a + ".mp3", 0.6);
  }
  // Null when the scene does not load or holds no game object; the two frames let the scene start
  // before the game is looked up.
  OYCAMERA_GameLogic* Start() {
    if (!Load("PY06_PinyinCamera")) return nullptr;
    h.RunFrames(2);
    return h.engine().FindObjectOfType<OYCAMERA_GameLogic>();
  }
  // Finds the button by its text, since a test cannot rely on which of the three places holds a
  // name; -1 when none shows it.
  int ButtonOf(OYCAMERA_GameLogic& g, const std::string& text) {
    for (int i = 0; i < 3; ++i)
      if (g.ButtonsName[i] == text) return i;
    return -1;
  }
  // Overwrites the current slot of the words to be asked and shows it again, so a test picks the
  // word without moving NowNum. Characters that match no word leave the slot as it was, and the
  // old word is shown.
  void ShowWord(OYCAMERA_GameLogic& g, const std::string& characters) {
    for (const auto& word : g.m_TargetKU)
      if (word.m_TargetName == characters) g.m_Targets[g.NowNum] = word;
    g.ShowTarget();
  }
  // A unit-7 template: unit 6's with its second pool replaced.
  void InstallUnitSevenWithSecondPool(const std::string& pool) {
    const auto source = platform::testing::TreeFromEnv("QEV_SOURCE_DIR") /
                        "content/bundles/QEV2/v1.0.3/py06/pinyinGame/OYCAMERA_Parefabs/OYCAMERA_M6.prefab";
    // A file that cannot be opened reads as empty text, which the check for the key below turns
    // into a failure.
    std::ifstream in(source);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t from = text.find("\"m_Tar2Names\"");
    ASSERT_NE(from, std::string::npos);
    // The list ends at the first closing bracket after the key, so key and list are replaced
    // together and the rest of the template stays as it is.
    const size_t to = text.find(']', from);
    text.replace(from, to + 1 - from, "\"m_Tar2Names\": " + pool);
    const auto folder = h.folder().Path() / "py07";
    std::filesystem::create_directories(folder / "pinyinGame/OYCAMERA_Parefabs");
    // The stream is a temporary: it closes at the end of this statement, so the file is complete
    // before the folder is installed.
    std::ofstream(folder / "pinyinGame/OYCAMERA_Parefabs/OYCAMERA_M7.prefab") << text;
    ASSERT_TRUE(game.InstallBundleFolder("QEV2/v1.0.3/py07.ab", folder));
    SetUnit("M7");
  }
};

TEST_F(PhotoGameTest, AMedialGapAlwaysAsksForTheMedialAndCompletesThePinyin) {
  OYCAMERA_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  // Ten showings, because a side picked at random would pass a single one half of the time.
  for (int again = 0; again < 10; ++again) {
    ShowWord(*g, "花");
    EXPECT_TRUE(g->IsJiemu);
    EXPECT_EQ(g->NowTR, 1);
    EXPECT_EQ(g->m_Text->GetText(), "h_ā");
    EXPECT_EQ(g->Answer(), "u");
  }
  g->DoButton(ButtonOf(*g, "u"));
  EXPECT_EQ(g->m_Text->GetText(), "huā");
}

TEST_F(PhotoGameTest, TheAnswerShowsOnceBesideTwoDistinctDistractorsOfItsSide) {
  OYCAMERA_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  for (const char* characters : {"鱼", "花", "月", "乌", "衣", "雪"})
    for (int again = 0; again < 8; ++again) {
      SCOPED_TRACE(characters);
      ShowWord(*g, characters);
      const std::set<std::string> offered(g->ButtonsName.begin(), g->ButtonsName.end());
      // Three buttons giving a set of three means no name is offered twice.
      EXPECT_EQ(offered.size(), 3u);
      EXPECT_EQ(std::count(g->ButtonsName.begin(), g->ButtonsName.end(), g->Answer()), 1);
      // NowTR selects the side of the gap: 0 draws on the first pool, any other value on the
      // second. The answer itself is let through separately, as it need not be in its pool.
      const auto& pool = g->NowTR == 0 ? g->m_Tar1Names : g->m_Tar2Names;
      for (const std::string& name : g->ButtonsName)
        EXPECT_TRUE(name == g->Answer() || std::find(pool.begin(), pool.end(), name) != pool.end()) << name;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(g->m_ButtonTexts[i]->GetText(), g->ButtonsName[i]);
    }
}

TEST_F(PhotoGameTest, AWrongAnswerLocksForTwoAndAHalfSecondsAndKeepsTheWord) {
  OYCAMERA_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  game.Advance(0.1);
  const std::vector<std::string> buttons = g->ButtonsName;
  const std::string shown = g->m_Text->GetText();
  // Stops at the latest on the second button, since only one of the three carries the answer.
  int wrong = 0;
  while (g->ButtonsName[wrong] == g->Answer()) ++wrong;
  g->DoButton(wrong);  // during the word's voice: judged at once
  EXPECT_FALSE(g->CanTouch());
  g->DoButton(ButtonOf(*g, g->Answer()));  // locked: nothing
  EXPECT_EQ(g->NowNum, 0);
  // The lock is bracketed: still closed 2.45 s after the wrong press, open at 2.55 s.
  game.Advance(2.45);
  EXPECT_FALSE(g->CanTouch());
  game.Advance(0.1);
  EXPECT_TRUE(g->CanTouch());
  // Same names in the same places: the question is kept, not drawn anew.
  EXPECT_EQ(g->ButtonsName, buttons);
  EXPECT_EQ(g->m_Text->GetText(), shown);
}

TEST_F(PhotoGameTest, ThreeWordsFillTheSliderToPointThreeAndEndThePartOnce) {
  OYCAMERA_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  std::set<std::string> asked;
  for (int word = 0; word < 3; ++word) {
    // Waits are counted in frames, 64 to the second, so this allows twenty seconds.
    ASSERT_TRUE(h.RunUntil([&] { return g->CanTouch(); }, 64 * 20));
    asked.insert(g->m_Targets[g->NowNum].m_TargetName);
    // Timed from the press to the change of NowNum, so the 7.4 s cover the whole feedback, and the
    // ignored second press must not stretch or restart it.
    const double pressed = game.Now();
    g->DoButton(ButtonOf(*g, g->Answer()));
    g->DoButton(ButtonOf(*g, g->Answer()));  // a second press during the feedback
    ASSERT_TRUE(h.RunUntil([&] { return g->NowNum == word + 1; }, 64 * 20));
    EXPECT_NEAR(game.Now() - pressed, 7.4, 0.05) << "the photo's sequence";
    g->DoNext();  // a second binding of the sequence's end: the word advances once
    EXPECT_EQ(g->NowNum, word + 1);
  }
  EXPECT_EQ(asked.size(), 3u) << "three different words";
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 3));
  EXPECT_NEAR(g->m_JinduSlider->Value(), 0.3, 1e-4);
  // Two more seconds would bring out a late second Next.
  game.Advance(2);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
}

// The word's medial u is left out of the pool, so its position falls back to 0, where "i" stands.
// Judging by position would accept "i"; judging by text rejects it.
TEST_F(PhotoGameTest, AnAnswerMissingFromItsPoolIsJudgedByItsTextNotByPosition) {
  InstallUnitSevenWithSecondPool(R"(["i", "ā", "ě"])");
  OYCAMERA_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  ShowWord(*g, "雪");
  ASSERT_EQ(g->Answer(), "u");
  EXPECT_EQ(g->m_TrueAns, 0) << "u is in no pool: its position reads as the first";
  g->DoButton(ButtonOf(*g, "i"));  // the pool's first name
  // Longer than the 2.5 s lock, so a word wrongly taken as solved or a lock that stayed closed
  // would both show.
  game.Advance(3);
  EXPECT_EQ(g->NowNum, 0) << "wrong, not taken for the answer";
  EXPECT_TRUE(g->CanTouch());
}

// With u as the answer, a pool of "ú" and "u" leaves one distractor where two are needed. The part
// then ends before its intro dialog.
TEST_F(PhotoGameTest, TooFewNamesOrAMissingTemplateEndThePart) {
  InstallUnitSevenWithSecondPool(R"(["ú", "u"])");
  ASSERT_TRUE(Load("PY06_PinyinCamera"));
  h.RunFrames(2);
  EXPECT_EQ(game.Menu().Count("Next"), 1) << "too few names to draw two distractors from";
  EXPECT_EQ(game.Menu().Count("dialog_ok"), 0);
  // The menu keeps its events across scenes; without clearing, the first Next would be counted
  // again.
  game.Menu().ClearEvents();
  // No template is installed for this unit, and the log has to name the path that was looked for.
  SetUnit("M9");
  ASSERT_TRUE(Load("PY06_PinyinCamera"));
  h.RunFrames(2);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
  EXPECT_TRUE(h.log().Contains("PY09/pinyinGame/OYCAMERA_Parefabs/OYCAMERA_M9.prefab"));
}

TEST_F(PhotoGameTest, TheAnswersAndTheReplayButtonAreReachable) {
  OYCAMERA_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  game.Advance(0.2);
  auto* navi = g->m_RowMajorNavi.Get();
  EXPECT_TRUE(Reachable(
      *Find("Canvas/Game/OYCAMERA_M6"),
      [&] {
        // Focus starts on the first answer, and a frame runs before the direction keys are tried.
        navi->SetPos(g->ButtonsObjs[0].Get());
        h.RunFrames(1);
      },
      true));
  // Cleared so that any line found at the end comes from the replay press.
  h.audio().Clear();
  Replay().on_click.Invoke(Replay());
  EXPECT_FALSE(g->CanTouch());
  // Replaying locks the answers for the time being; they must be open again by 1.05 s, with the
  // word's voice lasting 0.6 s.
  game.Advance(1.05);
  EXPECT_TRUE(g->CanTouch());
  ASSERT_FALSE(h.audio().Lines().empty());
}

}  // namespace
}  // namespace letters_test
