// The writing game's rounds in its scene from the unit bundle, driven as the shell drives it.
#include <gtest/gtest.h>

#include <set>

#include "platform/assets/resources.h"
#include "platform/assets/text_asset.h"
#include "tests/games/writing/writing_fixture.h"

namespace writing_test {
namespace {

using PY_Jiayouzhan::GameController;
using Strings = std::vector<std::string>;

// In each round the right pictures come first, in writing order, and the wrong ones follow: "m"
// has three right ones and then c_1.
constexpr const char* kFourRounds = R"({"M2": [
  {"zimu": "m", "bihua": "m", "Pic_name": ["m_1", "m_2", "m_3", "c_1"], "Audio_name": "m"},
  {"zimu": "ang", "bihua": "ang", "Pic_name": ["zimu_a", "zimu_n", "zimu_g", "zimu_o"], "Audio_name": "ang"},
  {"zimu": "o", "bihua": "o", "Pic_name": ["o_1", "x_1"], "Audio_name": "o"},
  {"zimu": "yuan", "bihua": "yuan", "Pic_name": ["zimu_y", "zimu_u", "zimu_a", "zimu_n", "zimu_e"],
   "Audio_name": "yuan"}]})";

// Picks the round's right pictures in writing order, each once its mask is gone.
void PickAll(WritingFixture& f, platform::testing::HeadlessEngine& h) {
  // A copy, because a pick can move the game on and change its list while this loop still runs.
  const Strings answers = f.C().answer_Lis;
  for (const std::string& picture : answers) {
    // Each pick raises the mask again, so the wait stands before every pick and not just before
    // the first.
    ASSERT_TRUE(h.RunUntil([&] { return !f.C().maskPanel->ActiveSelf(); }, 400)) << picture;
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(f.Pick(picture)) << picture;
  }
}

size_t CountOf(const Strings& list, const std::string& item) { return std::count(list.begin(), list.end(), item); }

TEST(WritingRounds, TheUnitIdGivesTheMediaFolder) {
  struct Case {
    std::string unit;
    std::string folder;
  };
  // The number after the M is padded to two digits, so M2 and M02 share folder 02. A unit without
  // a number falls back to 01.
  for (const Case& c :
       {Case{"M2", "02"}, Case{"M3", "03"}, Case{"M12", "12"}, Case{"M02", "02"}, Case{"Mx", "01"}, Case{"", "01"}}) {
    SCOPED_TRACE(c.unit);
    // The unit is given when the fixture is built, so each case needs a new engine and scene.
    platform::testing::HeadlessEngine h;
    WritingFixture f(h, {.unit = c.unit});
    ASSERT_TRUE(f.Loaded());
    // The fallback touches only the folder: param keeps the text as it came, even "Mx" or nothing.
    EXPECT_EQ(f.C().param, c.unit);
    EXPECT_EQ(f.C().xuhao_str, c.folder);
    EXPECT_EQ(f.C().m_AuPath, "PY" + c.folder);
  }
}

TEST(WritingRounds, ReadDataFillsTheRoundListsOfTheUnit) {
  platform::testing::HeadlessEngine h;
  // Only M3 is in this table while the scene asks for M2, so loading leaves the lists empty and
  // ReadData can then be tried by hand.
  WritingFixture f(h, {.table = R"({"M3": [
      {"zimu": "b", "bihua": "one", "Pic_name": ["b_1", "b_2"], "Audio_name": "b"},
      {"zimu": "p", "bihua": "two", "Pic_name": ["b_2"], "Audio_name": "p"},
      {"zimu": "m", "bihua": "three", "Pic_name": [], "Audio_name": "m"},
      {"zimu": "f", "bihua": "four", "Pic_name": ["x_1", 7], "Audio_name": "f"}]})"});
  ASSERT_TRUE(f.Loaded());
  EXPECT_TRUE(f.C().question_Lis.empty()) << "the scene's unit M2 has no record";
  EXPECT_EQ(f.C().tigan_str, "[]");
  EXPECT_TRUE(h.log().Contains("has no rounds for unit \"M2\""));
  GameController& c = f.C();
  c.ReadData("M3");
  EXPECT_EQ(c.tigan_str, R"(["b","p","m","f"])");
  EXPECT_EQ(c.currentUnit_Zimu, (Strings{"b", "p", "m", "f"}));
  EXPECT_EQ(c.question_Lis, c.currentUnit_Zimu);
  EXPECT_EQ(c.currentUnit_Bihua, (Strings{"one", "two", "three", "four"}));
  EXPECT_EQ(c.audio_name, (Strings{"b", "p", "m", "f"}));
  // The lists are parallel and indexed by round, so the round without pictures keeps an empty
  // entry; dropping it would give round 3's pictures to round 2. The 7 is no text and is left out.
  EXPECT_EQ(c.xuanxiang_ImgLis, (std::vector<Strings>{{"b_1", "b_2"}, {"b_2"}, {}, {"x_1"}}));
  // A unit without a record must not leave the rounds of M3 standing.
  c.ReadData("M9");
  EXPECT_TRUE(c.currentUnit_Zimu.empty()) << "the lists are cleared first";
  EXPECT_EQ(c.tigan_str, "[]");
}

