// The claw machine on the headless engine: unit 5's table and bundle, a fake clock, the menu stand-in.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/pinyin/pinyin_db.h"
#include "games/letters/claw_machine/zww_controller.h"
#include "platform/ui/rect_transform.h"
#include "tests/games/letters/letters_fixture.h"

namespace letters_test {
namespace {

using PY_Zhuawawa_1_0::ZWW_Controller;
using Strings = std::vector<std::string>;

// Fixture of the claw machine's tests. Start loads the scene, UntilFree waits out a running
// sequence and measures it, and the pickers find a right or wrong coin or doll of the current
// round.
class ClawMachineTest : public LettersTest {
 protected:
  // Returns null when the scene does not load or has no controller, so callers assert on the
  // result.
  ZWW_Controller* Start() {
    if (!Load("PY05_Zhuawawa")) return nullptr;
    return h.engine().FindObjectOfType<ZWW_Controller>();
  }
  // Runs frames until the controller takes a pick again; the seconds that took.
  double UntilFree(ZWW_Controller& c) {
    // Measured on the game's clock, not in real time. If the controller is free already the result
    // is about 0, and if it is still busy after 2000 frames the test fails.
    const double from = game.Now();
    EXPECT_TRUE(h.RunUntil([&] { return !c.Busy(); }, 2000));
    return game.Now() - from;
  }
  platform::GameObject* RightCoin(ZWW_Controller& c) { return Pick(c, true, true); }
  platform::GameObject* WrongCoin(ZWW_Controller& c) { return Pick(c, true, false); }
  platform::GameObject* RightDoll(ZWW_Controller& c) { return Pick(c, false, true); }
  platform::GameObject* WrongDoll(ZWW_Controller& c) { return Pick(c, false, false); }
  // Coins and dolls are named after the index of their record. With true_index 3 the object named
  // 3 is the right one and any other is wrong. The first match is returned, or null when there is
  // none.
  platform::GameObject* Pick(ZWW_Controller& c, bool coin, bool right) {
    for (int k = 0; k < ZWW_Controller::kChoices; ++k) {
      platform::GameObject* o = coin ? c.Coin(k) : c.Doll(k);
      if (o && (o->Name() == std::to_string(c.true_index)) == right) return o;
    }
    return nullptr;
  }
  // Plays one round right: the right coin, then the right doll.
  void PlayRound(ZWW_Controller& c) {
    // The doll can be picked once the coin's sequence is over, hence the wait between the two. The
    // function returns with the doll's sequence still running, so the caller decides what to wait
    // for.
    c.JinBinBtnClick(RightCoin(c));
    UntilFree(c);
    c.WaWaBtnClick(RightDoll(c));
  }
};

TEST_F(ClawMachineTest, UnitFiveReadsItsTableAndVoicesFromItsOwnFolder) {
  // The odd length of 0.8 s is the mark by which the clip is recognized below, in the list's third
  // place.
  game.Voice("PY05/Audios/zhuawawaAudio/hao3.mp3", 0.8);
  ZWW_Controller* c = Start();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->xuhao_str, "05");
  EXPECT_EQ(c->param, "5");
  ASSERT_EQ(c->pinyin_str_list.size(), 12u);
  // Tones end up as text whichever way the table gives them, so they can be joined to a final as
  // they are.
  EXPECT_EQ(c->yindiao_str_list[3], "3") << "a tone given as text";
  EXPECT_EQ(c->yindiao_str_list[0], "3") << "a tone given as a number";
  EXPECT_DOUBLE_EQ(c->yinpin_clip_list[2]->Length(), 0.8);
  EXPECT_TRUE(h.log().Contains("12多少个数据"));
  EXPECT_EQ(game.Menu().Count("dialog_ok"), 1);
  EXPECT_EQ(game.Menu().Count("Register replay"), 1);
}

TEST_F(ClawMachineTest, AnUnparsableUnitIdTakesFolderSixAndKeepsItAsTheDataKey) {
  std::string records;
  // The finals are a, ao, aoo and so on, all different, so ten records suffice for rounds of four
  // different choices.
  for (int i = 0; i < 10; ++i)
    records += (i ? "," : "") + std::string(R"({"shengmu":"b","yunmu":"a)") + std::string(i, 'o') +
               R"(","jiemu":"","yindiao":1,"pinyin":"x","hanzi":"字","yinpin":"v)" + std::to_string(i) + R"("})";
  ProvideTable("Json/data_zhuawawa", R"({"Mx": [)" + records + "]}");
  SetUnit("Mx");
  ZWW_Controller* c = Start();
  ASSERT_NE(c, nullptr);
  // Folder and data key part ways here: the media come from folder 06 while the records are still
  // looked up under Mx.
  EXPECT_EQ(c->xuhao_str, "06");
  EXPECT_EQ(c->pinyin_str_list.size(), 10u) << "read under the key Mx";
  EXPECT_TRUE(h.log().Contains("Resource \"PY06/Audios/zhuawawaAudio/v0.mp3\" not found"));
  // The missing voices are logged but do not end the part.
  EXPECT_EQ(game.Menu().Count("Next"), 0);
}

