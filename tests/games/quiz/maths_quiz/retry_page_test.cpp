// The quiz retry page ("CommonGame") over a stored answer record: which questions it asks again, its voices and
// summary, wrong answers, keys through its attached navigator, and entries it cannot ask.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "games/quiz/maths_quiz/again_dati_controller.h"
#include "games/quiz/maths_quiz/answer_record.h"
#include "platform/anim/animator.h"
#include "platform/input/key_code.h"
#include "platform/settings/settings.h"
#include "platform/ui/graphic.h"
#include "tests/games/quiz/quiz_fixture.h"

namespace quiz_test {
namespace {

using CommonGame_2_0::AgainDaTi_Controller;
using platform::KeyCode;
using Strings = std::vector<std::string>;

// A record of `flags.size()` questions whose pictures are the page's own (question i: "SX030{i+1}T" right on the
// left when i is even).
AnswerRecord PageRecord(const std::vector<bool>& flags, const std::string& prefix = "SX03030") {
  // The five lists are filled together so that index i means the same question in each. For i = 1
  // the default prefix gives "SX030302F" on the left and "SX030302T" on the right.
  AnswerRecord record;
  for (size_t i = 0; i < flags.size(); ++i) {
    // The number is appended without padding, so the names keep their two-digit form for up to
    // nine questions.
    const std::string stem = prefix + std::to_string(i + 1);
    record.tigan_str_list.push_back(fmt::format("text {}", i));
    record.true_name_list.push_back(stem + "T");
    record.left_sprite_name_list.push_back(i % 2 == 0 ? stem + "T" : stem + "F");
    record.right_sprite_name_list.push_back(i % 2 == 0 ? stem + "F" : stem + "T");
    record.answer_YesOrNo_list.push_back(flags[i]);
  }
  return record;
}

class RetryPageTest : public QuizTest {
 protected:
  RetryPageTest() {
    // The page has eight question voices; a record entry at index 8 or beyond finds none.
    for (int i = 1; i <= 8; ++i) game.Voice(fmt::format("SX03/chuangguan/chuangguanAudio/sx03030{}.mp3", i), 2.0);
    game.Voice("Sounds/Quiz/zongjieshibai.mp3", 1.5);
    game.Voice("Sounds/Quiz/zongjiechenggong.mp3", 2.5);
    for (const char* clip : {"da", "bad"}) game.Voice(fmt::format("Sounds/Quiz/{}.mp3", clip), 0.1);
  }
  // Stores the record under the unit's key before the scene starts, because the page picks its
  // questions from the settings while starting. Returns nullptr when the scene does not start.
  AgainDaTi_Controller* Start(const AnswerRecord& record) {
    EnterUnit(3, 1);
    platform::Settings::Default().SetString("M3", QEV_Math_Dati_1_0::RecordText(record));
    if (!StartScene("CommonGame")) return nullptr;
    return h.engine().FindObjectOfType<AgainDaTi_Controller>();
  }
  bool WaitOpen(AgainDaTi_Controller& page, double seconds = 10) {
    return h.RunUntil([&] { return page.AnswersOpen(); }, static_cast<int>(seconds * 64));
  }
  // The option that shows the right picture of the question now asked.
  platform::GameObject* RightOption(AgainDaTi_Controller& page) {
    // Compares picture objects, so both lists must hold the same object for one picture. _ti_index
    // counts the questions asked on this page, not the entries of the record.
    return page.left_sprite_list[page._ti_index] == page.true_sprite_list[page._ti_index] ? page.Option(0)
                                                                                          : page.Option(1);
  }
  platform::GameObject* WrongOption(AgainDaTi_Controller& page) {
    return RightOption(page) == page.Option(0) ? page.Option(1) : page.Option(0);
  }
};

TEST_F(RetryPageTest, WrongEntriesOneAndFourAreAskedAgainWithThePagesOwnVoices) {
  AgainDaTi_Controller* page = Start(PageRecord({true, false, true, true, false, true}));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->AskedEntries(), (std::vector<int>{1, 4}));
  EXPECT_EQ(page->tigan_text->GetText(), "text 1");
  // The label numbers the questions asked, so record entry 1 shows "1" and entry 4 shows "2".
  EXPECT_EQ(page->tibiao_text->GetText(), "1");
  const double start = game.Now();
  ASSERT_TRUE(WaitOpen(*page));
  // The failure voice takes 1.5 s and the question's voice 2 s; with pauses of 1 s and 0.3 s the
  // options open after 4.8 s.
  EXPECT_NEAR(game.Now() - start, 1 + 1.5 + 2 + 0.3, 0.05);
  EXPECT_EQ(game.Focused(), page->Option(0));
  EXPECT_TRUE(game.EveryControlReachable(*page->xuanxiang_Panel, [] {}));
  page->LeftBtnClick(RightOption(*page));
  ASSERT_TRUE(WaitOpen(*page));
  EXPECT_EQ(page->tibiao_text->GetText(), "2");
  EXPECT_EQ(page->tigan_text->GetText(), "text 4");
  page->LeftBtnClick(RightOption(*page));
  // Entries count from 0 and voices from 1: entry 1 plays "sx030302" and entry 4 "sx030305". The
  // opening voice is heard once, not before each question.
  EXPECT_EQ(Played(h), (Strings{"zongjieshibai", "sx030302", "da", "sx030305", "da"}));
  ASSERT_TRUE(h.RunUntil([&] { return page->zongjie_Panel->ActiveSelf(); }, 64 * 5));
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 10));
  EXPECT_EQ(page->true_index, 2);
}