TEST(WritingRounds, InitDealsTheRoundAndCountsItsPicks) {
  struct Case {
    int round;
    int picks;
    Strings answers;
    size_t dealt;
  };
  const Case cases[] = {{0, 3, {"m_1", "m_2", "m_3"}, 4},
                        {1, 3, {"zimu_a", "zimu_n", "zimu_g"}, 4},
                        {2, 1, {"o_1"}, 2},
                        {3, 4, {"zimu_y", "zimu_u", "zimu_a", "zimu_n"}, 5}};
  platform::testing::HeadlessEngine h;
  WritingFixture f(h, {.table = kFourRounds});
  ASSERT_TRUE(f.Loaded());
  ASSERT_EQ(f.C().AnswerButtons().size(), 5u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.round);
    std::set<Strings> deals;
    for (int deal = 0; deal < 6; ++deal) {
      // Init deals whichever round huihe names, so it is set first. Setting it again each time
      // repeats the same round.
      f.C().huihe = c.round;
      f.C().Init();
      EXPECT_EQ(f.C().currentBihua_Count, c.picks);
      EXPECT_EQ(f.C().answer_Lis, c.answers) << "the first names of the table, whatever the deal";
      EXPECT_EQ(f.C().temp, 1);
      const Strings dealt = f.Dealt();
      EXPECT_EQ(dealt.size(), c.dealt);
      // Compared as sets, because the order is the random part: the same pictures must be there in
      // some order.
      EXPECT_EQ(std::set<std::string>(dealt.begin(), dealt.end()),
                std::set<std::string>(f.C().xuanxiang_ImgLis[c.round].begin(), f.C().xuanxiang_ImgLis[c.round].end()));
      for (size_t i = c.dealt; i < 5; ++i) EXPECT_FALSE(f.C().AnswerButtons()[i]->ActiveSelf()) << "button " << i;
      deals.insert(dealt);
    }
    // Two pictures have only two orders, so a single repeated deal would mean nothing; among six
    // deals at least two must differ.
    EXPECT_GT(deals.size(), 1u) << "every Init deals anew";
  }
  // After the round of two pictures the next round shows all five buttons again.
  f.C().huihe = 2;
  // This round hides three of the five buttons, and the next Init has to bring them back.
  f.C().Init();
  f.C().huihe = 3;
  f.C().Init();
  for (platform::GameObject* button : f.C().AnswerButtons()) EXPECT_TRUE(button->ActiveSelf());
}

