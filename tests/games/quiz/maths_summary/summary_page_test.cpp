// The maths summary page of unit 3 over a quiz record: the categories told in turn with their timing, the review of
// a wrong category and its marks, the Right key, the scrollbar keys, and where the record comes from.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "games/quiz/maths_quiz/answer_record.h"
#include "games/quiz/maths_summary/zjyfs_controller.h"
#include "platform/input/key_code.h"
#include "platform/settings/settings.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"
#include "tests/games/quiz/quiz_fixture.h"

namespace quiz_test {
namespace {

using platform::GameObject;
using platform::KeyCode;

// A record of unit 3's ten questions, with the quiz's picture names (right picture on the left for odd questions).
AnswerRecord UnitRecord(const std::vector<bool>& flags) {
  AnswerRecord record;
  for (size_t i = 0; i < flags.size(); ++i) {
    // Numbers are padded to two digits, so i = 0 gives the stem "PY030401". The picture sides
    // follow from i: question 5 (i = 4) has "PY030405T" on the left, question 6 has "PY030406F"
    // there.
    const std::string stem = fmt::format("PY0304{:02d}", i + 1);
    record.tigan_str_list.push_back(fmt::format("question {}", i + 1));
    record.true_name_list.push_back(stem + "T");
    record.left_sprite_name_list.push_back(i % 2 == 0 ? stem + "T" : stem + "F");
    record.right_sprite_name_list.push_back(i % 2 == 0 ? stem + "F" : stem + "T");
    record.answer_YesOrNo_list.push_back(flags[i]);
  }
  return record;
}

// Tests copy this and clear single flags; flags[n - 1] belongs to question n.
const std::vector<bool> kAllRight(10, true);

class SummaryPageTest : public QuizTest {
 protected:
  // The timings checked below need voices of known length. They are provided here, before a scene
  // loads, because a scene already started would have taken the bundles' own clips.
  SummaryPageTest() {
    game.Voice("Sounds/Quiz/fansi_open.mp3", 4.0);
    for (int i = 1; i <= 3; ++i) game.Voice(fmt::format("PY03/zongjie/fenlei{}.mp3", i), 2.0);
  }
  // A record given as fixed goes under "shuxue_1_1" and one given as unit under the key of unit
  // 3's quiz, "M3". Both are stored before the scene loads, since the page has worked out its
  // categories by the time this returns. The result is nullptr when the scene does not start.
  ZJYFS_Controller* Start(const std::optional<AnswerRecord>& fixed, const std::optional<AnswerRecord>& unit) {
    EnterUnit(3, 2);
    if (fixed) platform::Settings::Default().SetString("shuxue_1_1", QEV_Math_Dati_1_0::RecordText(*fixed));
    if (unit) platform::Settings::Default().SetString("M3", QEV_Math_Dati_1_0::RecordText(*unit));
    if (!StartScene("PY03_Summary")) return nullptr;
    return h.engine().FindObjectOfType<ZJYFS_Controller>();
  }
  // The node of category i, counted from 0. Its child 0 leads to the text; child 1 holds the right
  // mark and then the wrong mark.
  GameObject* Item(ZJYFS_Controller& page, int i) { return page.zongjie_Parent->GetChild(0)->GetChild(i); }
  // One frame only, so that a test can tell the moment of the key from the clock.
  void TapRight() { game.Tap(KeyCode::RightArrow, 1); }
};

TEST_F(SummaryPageTest, RightCategoriesShowTwoSecondsApartAndThePageEndsSixSecondsAfterTheLast) {
  ZJYFS_Controller* page = Start(UnitRecord(kAllRight), std::nullopt);
  ASSERT_NE(page, nullptr);
  const double start = game.Now();
  std::vector<double> shown;
  for (int i = 0; i < 3; ++i) {
    // Limits are in frames of 1/64 s, so 64 * 10 is ten seconds. The tolerance of 0.05 s used
    // below is about three frames.
    ASSERT_TRUE(h.RunUntil([&] { return Item(*page, i)->ActiveSelf(); }, 64 * 10));
    shown.push_back(game.Now() - start);
    EXPECT_TRUE(Item(*page, i)->GetChild(1)->GetChild(0)->ActiveSelf()) << "the right mark";
  }
  EXPECT_NEAR(shown[0], 3, 0.05);
  EXPECT_NEAR(shown[1], 5, 0.05);
  EXPECT_NEAR(shown[2], 7, 0.05);
  // The clock has not moved since the third category appeared, so the six seconds count from that
  // frame.
  const double last = game.Now();
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 10));
  EXPECT_NEAR(game.Now() - last, 6, 0.05);
  EXPECT_FALSE(page->zhanshi_Panel->ActiveSelf()) << "no review for right categories";
  EXPECT_EQ(Item(*page, 0)->GetChild(0)->GetChild(0)->GetComponent<platform::Text>()->GetText(),
            page->fenlei_zongjie_list[0]);
}

