// The gold mine on the headless engine: unit 5's question set, the claw on the 2D physics' trigger notices.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/letters/gold_mine/wjk_game_logic.h"
#include "tests/games/letters/letters_fixture.h"

namespace letters_test {
namespace {

using QEVpinyin_Wajinkuang_1_0::MJK_Gold;
using QEVpinyin_Wajinkuang_1_0::WJK_GameLogic;
using Strings = std::vector<std::string>;

// Fixture for the gold mine tests. The constructor registers the voices before any load, and Start
// loads the part and hands out its logic object. The tests then write straight into that object's
// fields, as Under does to fix the swing and the nuggets. A test that shoots presses the intro's
// OK first, because DoShot does nothing before it.
class GoldMineTest : public LettersTest {
 protected:
  GoldMineTest() {
    for (const char* v : {"ba4", "ma1", "hao3", "dao3", "fo2", "lv4"})
      game.Voice(std::string("PY05/Audios/WJK_Audio/") + v + ".mp3", 0.5);
  }
  // Null when the part fails to load, so callers assert on the result before using it.
  WJK_GameLogic* Start() {
    if (!Load("PY05_Wajinkuang")) return nullptr;
    return h.engine().FindObjectOfType<WJK_GameLogic>();
  }
  // The swing stopped straight down; the nugget labelled `label` (the first) put under the claw, the others away.
  MJK_Gold* Under(WJK_GameLogic& g, const std::string& label) {
    // The speed goes to zero before the angle is reset, so the frames run at the end cannot turn
    // the pivot away again.
    g.m_RotSP = 0;
    g.m_RotPos->SetLocalEulerAngles({});
    // Stays null when no nugget has the label. The miss tests use this by asking for "nothing",
    // which clears the claw's whole path.
    MJK_Gold* chosen = nullptr;
    float away = -7;
    for (const auto& gold : g.m_Golds) {
      // A label can occur twice in one round. After the first match the others go to the away row,
      // so just one nugget hangs under the claw.
      if (!chosen && gold->m_IDName == label) {
        chosen = gold.Get();
        // Four units below the pivot is well short of the -10 at which an empty claw turns, so a
        // straight shot meets the nugget first.
        gold->gameObject().SetPosition(g.m_RotPos->Position() + platform::Vec3{0, -4, 0});
      } else {
        // The row starts at x = -7 and steps by 1.2. Five nuggets without a match stand at -7,
        // -5.8, -4.6, -3.4 and -2.2.
        gold->gameObject().SetPosition({away, -4.5f, 0});
        away += 1.2f;
      }
    }
    // The positions were set from outside the engine's loop, so two frames run before the caller
    // shoots at them.
    h.RunFrames(2);
    return chosen;
  }
  // Takes a label from the current round that differs from the one the claw needs, so it has to be
  // asked again after each advance. The empty string means that no nugget differs.
  std::string WrongLabel(WJK_GameLogic& g) {
    for (const auto& gold : g.m_Golds)
      if (gold->m_IDName != g.m_Zhuagou->m_NeedStr) return gold->m_IDName;
    return "";
  }
  int Plays(const std::string& clip) {
    int n = 0;
    for (const std::string& line : h.audio().Lines())
      if (line.find("play " + clip) == 0 || line.find("one-shot " + clip) == 0) ++n;
    return n;
  }
};

// Length alone does not decide: "zh" is an initial and "bb" is not. One space counts like no text,
// two spaces do not, and a capital "B" is refused.
TEST(GoldMineRules, InitialsAndNoTextAreInitialsAndEverythingElseIsNot) {
  struct Case {
    std::optional<std::string> text;
    bool initial;
  } cases[] = {{"b", true},  {"zh", true},  {"w", true},  {"", true},    {" ", true},   {std::nullopt, true},
               {"ā", false}, {"ao", false}, {"B", false}, {"bb", false}, {"  ", false}, {"ǎo", false}};
  for (const Case& c : cases) EXPECT_EQ(WJK_GameLogic::EstIsShengmu(c.text), c.initial) << c.text.value_or("(absent)");
}

TEST_F(GoldMineTest, PoolsFillUpFromTheBuiltInListsAndLabelsCarryTheAnswerOnce) {
  WJK_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->m_AuPath, "PY05/Audios/WJK_Audio/");
  game.Menu().PressOk();
  EXPECT_EQ(g->m_TarKU_SM, (Strings{"b", "f", "p", "m", "d", "t", "n", "l"}));
  EXPECT_EQ(g->m_TarKu_YM, (Strings{"ā", "ǎo", "ǎo", "ǜ", "á", "ǎ", "ō", "ó", "ǒ",  "ò",  "ē",  "é",  "ě",  "è",
                                    "ī", "í",  "ǐ",  "ì", "ū", "ú", "ǔ", "ù", "üē", "üé", "üě", "üè", "āo", "áo"}))
      << "the data's own answers first, repeats kept, ā not taken twice";
  // A lone space counts as an initial, so the labels for this question are drawn from m_TarKu_YM.
  EXPECT_EQ(g->m_TargetAs[2], std::optional<std::string>(" ")) << "one question shows a space alone";
  for (int round = 0; round < 6; ++round) {
    // Sets the round by hand and shows it, which visits the six questions without a single shot.
    g->NowNum = round;
    g->ShowTarget();
    // The question index comes from GetNowNum and may differ from the round, so the answer and the
    // text below are looked up with q.
    const int q = g->GetNowNum();
    // The pools cross over: a question that is an initial gets labels from the finals, and the
    // other way round.
    const auto& pool = WJK_GameLogic::EstIsShengmu(g->m_TargetAs[q]) ? g->m_TarKu_YM : g->m_TarKU_SM;
    Strings labels;
    int answers = 0, outside_pool = 0;
    for (const auto& gold : g->m_Golds) {
      labels.push_back(gold->m_IDName);
      answers += gold->m_IDName == g->m_TargetBs[q];
    }
    ASSERT_EQ(labels.size(), 5u);
    // Compares place by place with the first five pool entries. An answer already among them
    // leaves this at 0, and one put in from further down the pool makes it 1.
    for (size_t k = 0; k < 5; ++k) outside_pool += labels[k] != pool[k];
    // At least one rather than exactly one, because the pool may repeat the answer: its first five
    // are ā, ǎo, ǎo, ǜ, á, so ǎo shows twice.
    EXPECT_GE(answers, 1) << g->m_TargetBs[q];
    EXPECT_LE(outside_pool, 1) << "the pool's order, the answer replacing at most one";
    EXPECT_EQ(g->m_TarText->GetText(), g->m_TargetAs[q].value_or(""));
  }
}

TEST_F(GoldMineTest, TheSwingTurnsAtItsLimitsAcrossNoughtAndThreeSixty) {
  WJK_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  g->m_RotSP = 64;  // one degree a frame
  // Angles above 180 belong to the side that ends near 290, the rest to the side that ends near
  // 70. Each extreme starts at the upright end of its side and can only move outwards.
  float least = 360, most = 0;
  bool passed_zero = false;
  float before = g->PivotAngle();
  // 512 frames at one degree each. The swing from 290 through 0 to 70 is 140 degrees, so there and
  // back takes about 280 and both limits are met from any start.
  for (int frame = 0; frame < 64 * 8; ++frame) {
    h.RunFrames(1);
    const float a = g->PivotAngle();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
    if (a > 180) least = std::min(least, a);
    else most = std::max(most, a);
    // One frame turns about one degree, so a difference above 300 can only be the step between 359
    // and 0.
    if (std::abs(a - before) > 300) passed_zero = true;
    before = a;
  }
  EXPECT_TRUE(passed_zero);
  // The turn comes on the first frame past the limit, so the extreme lies up to one step beyond
  // 290. The tolerance covers that step.
  EXPECT_NEAR(least, 289, 1.01) << "turns once past 290";
  EXPECT_NEAR(most, 71, 1.01) << "turns once past 70";
  EXPECT_FALSE(g->IsZhua) << "before the intro's OK the claw swings but cannot shoot";
  g->DoShot();
  EXPECT_FALSE(g->IsZhua);
}

TEST_F(GoldMineTest, AMissTurnsBackAtMinusTenAndShotsOpenAgainAtHome) {
  WJK_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  Under(*g, "nothing");
  g->DoShot();
  ASSERT_TRUE(g->IsZhua);
  // This second call must change nothing: the same shot still has to run down to the limit and
  // return.
  g->DoShot();  // the confirm key while the claw is out
  ASSERT_TRUE(h.RunUntil([&] { return g->IsGoBack; }, 2000));
  EXPECT_LT(g->m_ZhuagouTar->LocalPosition().y, -10);
  // The turn is noticed on the frame after -10 is crossed, so a little overshoot is allowed, but
  // less than 0.2.
  EXPECT_GT(g->m_ZhuagouTar->LocalPosition().y, -10.2);
  EXPECT_EQ(g->m_AnimaNPC->CurrentStateName(), "QEV_IP_pibbon_bance_cuo2");
  EXPECT_FALSE(g->IsCanTouch);
  ASSERT_TRUE(h.RunUntil([&] { return !g->IsZhua; }, 2000));
  EXPECT_TRUE(g->IsCanTouch);
  // Compared exactly: the claw has to be set to 0 on arrival, since a leftover from the last step
  // would shift the next shot.
  EXPECT_EQ(g->m_ZhuagouTar->LocalPosition().y, 0);
  EXPECT_EQ(g->m_LineRen->PositionCount(), 0);
}

TEST_F(GoldMineTest, AWrongNuggetSwaysBackToWhereItHungAndOnlyTheFirstContactCounts) {
  WJK_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  MJK_Gold* wrong = Under(*g, WrongLabel(*g));
  ASSERT_NE(wrong, nullptr);
  // A second nugget right behind the first: the claw turns at the first and never meets the second.
  MJK_Gold* behind = nullptr;
  // The answer is chosen as the nugget behind, so a second contact would show as isTrue or as a
  // changed parent. Under has already moved it to the away row, and it is brought back here.
  for (const auto& gold : g->m_Golds)
    if (gold.Get() != wrong && gold->m_IDName == g->m_Zhuagou->m_NeedStr) behind = gold.Get();
  ASSERT_NE(behind, nullptr);
  behind->gameObject().SetPosition(wrong->gameObject().Position() + platform::Vec3{0, -0.5f, 0});
  // Taken before the shot, as the place to which the sway has to return.
  const platform::Vec3 hung = wrong->gameObject().Position();
  g->DoShot();
  ASSERT_TRUE(h.RunUntil([&] { return g->IsGoBack; }, 2000));
  EXPECT_FALSE(g->isTrue);
  EXPECT_GT(g->m_ZhuagouTar->LocalPosition().y, -5) << "turned at the first nugget";
  ASSERT_TRUE(h.RunUntil([&] { return !g->IsZhua; }, 2000));
  // The claw can be home before the sway has finished, so half a second passes before the position
  // is compared.
  game.Advance(0.5);
  EXPECT_EQ(wrong->gameObject().Position().x, hung.x) << "the sway ends where it began";
  EXPECT_EQ(behind->gameObject().Parent(), g->m_GoldPar.Get());
  EXPECT_TRUE(g->IsCanTouch);
  // Hooked again: it sways again, still in place.
  g->DoShot();
  ASSERT_TRUE(h.RunUntil([&] { return !g->IsZhua; }, 2000));
  game.Advance(0.5);
  EXPECT_EQ(wrong->gameObject().Position().x, hung.x);
}

TEST_F(GoldMineTest, ARightCatchRidesUpFliesToTheBasketAndAdvancesOnce) {
  WJK_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  MJK_Gold* right = Under(*g, g->m_Zhuagou->m_NeedStr);
  ASSERT_NE(right, nullptr);
  // The nugget is destroyed at the end of its flight, after which the raw pointer would dangle.
  // The handle turns false instead, and that is what the test checks.
  auto handle = right->gameObject().SelfHandle();
  g->DoShot();
  ASSERT_TRUE(h.RunUntil([&] { return g->IsGoBack; }, 2000));
  EXPECT_TRUE(g->isTrue);
  EXPECT_EQ(right->gameObject().Parent(), g->m_ZhuagouTar.Get()) << "rides with the claw";
  ASSERT_TRUE(h.RunUntil([&] { return !g->IsZhua; }, 2000));
  EXPECT_FALSE(g->IsCanTouch) << "no shot until the next round";
  const platform::Vec3 home = handle->Position();
  game.Advance(1.05);
  ASSERT_TRUE(handle);
  const platform::Vec3 flown = handle->Position();
  // The share of the way covered along x. After 1.05 s of a 1.1 s flight it is about 0.95, and the
  // range allows 0.90 to 1.00.
  EXPECT_NEAR((flown - home).x / (MJK_Gold::kBasket - home).x, 0.95, 0.05) << "on its way to the basket";
  EXPECT_LT(handle->LocalScale().x, 0.5) << "shrinking to 0.4";
  game.Advance(0.1);
  EXPECT_FALSE(handle) << "gone 1.1 s after home";
  EXPECT_TRUE(g->m_ZSTips[0]->ActiveSelf());
  EXPECT_TRUE(h.RunUntil([&] { return g->NowNum == 1; }, 400));
  // Waits well beyond the first advance, so that a second one still pending would show as NowNum
  // 2.
  game.Advance(5);
  EXPECT_EQ(g->NowNum, 1) << "one advance";
  EXPECT_TRUE(g->IsCanTouch);
}

TEST_F(GoldMineTest, TheVoiceRepeatsEveryEightSecondsAndRestartsItsCountWhenAnEmptyClawComesHome) {
  WJK_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  h.audio().Clear();
  // The log was cleared after OK, so it holds just the repeats: none at 7.95 s, one at 8.05 s.
  game.Advance(7.95);
  EXPECT_EQ(h.audio().Lines().size(), 0u);
  game.Advance(0.1);
  EXPECT_EQ(h.audio().Lines().size(), 1u);
  Under(*g, "nothing");
  g->DoShot();
  ASSERT_TRUE(h.RunUntil([&] { return !g->IsZhua; }, 2000));
  // The shot may have added lines of its own, so the count at home is the base for what follows.
  const size_t home = h.audio().Lines().size();
  EXPECT_EQ(g->m_rePlayTimer, 0);
  // Were the count not restarted by the homecoming, the voice would come before these 7.9 s are
  // over. It falls due between 7.9 and 8.1 s.
  game.Advance(7.9);
  EXPECT_EQ(h.audio().Lines().size(), home);
  game.Advance(0.2);
  EXPECT_GT(h.audio().Lines().size(), home);
}

TEST_F(GoldMineTest, SixRightCatchesEndThePart) {
  WJK_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  const auto to_shoot = [&] {
    g->m_RowMajorNavi->SetPos(Find("Canvas/Shoot"));
    h.RunFrames(1);
  };
  EXPECT_TRUE(Reachable(*Find("Canvas"), to_shoot, false));
  to_shoot();
  for (int round = 0; round < 6; ++round) {
    // After a right catch shots stay closed until the next round, and m_NeedStr is read only once
    // they are open, when it belongs to that round.
    ASSERT_TRUE(h.RunUntil([&] { return g->IsCanTouch; }, 1000));
    Under(*g, g->m_Zhuagou->m_NeedStr);
    // Return goes to the focused control, so a lost focus is reported here rather than as a shot
    // that never starts.
    ASSERT_NE(game.Focused(), nullptr);
    EXPECT_EQ(game.Focused()->Name(), "Shoot");
    game.Tap(platform::KeyCode::Return);  // the shoot control has the focus
    ASSERT_TRUE(g->IsZhua);
    ASSERT_TRUE(h.RunUntil([&] { return g->NowNum == round + 1; }, 2000));
  }
  EXPECT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 200));
  EXPECT_TRUE(h.log().Contains("胜利"));
  // Two more seconds would reveal a second call of Next.
  game.Advance(2);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
}

// Bad data must skip the part rather than hang it: Next is called once and the intro dialog never
// opens.
TEST_F(GoldMineTest, DataThatBreakTheRulesEndThePartAtOnce) {
  struct Case {
    const char* what;
    std::string table;
  } cases[] = {
      {"a unit the table lacks", R"({"M9": {"AnsArray": "b"}})"},
      {"five questions", R"({"M5": {"QuaArray": "a,a,a,a,a", "AnsArray": "b,p,m,f,d", "AudioArray": "1,2,3,4,5"}})"},
      {"voices short", R"({"M5": {"QuaArray": " ", "AnsArray": "b,p,m,f,d,t", "AudioArray": "1,2"}})"},
      {"no JSON", "{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProvideTable("Json/Data_QEVPY_WJK", c.table);
    // The menu outlives the loads in this loop, so its events are cleared to count each case from
    // zero.
    game.Menu().ClearEvents();
    ASSERT_TRUE(Load("PY05_Wajinkuang"));
    h.RunFrames(2);
    EXPECT_EQ(game.Menu().Count("Next"), 1);
    EXPECT_EQ(game.Menu().Count("dialog_ok"), 0);
  }
}

}  // namespace
}  // namespace letters_test
