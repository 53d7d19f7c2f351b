// The flash-card contest over the common bundle's scene: where a contest starts in the question table, the points of
// a speed key, the dial's single-precision countdown, the computer's clock, the child's card and its save, the end
// sequence with the stored position moved on, the back key, and a double click of the right answer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "games/quiz/flash_cards/game_controller.h"
#include "games/quiz/flash_cards/question_panel.h"
#include "games/quiz/flash_cards/static_data.h"
#include "games/quiz/stored_values.h"
#include "platform/input/key_code.h"
#include "platform/settings/settings.h"
#include "platform/ui/graphic.h"
#include "services/trace_helper.h"
#include "tests/games/quiz/quiz_fixture.h"

namespace quiz_test {
namespace {

using platform::GameObject;
using platform::KeyCode;
using PY_Shequ::GameController;

constexpr double kWordVoice = 0.5;
constexpr double kOpening = 1.0;  // each of the two opening voices

TEST(ContestStart, TheStoredPositionGivesTheFirstEntryOfTheContest) {
  struct Case {
    const char* stored;
    int entries;
    bool from_dialog;
    int start;
  };
  const Case cases[] = {
      {"", 50, false, 0},
      {"0", 50, false, 0},
      {"7", 50, false, 7},
      {"8", 50, false, 8},
      {"20", 50, false, 15},
      {"44", 50, false, 39},
      {"45", 50, false, 40},
      {"46", 50, false, 0},
      {"50", 50, false, 0},
      {"-3", 50, false, 0},
      {"x", 50, false, 0},
      {"12abc", 50, false, 0},
      {"99999999999", 50, false, 0},
      {"7", 16, false, 0},
      {"9", 50, true, 4},
      {"8", 50, true, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameController::StartPosition(c.stored, c.entries, c.from_dialog), c.start)
        << '"' << c.stored << "\" of " << c.entries << (c.from_dialog ? " (dialog)" : "");
}

TEST(ContestPoints, EachSpeedKeyEarnsItsPointsAndItsShareOfTheBar) {
  const std::pair<const char*, int> points[] = {{"7", 10}, {"6", 10}, {"5", 10}, {"4", 10}, {"3", 5},  {"2", 5},
                                                {"1", 3},  {"0", 3},  {"8", 0},  {"", 0},   {"-1", 0}, {"x", 0}};
  for (const auto& [key, score] : points) {
    EXPECT_EQ(GameController::GetScore(key), score) << '"' << key << '"';
    EXPECT_FLOAT_EQ(GameController::FillOf(key), score == 10  ? 0.1f
                                                 : score == 5 ? 0.05f
                                                 : score == 3 ? 0.03f
                                                              : 0.0f)
        << '"' << key << '"';
  }
}

class ContestTest : public QuizTest {
 protected:
  ContestTest() {
    for (const char* clip : {"shuoming", "kaishi"}) game.Voice(fmt::format("Audios/pk/{}.mp3", clip), kOpening);
    for (int i = 1; i <= 50; ++i) game.Voice(fmt::format("common/Audios/pk/pk_{:02d}.mp3", i), kWordVoice);
  }
  GameController* Start(const std::optional<std::string>& stored_position = std::nullopt) {
    if (stored_position) platform::Settings::Default().SetString("key_data:current_index", *stored_position);
    if (!StartScene("QEV_FLASH_CARD")) return nullptr;
    return GameController::_instance.Get();
  }
  // Runs until question n (from 1) is shown; its start time in engine seconds, or a negative number.
  double UntilQuestion(GameController& c, int n, double seconds = 30) {
    const bool shown =
        h.RunUntil([&] { return c.progress_FillImg->fill_amount >= 0.1f * static_cast<float>(n) - 0.001f; },
                   static_cast<int>(seconds * 64));
    return shown ? game.Now() : -1;
  }
  std::string Dial(GameController& c) const { return c.daojishi_Text->GetText(); }
  GameObject* Panel(GameController& c) const {
    return c.parentTrans->ChildCount() > 0 ? c.parentTrans->Children().back() : nullptr;
  }
  // The answer button of the current panel that shows the right spelling.
  platform::Button* RightButton(GameController& c) const {
    GameObject* panel = Panel(c);
    for (size_t i : {1, 2})
      if (panel->GetChild(i)->GetChild(0)->GetComponent<platform::Text>()->GetText() == c.result_str)
        return panel->GetChild(i)->GetComponent<platform::Button>();
    return nullptr;
  }
  std::string Stored(const std::string& key) const {
    return platform::Settings::Default().GetString("key_data:" + key, "");
  }
};

TEST_F(ContestTest, TheDialCountsInSinglePrecisionAndShowsZeroOneSecondAfterOne) {
  GameController* c = Start();
  ASSERT_NE(c, nullptr);
  const double start = UntilQuestion(*c, 1);
  ASSERT_GE(start, 0);
  EXPECT_EQ(Dial(*c), "5");
  std::vector<std::pair<std::string, double>> changes;
  std::string last = Dial(*c);
  ASSERT_TRUE(h.RunUntil(
      [&] {
        if (Dial(*c) != last) changes.emplace_back(last = Dial(*c), game.Now() - start);
        return last == "0";
      },
      64 * 8));
  const std::pair<const char*, double> expected[] = {{"4", 1.02}, {"3", 2.04}, {"2", 3.06}, {"1", 4.08}, {"0", 5.08}};
  ASSERT_EQ(changes.size(), std::size(expected));
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].first, expected[i].first);
    EXPECT_NEAR(changes[i].second, expected[i].second, 0.025) << expected[i].first;
  }
}