// Deals all ten rounds without playing them, by setting the round and calling InitView, and checks
// the coins against the dolls each time.
TEST_F(ClawMachineTest, ARoundOffersThreeCoinsOfOtherFinalsAndTonesAndLabelsItsDolls) {
  ZWW_Controller* c = Start();
  ASSERT_NE(c, nullptr);
  std::set<int> asked;
  for (int round = 0; round < ZWW_Controller::kRounds; ++round) {
    c->ti_index = round;
    c->InitView();
    asked.insert(c->true_index);
    std::set<std::pair<std::string, std::string>> pairs;
    std::set<std::string> coin_names, doll_names;
    for (int k = 0; k < ZWW_Controller::kChoices; ++k) {
      // The object's name leads back to its record, from which the expected texts are taken.
      const int index = std::stoi(c->Coin(k)->Name());
      pairs.insert({c->yunmu_str_list[index], c->yindiao_str_list[index]});
      coin_names.insert(c->Coin(k)->Name());
      doll_names.insert(c->Doll(k)->Name());
      EXPECT_EQ(games::letters::TextIn(c->Coin(k))->GetText(),
                PinyinDB_1_0::PinyinDB::PinyinToUnicode(c->yunmu_str_list[index] + c->yindiao_str_list[index]));
      platform::GameObject* label = c->Doll(k)->GetChild(0);
      const int doll = std::stoi(c->Doll(k)->Name());
      // A record with a medial gets the wider label and shows the label's second child; without
      // one that child stays hidden.
      const bool medial = !c->jiemu_str_list[doll].empty();
      EXPECT_EQ(label->GetComponent<platform::RectTransform>()->Size().x, medial ? 180 : 145)
          << c->pinyin_str_list[doll];
      EXPECT_EQ(label->GetChild(1)->ActiveSelf(), medial);
      EXPECT_EQ(label->GetComponent<platform::Text>()->GetText(), c->shengmu_str_list[doll]);
      EXPECT_EQ(games::letters::TextIn(c->Doll(k)->GetChild(1))->GetText(), c->hanzi_str_list[doll]);
    }
    EXPECT_EQ(pairs.size(), 4u) << "no coin repeats the answer's final and tone, nor another's";
    EXPECT_EQ(coin_names, doll_names) << "coins and dolls carry the same four records";
    EXPECT_TRUE(coin_names.count(std::to_string(c->true_index)));
  }
  EXPECT_EQ(asked.size(), 10u) << "ten rounds ask ten different records";
  // hǎo and dǎo share final and tone: with one as the answer the other is never a coin.
  for (int answer : {2, 3}) {
    // Overrides the drawn order, so that the first round asks for the record under test.
    c->random_index_list[0] = answer;
    c->ti_index = 0;
    for (int again = 0; again < 20; ++again) {
      c->InitView();
      // The two records are 2 and 3, so 5 minus the answer is the other one: 3 for 2, and 2 for 3.
      for (int k = 0; k < ZWW_Controller::kChoices; ++k) EXPECT_NE(std::stoi(c->Coin(k)->Name()), 5 - answer);
    }
  }
}