TEST(WritingRounds, EachStepOfTheModelSaysItsStroke) {
  struct Case {
    std::string key;
    std::string step;
    bool blue;
    Strings heard;
  };
  // Strokes are named only for single letters, by the step number: 0 to 3 have a sound and 4 has
  // none. A letter of one stroke says yibiEnd in place of "first stroke". Keys of several letters,
  // keys in no table and blue replays stay silent.
  const Case cases[] = {
      {"m", "0", false, {"diyibi"}}, {"m", "1", false, {"dierbi"}},  {"m", "2", false, {"disanbi"}},
      {"m", "3", false, {"disibi"}}, {"m", "4", false, {}},          {"zh", "0z", false, {}},
      {"yuan", "1u", false, {}},     {"o", "0", false, {"yibiEnd"}}, {"m", "0", true, {}},
      {"o", "0", true, {}},          {"xx", "0", false, {}},
  };
  platform::testing::HeadlessEngine h;
  // Rounds 0 and 2 are both "m", so a search through the unit for the current letter finds two
  // matches, and each sound must still be heard once.
  WritingFixture f(h, {.table = R"({"M2": [
      {"zimu": "m", "Pic_name": ["m_1"], "Audio_name": "m"}, {"zimu": "o", "Pic_name": ["o_1"], "Audio_name": "o"},
      {"zimu": "m", "Pic_name": ["m_1"], "Audio_name": "m"}, {"zimu": "zh", "Pic_name": ["zimu_z"], "Audio_name": "zh"},
      {"zimu": "yuan", "Pic_name": ["zimu_y"], "Audio_name": "yuan"}]})"});
  ASSERT_TRUE(f.Loaded());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.step + (c.blue ? " blue" : ""));
    f.C().currentZimu = c.key;
    f.C().isBlue = c.blue;
    // The list of sounds grows through the whole test, so only what was added after this point
    // belongs to the case.
    const size_t before = f.Played().size();
    f.C().OnWriteStep(c.step);
    const Strings played = f.Played();
    EXPECT_EQ(Strings(played.begin() + before, played.end()), c.heard) << "\"m\" is twice in the unit: heard once";
  }
  // The round of the second match, where playing the voice for every match would be heard twice.
  f.C().huihe = 2;  // the second "m"
  f.C().Init();
  const size_t before = f.Played().size();
  f.C().OnWriteAutoFinish();
  const Strings played = f.Played();
  EXPECT_EQ(Strings(played.begin() + before, played.end()), Strings{"m"}) << "its letter voice once";
}

TEST(WritingRounds, AWholeUnitEndsWithOneNextASecondAfterTheLastBlueReplayIsSeenComplete) {
  platform::testing::HeadlessEngine h;
  WritingFixture f(h);
  ASSERT_TRUE(f.Loaded());
  const Strings keys = f.C().question_Lis;
  ASSERT_EQ(keys, (Strings{"b", "m", "o", "v", "w", "zh", "ang", "yuan"}));
  f.Start();
  // One round per turn: the model is drawn, the letter is spoken, the right pictures are picked,
  // and the blue replay leads to the next round. The voice that ends a blue replay is therefore
  // counted one turn later.
  for (size_t round = 0; round < keys.size(); ++round) {
    SCOPED_TRACE(keys[round]);
    ASSERT_TRUE(f.UntilPicking());
    EXPECT_EQ(f.C().huihe, static_cast<int>(round));
    const Strings heard = f.Played();
    EXPECT_EQ(CountOf(heard, keys[round]), 1u) << "the letter's voice after the model";
    if (round > 0) {
      EXPECT_EQ(CountOf(heard, keys[round - 1]), 2u) << "and again when its blue replay ended";
    }
    PickAll(f, h);
    // The blue replay begins by itself after the last right pick.
    ASSERT_TRUE(h.RunUntil([&] { return f.C().isBlue; }, 200));
    // The round number also moves on after the last round, to one past the end, so this wait works
    // for all eight.
    ASSERT_TRUE(h.RunUntil([&] { return f.C().huihe != static_cast<int>(round); }, 2000));
    EXPECT_EQ(CountOf(f.Played(), "nengliang"), round + 1) << "the energy sound of the blue replay";
  }
  EXPECT_EQ(f.Game().Menu().Count("Next"), 0);
  // Taken in the frame in which the last round was left, and the second until Next is measured
  // from here.
  const double seen = f.Game().Now();
  ASSERT_TRUE(h.RunUntil([&] { return f.Game().Menu().Count("Next") == 1; }, 200));
  // Two frames of 1/64 s are allowed, as the wait can only end on a frame.
  EXPECT_NEAR(f.Game().Now() - seen, 1.0, 2.0 / 64);
  EXPECT_EQ(CountOf(f.Played(), "yuan"), 2u);
  // More than long enough for a second Next to appear if the end were reached twice.
  h.RunFrames(200);
  EXPECT_EQ(f.Game().Menu().Count("Next"), 1);
  // The letter o is missing from the four because its single stroke says yibiEnd.
  EXPECT_EQ(CountOf(f.Played(), "diyibi"), 4u) << "b, m, v and w: multi-letter keys and blue replays name no stroke";
}