TEST_F(SummaryPageTest, AWrongCategoryListsItsWrongQuestionsWithTheRightPictureMarked) {
  std::vector<bool> flags = kAllRight;
  flags[4] = flags[5] = false;  // both in the comparing category, the second one the page's second row
  ZJYFS_Controller* page = Start(UnitRecord(flags), std::nullopt);
  ASSERT_TRUE(h.RunUntil([&] { return page->Reviewing(); }, 64 * 20));
  // The list holds question numbers from 1, so the flags 4 and 5 come back as 5 and 6.
  EXPECT_EQ(page->false_index_list, (std::vector<int>{5, 6}));
  EXPECT_TRUE(page->zhanshi_Panel->ActiveSelf());
  EXPECT_FALSE(page->zongjie_Parent->ActiveSelf());
  EXPECT_TRUE(Item(*page, 1)->GetChild(1)->GetChild(1)->ActiveSelf()) << "the wrong mark";
  struct Row {
    int row;
    std::string text;
    bool left_right;
  };
  // Wrong questions fill the rows from the top, whatever their numbers: question 5 takes row 0 and
  // question 6 row 1. One is odd and one even, so both sides are tested for the right picture.
  const Row rows[] = {{0, "question 5", true}, {1, "question 6", false}};
  for (const Row& row : rows) {
    GameObject* r = page->zhanshi_Parent->GetChild(row.row);
    EXPECT_TRUE(r->ActiveSelf());
    EXPECT_EQ(r->GetChild(0)->GetComponent<platform::Text>()->GetText(), row.text);
    // Child 1 of a row is the left picture and child 2 the right one; under each, child 0 is the
    // right mark and child 1 the wrong mark.
    EXPECT_EQ(r->GetChild(1)->GetChild(0)->ActiveSelf(), row.left_right) << row.text << ": left right mark";
    EXPECT_EQ(r->GetChild(1)->GetChild(1)->ActiveSelf(), !row.left_right) << row.text << ": left wrong mark";
    EXPECT_EQ(r->GetChild(2)->GetChild(0)->ActiveSelf(), !row.left_right) << row.text << ": right right mark";
    const auto* left = r->GetChild(1)->GetComponent<platform::Image>();
    ASSERT_NE(left->sprite, nullptr);
    EXPECT_EQ(left->sprite->Name(),
              row.left_right ? fmt::format("PY0304{:02d}T", row.row + 5) : fmt::format("PY0304{:02d}F", row.row + 5));
  }
  // Rows beyond the wrong questions stay hidden.
  EXPECT_FALSE(page->zhanshi_Parent->GetChild(2)->ActiveSelf());
}

TEST_F(SummaryPageTest, TheLastWrongCategoryEndsThePartEightSecondsAfterRight) {
  std::vector<bool> flags = kAllRight;
  // Question 9 is in the last category, so no further category follows its review.
  flags[8] = false;
  ZJYFS_Controller* page = Start(UnitRecord(flags), std::nullopt);
  ASSERT_TRUE(h.RunUntil([&] { return page->Reviewing(); }, 64 * 20));
  game.Advance(5);
  EXPECT_EQ(game.Menu().Count("Next"), 0) << "the review waits for Right";
  TapRight();
  // TapRight has already run the frame in which the key was pressed, so that frame is taken off to
  // count from the key.
  const double key = game.Now() - platform::testing::kFrameDelta;
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 12));
  EXPECT_NEAR(game.Now() - key, 8, 0.05);
}