TEST_F(RetryPageTest, ARecordWithNothingToAskGoesStraightToTheSummary) {
  struct Row {
    std::string what;
    AnswerRecord record;
  };
  // The last two rows do have wrong answers, but none the page can ask: pictures it does not own,
  // and a ninth question without a voice. They must be skipped, not asked half complete.
  const Row rows[] = {
      {"all right", PageRecord({true, true, true})},
      {"empty", AnswerRecord{}},
      {"the quiz's own pictures", PageRecord({false, false}, "PY030401")},
      {"past the eighth voice", PageRecord({true, true, true, true, true, true, true, true, false})},
  };
  for (const Row& row : rows) {
    game.Menu().ClearEvents();
    AgainDaTi_Controller* page = Start(row.record);
    ASSERT_NE(page, nullptr) << row.what;
    const double start = game.Now();
    EXPECT_TRUE(page->zongjie_Panel->ActiveSelf()) << row.what;
    EXPECT_TRUE(page->AskedEntries().empty()) << row.what;
    // The mascot's talking flag marks the summary voice: on after 0.3 s, off when its 2.5 s are
    // over at 2.8 s, and the part ends 3 s later at 5.8 s.
    ASSERT_TRUE(h.RunUntil([&] { return page->tiko_anim->GetInteger("speek") == 1; }, 64)) << row.what;
    EXPECT_NEAR(game.Now() - start, 0.3, 0.05) << row.what;
    ASSERT_TRUE(h.RunUntil([&] { return page->tiko_anim->GetInteger("speek") == 0; }, 64 * 5));
    EXPECT_NEAR(game.Now() - start, 0.3 + 2.5, 0.05);
    ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 5));
    EXPECT_NEAR(game.Now() - start, 0.3 + 2.5 + 3, 0.05) << row.what;
    h.RunFrames(2);
  }
  // Looked for after the loop, since the log still holds the lines of the earlier runs.
  EXPECT_TRUE(h.log().Contains("the pictures of wrong entry 0 are not the page's; skipped"));
  EXPECT_TRUE(h.log().Contains("wrong entry 8 has no voice on the page; skipped"));
}

TEST_F(RetryPageTest, AWrongAnswerShakesThePressedOptionAndKeepsTheQuestion) {
  AgainDaTi_Controller* page = Start(PageRecord({false}));
  ASSERT_TRUE(WaitOpen(*page));
  // Kept in a variable because the same option is checked again after the press.
  platform::GameObject* wrong = WrongOption(*page);
  page->LeftBtnClick(wrong);
  EXPECT_FALSE(page->AnswersOpen());
  h.RunFrames(2);
  EXPECT_EQ(wrong->GetComponent<platform::Animator>()->CurrentStateName(), "doudong");
  // The options must reopen within 1.1 s, less than the question voice's 2 s, so the voice is not
  // played again after a wrong answer.
  ASSERT_TRUE(WaitOpen(*page, 1.1));
  EXPECT_EQ(page->_ti_index, 0);
  EXPECT_FALSE(wrong->GetChild(1)->ActiveSelf()) << "no tick";
  page->LeftBtnClick(RightOption(*page));
  // Checked with no frame in between, while _ti_index still points at the question just answered.
  EXPECT_TRUE(RightOption(*page)->GetChild(1)->ActiveSelf()) << "the tick";
}

TEST_F(RetryPageTest, TheRemotesKeysReachThePageThroughItsNavigator) {
  AgainDaTi_Controller* page = Start(PageRecord({false}));
  ASSERT_TRUE(WaitOpen(*page));
  ASSERT_EQ(game.Hub().NaviStack().size(), 1u) << "the page's navigator is attached";
  game.Tap(KeyCode::RightArrow);
  EXPECT_EQ(game.Focused(), page->Option(1));
  // Moves the focus back to option 0, so the confirm key below has a known target.
  game.Tap(KeyCode::LeftArrow);
  game.Tap(KeyCode::Return);
  EXPECT_FALSE(page->AnswersOpen()) << "the confirm key pressed the focused option";
  // Option 0 was pressed, and it counts as right only if the right picture is there. The page is
  // asked for the side, so the test does not depend on where the picture was put.
  EXPECT_EQ(page->true_index, RightOption(*page) == page->Option(0) ? 1 : 0);
}

}  // namespace
}  // namespace quiz_test