TEST_F(ContestTest, InTheFirstRoundsTheComputerAnswersFourSecondsAfterItsClockStartsAndTheNextQuestionFollows) {
  GameController* c = Start();
  ASSERT_NE(c, nullptr);
  const double start = UntilQuestion(*c, 1);
  ASSERT_GE(start, 0);
  ASSERT_TRUE(h.RunUntil([&] { return c->computerCard_Num == 1; }, 64 * 10));
  // The clock starts one second after the word's voice and answers with "1" when it has a second left.
  EXPECT_NEAR(game.Now() - start, kWordVoice + 1 + 4, 0.03);
  EXPECT_EQ(c->huihe, 2);
  EXPECT_EQ(c->computer_score, 3);
  EXPECT_EQ(c->computer_te->GetText(), "1");
  const double second = UntilQuestion(*c, 2, 2);
  ASSERT_GE(second, 0) << "the dial read 0 already: the question moves on at the computer's answer";
  EXPECT_NEAR(second - start, kWordVoice + 5, 0.05);
  // The first question's "0" never lands in the second one.
  ASSERT_FALSE(h.RunUntil([&] { return Dial(*c) == "0"; }, 64 * 2)) << "a stray zero at " << game.Now() - second;
}

TEST_F(ContestTest, ARightPickWinsTheCardWhichIsSavedNewestFirstAndScoresByTheDial) {
  platform::Settings::Default().SetString("key_data:cards", R"(["狗"])");
  GameController* c = Start();
  ASSERT_NE(c, nullptr);
  ASSERT_GE(UntilQuestion(*c, 1), 0);
  game.Advance(0.6);  // the answer buttons take the focus
  const std::string word = c->data_card[0];
  platform::Button* right = RightButton(*c);
  ASSERT_NE(right, nullptr);
  // The remote moves the focus onto the right spelling (the focus wraps round the two).
  for (int i = 0; i < 3 && game.Focused() != &right->gameObject(); ++i) game.Tap(KeyCode::RightArrow);
  ASSERT_EQ(game.Focused(), &right->gameObject());
  const std::string dial_then = Dial(*c);
  game.Tap(KeyCode::Return);
  ASSERT_TRUE(h.RunUntil([&] { return c->peopleCard_Num == 1; }, 64 * 4));
  EXPECT_EQ(c->people_te->GetText(), "1");
  EXPECT_EQ(c->huihe, 2);
  EXPECT_EQ(c->computerCard_Num, 0);
  EXPECT_EQ(games::quiz::ParseWordList(Stored("cards")), (std::vector<std::string>{word, "狗"}));
  // 2.3 s after the pick the dial has dropped by two or three; the key adds 2 back.
  const int digit = std::stoi(Dial(*c));
  EXPECT_LE(digit, std::stoi(dial_then));
  EXPECT_EQ(c->people_score, GameController::GetScore(std::to_string(digit + 2)));
  // The question moves on at the dial's "0", before the computer's clock of round 1 runs out.
  ASSERT_GE(UntilQuestion(*c, 2, 4), 0);
  EXPECT_EQ(c->computerCard_Num, 0);
  EXPECT_EQ(c->computer_score, 0);
}

