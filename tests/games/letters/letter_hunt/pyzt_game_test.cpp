// The letter hunt on the headless engine: unit 6's template, voices of known lengths.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/letters/letter_hunt/pyzt_game.h"
#include "platform/testing/content.h"
#include "tests/games/letters/letters_fixture.h"

namespace letters_test {
namespace {

using QEVpinyin_PinyinZhentan_1_0::PYZT_Clip;
using QEVpinyin_PinyinZhentan_1_0::PYZT_GameLogic;

// The lengths differ so that a measured wait tells which voices were played: 2.5 s is a plain
// wrong choice, 3.3 s one with the retry voice.
constexpr double kPrompt = 1.0, kSound = 0.5, kExplain = 1.2, kRetry = 0.8;

// Fixture for the letter hunt. The unit and the clip lengths are set before the load, and tests
// wait with UntilOpen before each choice, because DoPyButton is ignored while canButton is false.
class LetterHuntTest : public LettersTest {
 protected:
  LetterHuntTest() {
    SetUnit("M6");
    for (int i = 0; i < 5; ++i) {
      game.Voice("Audios/pyzt/tar_" + std::to_string(i) + ".mp3", kPrompt);
      game.Voice("Audios/pyzt/zimu_" + std::to_string(i) + ".mp3", kSound);
      game.Voice("Audios/pyzt/explain_" + std::to_string(i) + ".mp3", kExplain);
    }
    game.Voice("Audios/pyzt/retry.mp3", kRetry);
    game.Voice("Audios/pyzt/speak.mp3", 0.6);
    game.Voice("Audios/pyzt/respeak.mp3", 0.6);
  }
  PYZT_GameLogic* Start() {
    if (!Load("PY06_PinyinZhentan")) return nullptr;
    h.RunFrames(2);
    return h.engine().FindObjectOfType<PYZT_GameLogic>();
  }
  // The first button that names the current hidden letter, or with right false the first that does
  // not; -1 if there is none. The current letter changes after a find, so the index is asked for
  // again before each choice.
  int Index(PYZT_GameLogic& g, bool right) {
    const std::string& id = g.GetNowZimuClip()->m_ID;
    for (int i = 0; i < static_cast<int>(g.m_ButNames.size()); ++i)
      if ((g.m_ButNames[i] == id) == right) return i;
    return -1;
  }
  // Gives the game seconds until choices open, close to zero if they are open already. A timeout
  // fails the test but still returns the time spent.
  double UntilOpen(PYZT_GameLogic& g) {
    const double from = game.Now();
    EXPECT_TRUE(h.RunUntil([&] { return g.canButton; }, 64 * 40));
    return game.Now() - from;
  }
};

// Just 4, 5, 6 and 8 letters have a panel of their own. Other counts give 0, including 7, which
// lies between two valid ones.
TEST(LetterHuntPanels, TheButtonCountChoosesThePanel) {
  const std::pair<size_t, int> cases[] = {{4, 1}, {5, 2}, {6, 3}, {8, 4}, {3, 0}, {7, 0}, {1, 0}, {9, 0}};
  for (const auto& [n, panel] : cases) EXPECT_EQ(PYZT_GameLogic::PanelFor(n), panel) << n << " letters";
}

TEST_F(LetterHuntTest, TheTemplateOfTheUnitLaysOutItsButtonsAndTheReplayButton) {
  PYZT_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(PYZT_GameLogic::PanelFor(5), 2);
  EXPECT_TRUE(Find("Canvas/Hunt/PYZT_M6/Panels/Panel2")->ActiveSelf());
  EXPECT_FALSE(Find("Canvas/Hunt/PYZT_M6/Panels/Panel0")->ActiveSelf());
  ASSERT_EQ(g->m_Buttons.size(), 5u);
  EXPECT_EQ(games::letters::TextIn(&g->m_Buttons[4]->gameObject())->GetText(), "ü");
  // Six hidden letters for five buttons, so one button has to answer for two of them.
  EXPECT_EQ(g->m_ZimuClips.size(), 6u);
  EXPECT_EQ(g->m_RowMajorNavi->_targets.back().Get(), &Replay().gameObject());
  EXPECT_EQ(game.Menu().Count("dialog_ok"), 1);
  game.Menu().PressOk();
  UntilOpen(*g);
  auto* navi = g->m_RowMajorNavi.Get();
  EXPECT_TRUE(Reachable(
      *Find("Canvas/Hunt/PYZT_M6/Panels/Panel2"),
      [&] {
        navi->SetPos(0, 0);
        h.RunFrames(1);
      },
      true));
}

TEST_F(LetterHuntTest, EveryThirdWrongChoiceInARowComesAfterTheTryAgainVoice) {
  PYZT_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  EXPECT_NEAR(UntilOpen(*g), 1 + kPrompt, 0.05) << "1 s, then the prompt";
  // The first two wrong choices cost 2 + 0.5 = 2.5 s each, the third 1 + 0.8 + 1 + 0.5 = 3.3 s.
  // The second row checks that the pattern repeats.
  const double waits[] = {2 + kSound, 2 + kSound, 1 + kRetry + 1 + kSound,
                          2 + kSound, 2 + kSound, 1 + kRetry + 1 + kSound};
  for (double wait : waits) {
    g->DoPyButton(Index(*g, false));
    EXPECT_FALSE(g->canButton);
    // Were this right choice accepted, the letter would be found, and neither the wait nor the
    // error count would come out as expected.
    g->DoPyButton(Index(*g, true));  // closed: ignored
    EXPECT_NEAR(UntilOpen(*g), wait, 0.05) << "wrong choice " << g->m_ErrorCount;
  }
  // The count runs on past three instead of starting again, so the retry voice belongs to counts 3
  // and 6.
  EXPECT_EQ(g->m_ErrorCount, 6);
  int retries = 0;
  for (const std::string& line : h.audio().Lines()) retries += line.find("retry") != std::string::npos;
  EXPECT_EQ(retries, 2);
}

TEST_F(LetterHuntTest, TheFoundLetterStaysWhiteEvenWithAFlashPending) {
  PYZT_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  UntilOpen(*g);
  // Kept before the choice, because GetNowZimuClip may give another letter once this one is found.
  PYZT_Clip* letter = g->GetNowZimuClip();
  // Choices open when the 1 s prompt ends, and the flash starts 0.5 s after that. Waiting 0.6 s
  // puts the choice 0.1 s into the flash.
  game.Advance(0.6);  // the flash began 1.5 s after the prompt began: still running
  g->DoPyButton(Index(*g, true));
  game.Advance(2);
  EXPECT_EQ(letter->m_ZimuRender->color.a, 1);
  EXPECT_EQ(letter->m_ZimuRender->color.r, 1);
  EXPECT_TRUE(letter->Found());
}

TEST_F(LetterHuntTest, TheHintRepeatsAfterEightSecondsOfOpenChoicesOnly) {
  PYZT_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  UntilOpen(*g);
  const auto prompts = [&] {
    int n = 0;
    for (const std::string& line : h.audio().Lines()) n += line.find("tar_") != std::string::npos;
    return n;
  };
  EXPECT_EQ(prompts(), 1);
  game.Advance(7.9);
  EXPECT_EQ(prompts(), 1);
  game.Advance(0.2);
  EXPECT_EQ(prompts(), 2);
  EXPECT_FALSE(g->canButton) << "closed while the hint plays";
  // The hint began about 0.1 s ago, so choices have been open for roughly 7.6 s at the end of this
  // wait. If closed time counted too, the total would be 8.6 s and a third prompt would have
  // played.
  game.Advance(kPrompt + 7.5);
  EXPECT_EQ(prompts(), 2) << "the count does not grow while closed";
}

TEST_F(LetterHuntTest, AllLettersFoundThenTheReviewPulsesEachButtonsLettersAndTheLessonGoesOn) {
  PYZT_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  // One right choice for each hidden letter. The last one opens no further choice, so the end is
  // awaited through the log.
  for (size_t found = 0; found < g->m_ZimuClips.size(); ++found) {
    UntilOpen(*g);
    g->DoPyButton(Index(*g, true));
  }
  ASSERT_TRUE(h.RunUntil([&] { return h.log().Contains("结束了"); }, 64 * 60));
  for (const auto& clip : g->m_ZimuClips) EXPECT_TRUE(clip->Found());
  // The review: "y" is carried by two hidden letters; both pulse while its sound plays.
  game.Advance(1.1);
  int pulsing = 0;
  // Adds one for each letter whose tween is running, so letters of other buttons pulsing at the
  // same time would raise the sum above two.
  for (const auto& clip : g->m_ZimuClips) pulsing += clip->Td.IsActive();
  EXPECT_EQ(pulsing, 2);
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 20));
  game.Advance(2);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
}