// One full game against the clock. The first round takes a wrong and a right pick of both kinds
// and measures each, the other nine are played right, and the end is timed as well.
TEST_F(ClawMachineTest, PicksRunOnFixedTimesAndTheTenthDollEndsThePart) {
  ZWW_Controller* c = Start();
  ASSERT_NE(c, nullptr);
  game.Menu().PressOk();
  EXPECT_NEAR(UntilFree(*c), 3.0, 0.05) << "1 s, the voice, 2 s";
  EXPECT_FALSE(Find("Canvas/Tray/CoinMask")->ActiveSelf()) << "the coins open";

  c->JinBinBtnClick(WrongCoin(*c));
  EXPECT_NEAR(UntilFree(*c), 2.5, 0.05) << "a wrong coin";
  EXPECT_TRUE(RightCoin(*c)->ActiveInHierarchy()) << "the same coins stay";

  platform::GameObject* coin = RightCoin(*c);
  // Noted now, because the doll must later show the text of this very coin.
  const std::string coin_text = games::letters::TextIn(coin)->GetText();
  c->JinBinBtnClick(coin);
  EXPECT_NEAR(UntilFree(*c), 2.9, 0.05) << "a right coin";
  EXPECT_FALSE(coin->ActiveSelf()) << "fed into the machine";
  EXPECT_EQ(coin->Parent(), Find("Canvas/CoinHolder"));

  c->WaWaBtnClick(WrongDoll(*c));
  EXPECT_NEAR(UntilFree(*c), 2.5, 0.05) << "a wrong doll";

  platform::GameObject* doll = RightDoll(*c);
  const double picked = game.Now();
  c->WaWaBtnClick(doll);
  // The checks at 0.95 s and 1.05 s enclose the moment at which the blank is filled in.
  game.Advance(0.95);
  EXPECT_EQ(games::letters::TextIn(doll->GetChild(0)->GetChild(2))->GetText(), "_");
  game.Advance(0.1);
  EXPECT_EQ(games::letters::TextIn(doll->GetChild(0)->GetChild(2))->GetText(), coin_text) << "completed after 1 s";
  // The round number moves on 7.8 s after the pick, while the doll's sequence is still running.
  EXPECT_TRUE(h.RunUntil([&] { return c->ti_index == 1; }, 2000));
  EXPECT_NEAR(game.Now() - picked, 7.8, 0.05);
  // What is left is 2 s of the doll's 9.8 s and the 3 s of the next question. With the 7.8 s
  // already gone that makes 12.8 s.
  EXPECT_NEAR(UntilFree(*c) + 7.8, 9.8 + 3.0, 0.1) << "the doll's 9.8 s, then the next question's 3 s";
  EXPECT_EQ(coin->Parent()->Parent(), Find("Canvas/Tray/Slots")) << "back in its slot for the next round";
  EXPECT_TRUE(coin->ActiveSelf());

  for (int round = 1; round < ZWW_Controller::kRounds; ++round) {
    PlayRound(*c);
    // No next question follows the tenth doll, so after the last round the wait is for the round
    // number instead.
    if (round < ZWW_Controller::kRounds - 1) UntilFree(*c);
  }
  EXPECT_TRUE(h.RunUntil([&] { return c->ti_index == 10; }, 2000));
  const double praised = game.Now();
  EXPECT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 1000));
  EXPECT_NEAR(game.Now() - praised, 2.5, 0.05) << "the praise's 1.5 s, then 1 s";
  // Three more seconds would show a second Next.
  game.Advance(3);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
}

TEST_F(ClawMachineTest, ReplayPlaysTheSyllableAfterAShortPauseAndGivesTheChoiceBack) {
  ZWW_Controller* c = Start();
  ASSERT_NE(c, nullptr);
  game.Menu().PressOk();
  UntilFree(*c);
  // Empties the audio log, so that its first line is the replayed syllable.
  h.audio().Clear();
  const double pressed = game.Now();
  Replay().on_click.Invoke(Replay());
  EXPECT_FALSE(Replay().Interactable());
  EXPECT_TRUE(h.RunUntil([&] { return !h.audio().Lines().empty(); }, 200));
  EXPECT_NEAR(game.Now() - pressed, 0.4, 0.03);
  EXPECT_EQ(h.audio().Lines().front().rfind("play ", 0), 0u);
  // The 0.4 s up to the sound have passed already; with the rest the whole replay takes 2.4 s.
  EXPECT_NEAR(UntilFree(*c) + 0.4, 2.4, 0.05);
  EXPECT_TRUE(Replay().Interactable());
}