TEST_F(SummaryPageTest, RightIsTakenOnlyWhileAReviewShows) {
  std::vector<bool> flags = kAllRight;
  flags[0] = false;
  ZJYFS_Controller* page = Start(UnitRecord(flags), std::nullopt);
  game.Advance(1);
  // Had these early keys been kept or acted on, the first category's review would be passed over
  // or lei_index would be ahead at the check below.
  TapRight();  // no review yet
  TapRight();
  ASSERT_TRUE(h.RunUntil([&] { return page->Reviewing(); }, 64 * 20));
  // The index counts from 0 and has already moved past the first category when its review shows.
  EXPECT_EQ(page->lei_index, 1) << "no category was told twice or skipped";
  TapRight();
  // Taking this second key as well would move on twice, and the second category would be skipped.
  TapRight();  // the review is going away
  ASSERT_TRUE(h.RunUntil([&] { return Item(*page, 2)->ActiveSelf(); }, 64 * 10));
  EXPECT_EQ(page->lei_index, 2) << "the third category is being told, once";
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 10));
  // Eight seconds is the longest wait before an ending in these tests, so a second "Next" started
  // by the extra keys would show by then.
  game.Advance(8);
  EXPECT_EQ(game.Menu().Count("Next"), 1) << "the page ends once";
}

TEST_F(SummaryPageTest, UpAndDownMoveTheScrollbarOnlyForThreeWrongQuestionsOrFewer) {
  struct Row {
    std::vector<int> wrong;  // question numbers of the counting category
    bool moves;
  };
  const Row rows[] = {{{1, 2, 3}, true}, {{1, 2, 3, 4}, false}};
  for (const Row& row : rows) {
    std::vector<bool> flags = kAllRight;
    for (int n : row.wrong) flags[n - 1] = false;
    // Each pass replaces the fixed record and loads the scene again, so the page pointer of the
    // previous row must not be used after this.
    ZJYFS_Controller* page = Start(UnitRecord(flags), std::nullopt);
    ASSERT_TRUE(h.RunUntil([&] { return page->Reviewing(); }, 64 * 20));
    // Starting in the middle makes a move to either end visible: Up goes to 1 and Down to 0, while
    // with four wrong questions the value stays at 0.5.
    page->scrollbar->SetValue(0.5f);
    game.Tap(KeyCode::UpArrow, 1);
    EXPECT_FLOAT_EQ(page->scrollbar->Value(), row.moves ? 1.0f : 0.5f);
    game.Tap(KeyCode::DownArrow, 1);
    EXPECT_FLOAT_EQ(page->scrollbar->Value(), row.moves ? 0.0f : 0.5f);
  }
}

TEST_F(SummaryPageTest, WithoutTheFixedRecordThePageTellsTheUnitsQuizAndWithNeitherItEndsAfterItsVoice) {
  std::vector<bool> flags = kAllRight;
  flags[0] = false;
  ZJYFS_Controller* page = Start(std::nullopt, UnitRecord(flags));
  // One flag per category, false as soon as one of its questions was wrong; here question 1 fails
  // the first category.
  EXPECT_EQ(page->true_or_false_list, (std::vector<bool>{false, true, true}));
  h.RunFrames(2);
  // The "M3" record from the first half would otherwise be told again, and the "Next" count must
  // start from zero for the second page.
  platform::Settings::Default().DeleteAll();
  game.Menu().ClearEvents();
  page = Start(std::nullopt, std::nullopt);
  const double start = game.Now();
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 10));
  EXPECT_NEAR(game.Now() - start, 4, 0.05) << "the opening voice's length";
}

}  // namespace
}  // namespace quiz_test