TEST(WritingRounds, ARoundKeyInNoTableIsSkippedAndAfterTheLastThePartEnds) {
  platform::testing::HeadlessEngine h;
  WritingFixture f(h, {.table = R"({"M2": [
      {"zimu": "xx", "Pic_name": ["b_1"], "Audio_name": "b"},
      {"zimu": "o", "Pic_name": ["o_1", "x_1"], "Audio_name": "o"},
      {"zimu": "q2", "Pic_name": ["b_1"], "Audio_name": "b"}]})"});
  ASSERT_TRUE(f.Loaded());
  f.Start();
  // The skipped round is reported and the next one becomes current without waiting for a model or
  // a pick.
  EXPECT_TRUE(h.log().Contains("round 0: \"xx\" is in no letter table"));
  EXPECT_EQ(f.C().huihe, 1);
  EXPECT_EQ(f.C().currentZimu, "o");
  ASSERT_TRUE(f.UntilPicking());
  PickAll(f, h);
  // Round 2 is skipped as well, and since no round follows it, the skip itself has to end the
  // part.
  ASSERT_TRUE(h.RunUntil([&] { return f.Game().Menu().Count("Next") == 1; }, 2000));
  EXPECT_TRUE(h.log().Contains("round 2: \"q2\" is in no letter table"));
  h.RunFrames(200);
  EXPECT_EQ(f.Game().Menu().Count("Next"), 1);
}

TEST(WritingRounds, OnlyOneWaitForTheModelRunsAtATime) {
  platform::testing::HeadlessEngine h;
  WritingFixture f(h, {.table = kFourRounds});
  ASSERT_TRUE(f.Loaded());
  f.Start();
  f.Game().Advance(0.5);
  f.C().PlayAnimationIsOK();  // a second wait, half a second out of step with the first
  ASSERT_TRUE(f.UntilPicking());
  ASSERT_TRUE(f.Pick("m_1"));
  // Looked up right after the pick and kept, so that the same button is examined later.
  platform::GameObject* picked = f.ButtonOf("m_1");
  // Long enough for a second wait, half a second behind, to open the round again, which would free
  // the picked button and lift the mask, yet still within the 2 s of the pick's own mask.
  f.Game().Advance(1.8);
  EXPECT_FALSE(picked->GetComponent<platform::Button>()->Interactable()) << "no second opening of the round";
  EXPECT_TRUE(f.C().maskPanel->ActiveSelf()) << "the pick's mask holds for its 2 s";
}

TEST(WritingRounds, TheReplayButtonDrawsTheModelAgainAndPickingStartsOver) {
  platform::testing::HeadlessEngine h;
  WritingFixture f(h, {.table = kFourRounds});
  ASSERT_TRUE(f.Loaded());
  f.Start();
  ASSERT_TRUE(f.UntilPicking());
  const Strings answers = f.C().answer_Lis;
  // One right pick moves temp from 1 to 2, so the return to 1 below is a real change.
  ASSERT_TRUE(f.Pick("m_1"));
  EXPECT_EQ(f.C().temp, 2);
  // Lets the 2 s mask of the pick run out before the replay is pressed.
  f.Game().Advance(2.1);
  f.C().VideoSound();
  EXPECT_EQ(f.C().temp, 1);
  EXPECT_EQ(f.StrokesShown(), 0) << "the model is wiped";
  // The replay button stays off while the model is drawn, so a second press cannot start another
  // run over it.
  EXPECT_FALSE(f.C().Video_Btn->Interactable());
  ASSERT_TRUE(f.UntilPicking());
  // A replay starts the picking over but keeps the round, so the same pictures are still the right
  // ones.
  EXPECT_EQ(f.C().answer_Lis, answers);
  EXPECT_TRUE(f.ButtonOf("m_1")->GetComponent<platform::Button>()->Interactable()) << "every button again";
  EXPECT_FALSE(f.ButtonOf("m_1")->GetChild(2)->ActiveSelf()) << "its badge hidden";
  // Once from the first model and once from the replay, which speaks its strokes like the first
  // and is not a silent blue one.
  EXPECT_EQ(CountOf(f.Played(), "diyibi"), 2u);
}

}  // namespace
}  // namespace writing_test