// A pick is dropped, not queued, while the controller is busy. That holds before the intro's OK as
// well as during a shake.
TEST_F(ClawMachineTest, APickWhileASequenceRunsStartsNothing) {
  ZWW_Controller* c = Start();
  ASSERT_NE(c, nullptr);
  c->JinBinBtnClick(RightCoin(*c));  // before the intro's OK
  game.Menu().PressOk();
  UntilFree(*c);
  c->JinBinBtnClick(WrongCoin(*c));
  // Half a second into the 2.5 s of the wrong coin's shake.
  game.Advance(0.5);
  c->JinBinBtnClick(RightCoin(*c));  // a pointer click beside the running shake
  c->WaWaBtnClick(RightDoll(*c));
  Replay().on_click.Invoke(Replay());
  // The half second and the remaining 2 s give the plain length of one shake; a sequence started
  // by the extra clicks would have made it longer.
  EXPECT_NEAR(UntilFree(*c) + 0.5, 2.5, 0.05) << "only the shake ran";
  EXPECT_EQ(c->ti_index, 0);
  EXPECT_TRUE(RightCoin(*c)->ActiveSelf());
}

TEST_F(ClawMachineTest, DataThatCannotMakeTenRoundsEndsThePart) {
  const std::string few =
      R"({"M5": [{"shengmu":"b","yunmu":"a","jiemu":"","yindiao":1,"pinyin":"bā","hanzi":"八","yinpin":"ba1"}]})";
  std::string twins;
  for (int i = 0; i < 10; ++i)
    twins += (i ? "," : "") + std::string(R"({"shengmu":"b","yunmu":"a","jiemu":"","yindiao":)") +
             std::to_string(1 + i % 2) + R"(,"pinyin":"x","hanzi":"字","yinpin":"v"})";
  struct Case {
    const char* what;
    std::string unit;
    std::string table;
  } cases[] = {
      {"no unit id", "", R"({"M5": []})"},
      {"a unit the table lacks", "M7", few},
      {"one record", "M5", few},
      {"two finals and tones only", "M5", R"({"M5": [)" + twins + "]}"},
      {"a record of the wrong kind", "M5", R"({"M5": [{"shengmu": 3}]})"},
      {"no JSON", "M5", "{"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    LettersTest::ProvideTable("Json/data_zhuawawa", test.table);
    SetUnit(test.unit);
    game.Menu().ClearEvents();
    // The scene itself loads in all cases; it is the controller that gives up, within the next two
    // frames.
    ASSERT_TRUE(Load("PY05_Zhuawawa"));
    h.RunFrames(2);
    EXPECT_EQ(game.Menu().Count("Next"), 1) << ::testing::PrintToString(game.Menu().Events());
    // The intro's OK is not hooked up, so pressing it cannot start a game without data.
    EXPECT_EQ(game.Menu().Count("dialog_ok"), 0);
    EXPECT_TRUE(h.log().Contains("claw machine: "));
  }
}

// The button belongs to the menu and outlives the scene, so the controller has to take its
// listener off when it goes.
TEST_F(ClawMachineTest, TheReplayButtonOutlivesTheSceneWithoutItsListener) {
  ZWW_Controller* c = Start();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Replay().on_click.RuntimeListenerCount(), 1u);
  ASSERT_TRUE(game.LoadScene("RootScene"));
  EXPECT_EQ(Replay().on_click.RuntimeListenerCount(), 0u);
  // With the listener gone, a press must not reach the destroyed controller.
  Replay().on_click.Invoke(Replay());
}

TEST_F(ClawMachineTest, EveryCoinDollAndTheReplayButtonAreReachableByTheRemote) {
  ZWW_Controller* c = Start();
  ASSERT_NE(c, nullptr);
  game.Menu().PressOk();
  UntilFree(*c);
  auto* navi = c->rowMajorNavi.Get();
  const auto first = [&] {
    navi->SetPos(0, 0);
    h.RunFrames(1);
  };
  EXPECT_TRUE(Reachable(*Find("Canvas/Tray"), first, true));
  // Four coins and the replay button.
  ASSERT_GE(navi->_targets.size(), 5u);
  EXPECT_EQ(navi->_targets.back().Get(), &Replay().gameObject()) << "the list ends with the replay button";
  // A right coin brings on the choice of dolls, so the second search is over the shelf.
  c->JinBinBtnClick(RightCoin(*c));
  UntilFree(*c);
  EXPECT_TRUE(Reachable(*Find("Canvas/Shelf"), first, true));
}

}  // namespace
}  // namespace letters_test