TEST_F(ContestTest, TwoClicksOfTheRightAnswerInOneFrameGiveOneCard) {
  GameController* c = Start();
  ASSERT_NE(c, nullptr);
  ASSERT_GE(UntilQuestion(*c, 1), 0);
  game.Advance(0.6);
  platform::Button* right = RightButton(*c);
  ASSERT_NE(right, nullptr);
  right->Press();
  right->Press();
  game.Advance(3);
  EXPECT_EQ(c->peopleCard_Num, 1);
  EXPECT_EQ(c->huihe, 2);
}

TEST_F(ContestTest, AfterTenQuestionsTheStoredPositionMovesOnAndATieIsTheChildsWinOnBothPanels) {
  struct Case {
    std::optional<std::string> stored;
    int first_entry;
    std::string saved;
  };
  const Case cases[] = {{std::nullopt, 0, "5"}, {"20", 15, "25"}, {"-4", 0, "5"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stored.value_or("(none)"));
    platform::Settings::Default().DeleteKey("key_data:current_index");
    GameController* c = Start(k.stored);
    ASSERT_NE(c, nullptr);
    ASSERT_GE(UntilQuestion(*c, 1), 0);
    EXPECT_EQ(c->current_index, k.first_entry + 1) << "the first question shows entry " << k.first_entry;
    const double tenth = UntilQuestion(*c, 10, 120);
    ASSERT_GE(tenth, 0);
    // The end sequence counts from the tenth question's start: the position is saved after 2 s.
    ASSERT_TRUE(h.RunUntil([&] { return Stored("current_index") == k.saved; }, 64 * 3));
    EXPECT_NEAR(game.Now() - tenth, 2, 0.05);
    // Even the cards before the announcement.
    game.Advance(1);
    c->peopleCard_Num = c->computerCard_Num;
    ASSERT_TRUE(h.RunUntil([&] { return c->PreOverPanel_Obj->ActiveSelf(); }, 64 * 5));
    EXPECT_NEAR(game.Now() - tenth, 6, 0.05);
    EXPECT_TRUE(c->winImg_Obj->ActiveSelf()) << "a tie is announced as the child's win";
    EXPECT_FALSE(c->defeatImg_Obj->ActiveSelf());
    ASSERT_TRUE(h.RunUntil([&] { return c->OverPanel_Obj->ActiveSelf(); }, 64 * 4));
    EXPECT_NEAR(game.Now() - tenth, 9, 0.05);
    EXPECT_TRUE(c->PeopleIsWin);
    EXPECT_FALSE(c->PreOverPanel_Obj->ActiveSelf());
    h.RunFrames(2);
    ASSERT_NE(game.Focused(), nullptr);
    EXPECT_EQ(game.Focused()->Name(), "back_btn");
    EXPECT_TRUE(game.EveryControlReachable(*c->OverPanel_Obj, [&] {
      c->rowMajorNavi->SetPos(game.Focused());
      h.RunFrames(1);
    }));
  }
}

TEST_F(ContestTest, TheBackKeyLeavesForTheSelectionWithTheCardPanelAndClosesTheClass) {
  GameController* c = Start();
  ASSERT_NE(c, nullptr);
  ASSERT_GE(UntilQuestion(*c, 1), 0);
  game.Tap(KeyCode::Escape);
  h.RunFrames(2);
  EXPECT_EQ(h.engine().ActiveScene().Name(), "RootScene");
  EXPECT_TRUE(StaticData::isShowCardPanel);
  bool closed = false;
  for (const TraceHelper::Record& record : TraceHelper::PendingRecords())
    closed = closed || (record.tags == "class_out" && record.msg.find("class_pk") != std::string::npos &&
                        record.msg.find("\"type\":3") != std::string::npos);
  EXPECT_TRUE(closed) << "the contest's class is closed as quit";
}

}  // namespace
}  // namespace quiz_test