TEST_F(LetterHuntTest, AMissingTemplateEndsThePart) {
  // Replaces the M6 set by the constructor. It must come before the load, which derives the
  // template's path from the unit.
  SetUnit("M7");
  ASSERT_TRUE(Load("PY06_PinyinZhentan"));
  h.RunFrames(2);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
  EXPECT_TRUE(h.log().Contains("PY07/pinyinGame/PYZT_Parefabs/PYZT_M7.prefab"));
}

TEST_F(LetterHuntTest, AHiddenLetterThatNoButtonNamesEndsThePart) {
  // Unit 7's template: unit 6's with one hidden letter renamed.
  const auto source = platform::testing::TreeFromEnv("QEV_SOURCE_DIR") /
                      "content/bundles/QEV2/v1.0.3/py06/pinyinGame/PYZT_Parefabs/PYZT_M6.prefab";
  std::ifstream in(source);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  const std::string id = R"("m_ID": "w")";
  // Checked first because replacing at npos would throw, and an unchanged template would not test
  // anything.
  ASSERT_NE(text.find(id), std::string::npos);
  text.replace(text.find(id), id.size(), R"("m_ID": "q")");
  const auto folder = h.folder().Path() / "py07";
  std::filesystem::create_directories(folder / "pinyinGame/PYZT_Parefabs");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the folder is installed as a bundle.
  std::ofstream(folder / "pinyinGame/PYZT_Parefabs/PYZT_M7.prefab") << text;
  ASSERT_TRUE(game.InstallBundleFolder("QEV2/v1.0.3/py07.ab", folder));
  SetUnit("M7");
  ASSERT_TRUE(Load("PY06_PinyinZhentan"));
  h.RunFrames(2);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
  // The fault is found while the template is set up, before the intro dialog could open.
  EXPECT_EQ(game.Menu().Count("dialog_ok"), 0);
  EXPECT_TRUE(h.log().Contains("a hidden letter \"q\" that no button names"));
}

}  // namespace
}  // namespace letters_test
