// The maths quiz on its scene documents of units 3 and 4, on the headless engine with voices of known lengths: the
// unit's media, the clock and its alarm, round 1's record and stars, rounds 2 and 3 with their reflections, the
// diamond, and data that breaks the table's rules.
#include <algorithm>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "foundation/json_mapper/json_mapper.h"
#include "games/quiz/maths_quiz/answer_record.h"
#include "games/quiz/maths_quiz/dt_controller.h"
#include "platform/anim/animator.h"
#include "platform/anim/renderers.h"
#include "platform/assets/resources.h"
#include "platform/assets/text_asset.h"
#include "platform/settings/settings.h"
#include "platform/testing/content.h"
#include "platform/ui/graphic.h"
#include "shell/navigator.h"
#include "tests/games/quiz/quiz_fixture.h"

namespace quiz_test {
namespace {

using platform::GameObject;
using QEV_Math_Dati_1_0::DT_Controller;
using Strings = std::vector<std::string>;

constexpr double kVoice = 2.0;    // every question voice
constexpr double kReflect = 3.0;  // every reflection voice

class MathsQuizTest : public QuizTest {
 protected:
  // The bundle list is a parameter so that a derived fixture can run the same quiz with fewer
  // bundles mounted. The clip lengths set here are what the timing checks add up, so changing one
  // changes the expected times.
  explicit MathsQuizTest(const std::vector<std::string>& bundles = kQuizBundles) : QuizTest(bundles) {
    for (int unit : {3, 4}) {
      for (int k = 1; k <= 10; ++k)
        game.Voice(fmt::format("PY{:02d}/chuangguan/chuangguanAudio/tigan{:02d}.mp3", unit, k), kVoice);
      for (const char* name : {"fansi01", "fansi03", "fenge04", "fenge05", "fenge06", "fenge07"})
        game.Voice(fmt::format("PY{:02d}/chuangguan/chuangguanFanSiAudio/{}.mp3", unit, name), kReflect);
    }
    // The diamond's voices last 1.5 s, and the diamond test counts that length in its expected
    // total.
    for (const char* clip : {"tiaozhan", "tishi01", "tishi02", "zuanshi_first", "zuanshi_again1", "zuanshi_again2"})
      game.Voice(fmt::format("Sounds/Quiz/{}.mp3", clip), 1.5);
    // The effect clips are kept at 0.1 s, short enough to end well before the next second's tick.
    for (const char* clip : {"du", "bu", "da", "xingxing", "bad", "baoshi"})
      game.Voice(fmt::format("Sounds/Quiz/{}.mp3", clip), 0.1);
    FillUnitInfos();
  }

  // Enters the unit before its scene starts, for example unit 3 with the scene "PY03_Quiz".
  // Returns nullptr when the scene does not start, so a caller has to check before it uses the
  // controller.
  DT_Controller* Start(int unit) {
    EnterUnit(unit);
    if (!StartScene(fmt::format("PY{:02d}_Quiz", unit))) return nullptr;
    return h.engine().FindObjectOfType<DT_Controller>();
  }
  // Runs frames until the options take a press (false after `seconds`).
  bool WaitOpen(DT_Controller& quiz, double seconds = 40) {
    // The limit is counted in frames at 64 to the second, so the default of 40 s gives up after
    // 2560 frames.
    return h.RunUntil([&] { return quiz.AnswersOpen(); }, static_cast<int>(seconds * 64));
  }
  // Presses the option on the right answer's side or on the other one. RightSide() is 0 or 1, so 1
  // minus it is the opposite option. LeftBtnClick takes the option as its argument and serves both
  // sides. The press is made at once, so call WaitOpen first.
  void Press(DT_Controller& quiz, bool right) {
    const int side = right ? quiz.RightSide() : 1 - quiz.RightSide();
    quiz.LeftBtnClick(quiz.Option(side));
  }
  // Answers round 1's questions as the pattern says: 'r' right, 'w' wrong, 't' time out.
  void PlayFirstRound(DT_Controller& quiz, std::string_view pattern) {
    // One letter is one question, and a letter other than 'r' or 't' counts as a wrong press. An
    // ASSERT that fails in here leaves this helper but not the test that called it, so the test's
    // own checks still run afterwards.
    for (char answer : pattern) {
      ASSERT_TRUE(WaitOpen(quiz));
      // A time-out is played by waiting until the options close by themselves. The 30 s allowed is
      // longer than the longest limit of unit 3, which is 20 s.
      if (answer == 't') ASSERT_TRUE(h.RunUntil([&] { return !quiz.AnswersOpen(); }, 64 * 30));
      else Press(quiz, answer == 'r');
    }
  }
  static platform::Settings& Store() { return platform::Settings::Default(); }
};

// Starts both units one after the other in one fixture, so the second pass also shows that nothing
// of unit 3 is left in unit 4's lists.
TEST_F(MathsQuizTest, UnitsTakeTheirMediaFromTheirFolderAndTheirTableMember) {
  struct Row {
    std::string id;
    std::string question9, question10, first_text;
  };
  const Row rows[] = {
      {"M3", "PY030409T", "PY030410T", "数一数，哪一幅图里有3个圆点？"},
      {"M4", "PY040409T", "PY040410T", "数一数，哪一幅图里有6个圆点？"},
  };
  for (const Row& row : rows) {
    DT_Controller* quiz = Start(row.id == "M3" ? 3 : 4);
    ASSERT_NE(quiz, nullptr) << row.id;
    // The size is asserted first because the next lines index entries 8 and 9, the pictures of
    // questions 9 and 10.
    ASSERT_EQ(quiz->true_sprite_list.size(), 10u);
    ASSERT_NE(quiz->true_sprite_list[8], nullptr) << row.id;
    EXPECT_EQ(quiz->true_sprite_list[8]->Name(), row.question9);
    EXPECT_EQ(quiz->true_sprite_list[9]->Name(), row.question10);
    // The option list holds two pictures for a question: for question 10, entry 18 is the wrong
    // one and entry 19 the right one. The pointers are compared, not the names, so loading the
    // same path twice would fail here.
    EXPECT_EQ(quiz->xuanxiang_sprite_list[19], quiz->true_sprite_list[9]) << "one picture object per path";
    // The first eight characters are the stem both pictures share: "PY030410T" gives "PY030410",
    // and with "F" added the wrong picture's name.
    EXPECT_EQ(quiz->xuanxiang_sprite_list[18]->Name(), row.question10.substr(0, 8) + "F");
    EXPECT_EQ(quiz->lesson_index, row.id);
    EXPECT_EQ(quiz->tigan_str_list[0], row.first_text);
    // These are question numbers counted from 1, not list indexes: in unit 3 questions 5, 6 and 7
    // are told question by question, in unit 4 questions 4, 5 and 6.
    EXPECT_EQ(quiz->fenge_index_list, (row.id == "M3" ? std::vector<int>{5, 6, 7} : std::vector<int>{4, 5, 6}));
    EXPECT_EQ(quiz->fansi_clip_list.size(), 3u);
    EXPECT_EQ(quiz->fansi_clip_list[1], nullptr) << "the question-by-question category has no voice of its own";
    EXPECT_TRUE(h.log().Contains(row.id + "————第几节课"));
  }
}

// A boundary is the index of the first question of the next segment. With {4, 7}, question index 3
// is still in segment 0, index 4 opens segment 1 and index 7 opens segment 2. No boundaries mean
// one segment, and three boundaries put every question in segment 0.
TEST(QuizTimeSegments, EachQuestionFallsInTheSegmentItsBoundariesGive) {
  struct Row {
    std::vector<int> boundaries;
    std::vector<int> segments;  // of questions 0 to 9
  };
  const Row rows[] = {
      {{4, 7}, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2}},
      {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{3}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
      {{2, 5, 8}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    QEV_Math_Dati_1_0::QuizUnit unit;
    // Only the boundaries are filled in, since the segment is worked out from them without the
    // unit's other lists.
    unit.shijian_fenge = row.boundaries;
    std::vector<int> got;
    for (int q = 0; q < 10; ++q) got.push_back(unit.SegmentOf(q));
    EXPECT_EQ(got, row.segments) << row.boundaries.size() << " boundaries";
  }
}

// Three stars allow one wrong answer, and even no right answer earns one star. Two stars start at
// 4 of 8, 6 of 10 and 7 of 12, so a change in the rounding shows up in at least one of the rows.
TEST(QuizStars, RoundOnesRightAnswersEarnOneToThreeStars) {
  struct Row {
    int questions;
    std::vector<int> stars;  // for 0 .. questions right answers
  };
  const Row rows[] = {
      {8, {1, 1, 1, 1, 2, 2, 2, 3, 3}},
      {10, {1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3}},
      {12, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3}},
  };
  for (const Row& row : rows) {
    std::vector<int> got;
    // The loop includes right == questions, so a row has one value more than the number of
    // questions: 11 for N = 10.
    for (int right = 0; right <= row.questions; ++right) got.push_back(DT_Controller::StarsFor(right, row.questions));
    EXPECT_EQ(got, row.stars) << "N = " << row.questions;
  }
}

TEST_F(MathsQuizTest, TheOpeningCountdownShowsTheFirstQuestionAfterFiveSecondsAndItsVoiceOpensTheOptions) {
  DT_Controller* quiz = Start(3);
  ASSERT_NE(quiz, nullptr);
  // Times are measured from here, after the scene has started, so the 5 s of the countdown and the
  // 2 s of the voice are checked without the loading before them.
  const double start = game.Now();
  EXPECT_FALSE(quiz->tigan_text->gameObject().ActiveSelf()) << "question 1 is prepared while still hidden";
  EXPECT_EQ(quiz->tigan_text->GetText(), quiz->tigan_str_list[0]);
  EXPECT_EQ(Played(h), (Strings{"tiaozhan"}));
  // Waits for the countdown panel to go, with 10 s as the outer limit; the exact moment is checked
  // on the next line.
  ASSERT_TRUE(h.RunUntil([&] { return !quiz->daojishi_Panel->ActiveSelf(); }, 64 * 10));
  EXPECT_NEAR(game.Now() - start, 5.0, 0.05);
  // Nothing has been cut off the list, so this is the full order since the start: the opening
  // voice, two ticks and the closing tone. Question 1's voice is not in it yet.
  EXPECT_EQ(Played(h), (Strings{"tiaozhan", "du", "du", "bu"}));
  EXPECT_TRUE(quiz->tigan_text->gameObject().ActiveSelf());
  EXPECT_FALSE(quiz->AnswersOpen()) << "the mask is up while the voice plays";
  EXPECT_TRUE(quiz->zhezhaoPanel->ActiveSelf());
  ASSERT_TRUE(WaitOpen(*quiz));
  // Countdown plus voice, 5 + 2 = 7 s. The tolerance of 0.05 s is about three frames.
  EXPECT_NEAR(game.Now() - start, 5.0 + kVoice, 0.05);
  EXPECT_FALSE(quiz->zhezhaoPanel->ActiveSelf());
  EXPECT_EQ(game.Focused(), quiz->Option(0)) << "the focus starts on the first option";
  EXPECT_TRUE(game.EveryControlReachable(*quiz->xuanxiang_Panel, [] {}));
}

TEST_F(MathsQuizTest, TheAlarmTicksNineTimesAndOnceMoreAtReducedVolumeUntilTheTimeIsUp) {
  DT_Controller* quiz = Start(3);
  ASSERT_TRUE(WaitOpen(*quiz));
  // The opening countdown has already played "du" and "bu", the same clips as the alarm. Counting
  // from this entry on keeps those three sounds out of the totals below.
  const size_t from = h.audio().Entries().size();
  const double open = game.Now();
  // The lower volume is set by the clock while frames run, not at the moment the options open, so
  // a few frames must pass first.
  h.RunFrames(3);
  EXPECT_FLOAT_EQ(quiz->_audio->Volume(), 0.6f);
  ASSERT_TRUE(h.RunUntil([&] { return !quiz->AnswersOpen(); }, 64 * 12));
  EXPECT_NEAR(game.Now() - open, 10.0, 0.05) << "question 1 has 10 s";
  const Strings ticks = Played(h, from);
  // A limit of 10 s gives nine "du" and one closing "bu", which has to be the last sound of the
  // question.
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), "du"), 9);
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), "bu"), 1);
  EXPECT_EQ(ticks.back(), "bu");
  // The closing "bu" lasts 0.1 s; after 0.2 s it is over and the volume must be full again.
  game.Advance(0.2);
  EXPECT_FLOAT_EQ(quiz->_audio->Volume(), 1.0f);
  EXPECT_EQ(quiz->answer_Record.answer_YesOrNo_list, std::vector<bool>{false}) << "a timeout is a wrong answer";
  EXPECT_FALSE(quiz->Option(0)->GetChild(3)->GetChild(0)->ActiveSelf()) << "a timeout shows no frame";
  EXPECT_FALSE(quiz->Option(1)->GetChild(3)->GetChild(0)->ActiveSelf());
}

TEST_F(MathsQuizTest, AnAnswerStopsTheAlarmAndTheVolumeIsBackForTheNextVoice) {
  DT_Controller* quiz = Start(3);
  ASSERT_TRUE(WaitOpen(*quiz));
  // Four seconds into a limit of 10 s, the alarm is running and the volume is lowered.
  game.Advance(4);
  EXPECT_FLOAT_EQ(quiz->_audio->Volume(), 0.6f);
  const size_t from = h.audio().Entries().size();
  Press(*quiz, true);
  // No frame runs between the press and this check, so the click itself has to restore the volume.
  // If that waited for a later update, the answer's sound could start too quietly.
  EXPECT_FLOAT_EQ(quiz->_audio->Volume(), 1.0f);
  EXPECT_TRUE(quiz->Option(quiz->RightIsLeft(0) ? 0 : 1)->GetChild(3)->GetChild(1)->ActiveSelf()) << "right frame";
  // Long enough for the answer sound and the start of question 2's voice, but shorter than that
  // voice's 2 s. The next clock cannot have started, so a "du" in the list could only come from
  // the old one.
  game.Advance(1.5);
  const Strings after = Played(h, from);
  EXPECT_EQ(std::count(after.begin(), after.end(), "du"), 0) << "no tick after the answer";
  EXPECT_EQ(after, (Strings{"da", "tigan02"}));
}

// With unit 3's boundaries at 4 and 7, four questions show 10, the next three 15 and the last
// three 20.
TEST_F(MathsQuizTest, TheClockGivesEachTimeSegmentItsLimit) {
  DT_Controller* quiz = Start(3);
  Strings limits;
  for (int q = 0; q < 10; ++q) {
    ASSERT_TRUE(WaitOpen(*quiz));
    // The text is read as soon as the options open, before the press, while the clock still shows
    // the full limit.
    limits.push_back(quiz->naozhong->GetChild(0)->GetComponent<platform::Text>()->GetText());
    Press(*quiz, true);
  }
  EXPECT_EQ(limits, (Strings{"10", "10", "10", "10", "15", "15", "15", "20", "20", "20"}));
}

TEST_F(MathsQuizTest, RoundOneStoresItsRecordAndCountAndShowsTwoStarsForSevenRight) {
  DT_Controller* quiz = Start(3);
  // Wrong at index 2 and timed out at 5 and 8, which leaves 7 right of 10. StarsFor gives two
  // stars for that.
  PlayFirstRound(*quiz, "rrwrrtrrtr");
  ASSERT_TRUE(h.RunUntil([&] { return quiz->zhanshi_Panel->ActiveSelf(); }, 64 * 10));
  // Reads the record back from the settings, so the checks below cover the written text as well as
  // the list in memory.
  const AnswerRecord stored = QEV_Math_Dati_1_0::StoredRecord("M3");
  // The record's five lists run in parallel, one entry per question. A time-out must add to all
  // five as well, or later entries would no longer belong together.
  for (size_t size : {stored.tigan_str_list.size(), stored.true_name_list.size(), stored.left_sprite_name_list.size(),
                      stored.right_sprite_name_list.size(), stored.answer_YesOrNo_list.size()})
    EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::count(stored.answer_YesOrNo_list.begin(), stored.answer_YesOrNo_list.end(), true), 7);
  EXPECT_EQ(stored.answer_YesOrNo_list[2], false);
  // Index 5 was a time-out, and it is stored just like the wrong press at index 2.
  EXPECT_EQ(stored.answer_YesOrNo_list[5], false);
  EXPECT_EQ(stored.true_name_list[9], "PY030410T");
  EXPECT_EQ(stored, quiz->answer_Record);
  EXPECT_EQ(Store().GetInt("M3_True"), 7);
  // The child's index is the number it shows, so 7 right answers switch on child 7.
  EXPECT_TRUE(quiz->shuzi_group->GetChild(7)->ActiveSelf());
  std::vector<float> alphas;
  // Children 2, 3 and 4 are the three stars. An earned star has alpha 1 and a missing one 0, so
  // two stars read {1, 1, 0}.
  for (int star : {2, 3, 4})
    alphas.push_back(quiz->reqiqiu->GetChild(star)->GetComponent<platform::SpriteRenderer>()->color.a);
  EXPECT_EQ(alphas, (std::vector<float>{1, 1, 0}));
  // The stars' sounds come after the panel appears, one per earned star, so the count starts here.
  const size_t from = h.audio().Entries().size();
  game.Advance(1);
  EXPECT_EQ(Played(h, from), (Strings{"xingxing", "xingxing"}));
  EXPECT_TRUE(h.log().Contains("___json"));
}

TEST_F(MathsQuizTest, RoundsTwoAndThreeAskWhatIsStillWrongWithTheReflectionsOfEachCategory) {
  DT_Controller* quiz = Start(3);
  // wrong in round 1: 2 (counting), 5 and 6 (comparing, told question by question), 9 (sums)
  PlayFirstRound(*quiz, "rwrrwwrrwr");
  ASSERT_TRUE(WaitOpen(*quiz, 20));
  EXPECT_EQ(quiz->dati_number, DT_Controller::DaTiNumber::Second);
  // The numbers count from 1, while the record's lists count from 0. The first one asked is number
  // 2, whose text is at index 1.
  EXPECT_EQ(quiz->second_cuoti_xuhao_list, (std::vector<int>{2, 5, 6, 9}));
  EXPECT_EQ(quiz->tigan_text->GetText(), quiz->answer_Record.tigan_str_list[1]);
  EXPECT_FALSE(quiz->naozhong->ActiveSelf()) << "no clock in round 2";
  // round 2: 2 right, the rest wrong
  for (bool right : {true, false, false, false}) {
    ASSERT_TRUE(WaitOpen(*quiz));
    Press(*quiz, right);
  }
  ASSERT_TRUE(h.RunUntil([&] { return quiz->dati_number == DT_Controller::DaTiNumber::Thirt; }, 64 * 5));
  ASSERT_EQ(quiz->leibie_group_list_list.size(), 2u) << "categories without still-wrong questions get no overview";
  // The group keeps its category's number. Counting, category 0, has nothing left, so the first
  // group is category 1, comparing.
  EXPECT_EQ(quiz->leibie_group_list_list[0].leibie_index_now, 1);
  EXPECT_EQ(quiz->leibie_group_list_list[0].Count(), 2u);
  // These are positions in fenge_index_list, not question numbers: in {5, 6, 7}, question 5 is at
  // 0 and question 6 at 1. They pick the voices fenge05 and fenge06.
  EXPECT_EQ(quiz->fenge_cuowu_xiabiao_list, (std::vector<int>{0, 1}));
  // Taken before the overview appears, so the reflection voices are included and round 2's
  // question voices are not.
  const size_t from = h.audio().Entries().size();
  ASSERT_TRUE(h.RunUntil([&] { return quiz->bgPanel3->ActiveSelf(); }, 64 * 5));
  // Two still-wrong questions fill rows 0 and 1 and leave row 2 hidden. Row 1 shows question 6,
  // whose text is at index 5 of the record.
  EXPECT_TRUE(quiz->cuo_show_group->GetChild(1)->ActiveSelf());
  EXPECT_FALSE(quiz->cuo_show_group->GetChild(2)->ActiveSelf());
  EXPECT_EQ(quiz->cuo_show_group->GetChild(1)
                ->GetChild(0)
                ->GetChild(0)
                ->GetChild(1)
                ->GetComponent<platform::Text>()
                ->GetText(),
            quiz->answer_Record.tigan_str_list[5]);
  // the comparing category: its two voices, then its questions until each is right
  ASSERT_TRUE(WaitOpen(*quiz));
  // The option is kept before the press, since the checks after it are about this same object.
  GameObject* wrong = quiz->Option(1 - quiz->RightSide());
  Press(*quiz, false);
  EXPECT_EQ(wrong->GetComponent<platform::Animator>()->CurrentStateName(), "idle");
  // The shake is only requested by the press; the animator needs frames to change its state, which
  // is why it still read "idle" just before.
  h.RunFrames(2);
  EXPECT_EQ(wrong->GetComponent<platform::Animator>()->CurrentStateName(), "doudong") << "a wrong pick shakes";
  ASSERT_TRUE(WaitOpen(*quiz, 2));
  EXPECT_EQ(quiz->_ti_index, 0) << "the question stays until it is right";
  Press(*quiz, true);
  ASSERT_TRUE(WaitOpen(*quiz));
  Press(*quiz, true);
  // the sums category: its reflection voice, then question 9
  ASSERT_TRUE(WaitOpen(*quiz));
  // This one is the position in the group list, not a category number. The sums are category 2 but
  // the second group, so it reads 1.
  EXPECT_EQ(quiz->leibie_index_now, 1);
  Press(*quiz, true);
  const Strings played = Played(h, from);
  // Both comparing voices come before the first comparing question. "tigan05" is listed once
  // although question 5 was answered wrongly first, so a repeated voice would fail the comparison.
  const Strings voices{"fenge05", "fenge06", "tigan05", "tigan06", "fansi03", "tigan09"};
  Strings heard;
  for (const std::string& clip : played)
    if (std::find(voices.begin(), voices.end(), clip) != voices.end()) heard.push_back(clip);
  EXPECT_EQ(heard, voices);
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 15));
  EXPECT_EQ(QEV_Math_Dati_1_0::StoredRecord("M3"), quiz->answer_Record) << "rounds 2 and 3 leave round 1's record";
}

// The runs share one settings store and depend on their order. The first sets the unit's flag and
// the shared voice flag, the second finds both set, and the third finds a new unit with the shared
// flag already set.
TEST_F(MathsQuizTest, TheDiamondIsShownOncePerUnitOnADeviceAndItsFirstVoiceOnceAtAll) {
  struct Run {
    int unit;
    bool shown;
    // Alternatives, not a sequence: the last clip heard must be one of them.
    Strings voices;  // of the diamond
  };
  const Run runs[] = {
      {3, true, {"zuanshi_first"}},
      {3, false, {}},
      {4, true, {"zuanshi_again1", "zuanshi_again2"}},
  };
  for (const Run& run : runs) {
    DT_Controller* quiz = Start(run.unit);
    ASSERT_NE(quiz, nullptr);
    // Clears the previous run's events, or the count of "Next" would already be 1 and the wait
    // would end at once.
    game.Menu().ClearEvents();
    PlayFirstRound(*quiz, "rrrrrrrrrr");
    ASSERT_TRUE(h.RunUntil([&] { return quiz->zhanshi_Panel->ActiveSelf(); }, 64 * 5));
    const double result = game.Now();
    const size_t from = h.audio().Entries().size();
    ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 20));
    const double after_result = game.Now() - result;
    const Strings played = Played(h, from);
    EXPECT_EQ(quiz->dati_number, DT_Controller::DaTiNumber::First) << "all right: no round 2";
    if (!run.shown) {
      EXPECT_NEAR(after_result, 7 + 1, 0.1) << "a known diamond: 1 s, then the next part";
      EXPECT_EQ(std::count(played.begin(), played.end(), "baoshi"), 0);
    } else {
      EXPECT_TRUE(quiz->zuanshi->gameObject().Parent()->ActiveSelf());
      // 7 s of result, 2 s before the voice, its 1.5 s and 1 s after it make 11.5 s, against 8 s
      // without the diamond.
      EXPECT_NEAR(after_result, 7 + 2 + 1.5 + 1, 0.1);
      ASSERT_FALSE(played.empty());
      EXPECT_NE(std::find(run.voices.begin(), run.voices.end(), played.back()), run.voices.end()) << played.back();
    }
    // Both flags are 1 after every run, the second included, which shows no diamond but must not
    // clear them.
    EXPECT_EQ(Store().GetInt(fmt::format("M{}_zuanshi", run.unit)), 1);
    EXPECT_EQ(Store().GetInt("zuanshi_clip"), 1);
    game.Advance(0.1);
  }
}

TEST_F(MathsQuizTest, AnAnswerInTheFrameTheTimeRunsOutIsNoSecondDecision) {
  DT_Controller* quiz = Start(3);
  ASSERT_TRUE(WaitOpen(*quiz));
  // Stops with about half a frame or less left on the clock while the options are still open, so
  // the single frame that follows must use up the rest.
  ASSERT_TRUE(h.RunUntil([&] { return quiz->jishi_time < 0.5 * platform::testing::kFrameDelta + 0.001f; }, 64 * 12));
  h.RunFrames(1);  // the time runs out in this frame's update; the press comes after it, with the UI's events
  Press(*quiz, true);
  // The time-out made one entry in the record and the press adds none. A second entry would shift
  // the questions after it.
  EXPECT_EQ(quiz->answer_Record.answer_YesOrNo_list.size(), 1u);
  EXPECT_EQ(quiz->answer_Record.true_name_list.size(), 1u);
  EXPECT_EQ(quiz->_true_list, std::vector<bool>{false});
}

// A unit bundle holding the scenes but none of the media: every picture and voice is missing.
class MathsQuizWithoutMedia : public MathsQuizTest {
 protected:
  // Mounts only the common bundle; the unit's scenes are then installed from a folder under the
  // name of the unit's own bundle.
  MathsQuizWithoutMedia() : MathsQuizTest({"QEV2/v1.0.3/common.ab"}) {
    const auto scenes = platform::testing::SourceContent() / "bundles/QEV2/v1.0.3/py03";
    // An EXPECT, because gtest's ASSERT macros cannot be used in a constructor.
    EXPECT_TRUE(game.InstallBundleFolder("QEV2/v1.0.3/py03.ab", scenes));
  }
};

TEST_F(MathsQuizWithoutMedia, PicturesThatFailedToLoadAreJudgedByTheSideTheRightOneWasDealtTo) {
  DT_Controller* quiz = Start(3);
  ASSERT_NE(quiz, nullptr);
  EXPECT_EQ(quiz->true_sprite_list[0], nullptr);
  // With both pictures missing, comparing them could not tell right from wrong. The presses at
  // index 0 and 3 must still be judged wrong and the others right.
  PlayFirstRound(*quiz, "wrrwrrrrrr");
  EXPECT_EQ(quiz->answer_Record.answer_YesOrNo_list,
            (std::vector<bool>{false, true, true, false, true, true, true, true, true, true}));
  // round 2 takes its questions by index, though every picture name is ""
  ASSERT_TRUE(WaitOpen(*quiz, 20));
  // In round 2 this list holds just the questions asked again, here the record's entries 0 and 3.
  // A search by picture name would find entry 0 both times, since the names are equal.
  EXPECT_EQ(quiz->tigan_str_list,
            (Strings{quiz->answer_Record.tigan_str_list[0], quiz->answer_Record.tigan_str_list[3]}));
  Press(*quiz, false);
  ASSERT_TRUE(WaitOpen(*quiz));
  Press(*quiz, true);
  // The list starts afresh for round 2 and does not carry round 1's ten results.
  EXPECT_EQ(quiz->_true_list, (std::vector<bool>{false, true}));
}

TEST_F(MathsQuizWithoutMedia, MissingVoicesLastNoTimeAndTheQuizStillEnds) {
  DT_Controller* quiz = Start(3);
  PlayFirstRound(*quiz, "rrrrrrrrrr");
  // A missing voice must count as finished at once, or a wait for its end would never return. The
  // 30 s leave ample room for the result and a first diamond.
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 30));
}

// The quiz table replaced by the test's own.
void ProvideTable(const std::string& json) {
  const std::string_view bytes = json;
  // Registers the text under the resource path the quiz reads its table from, so it has to be
  // called before Start.
  platform::Resources::Provide<platform::TextAsset>(
      "Json/data_chuangguan",
      std::make_shared<platform::TextAsset>("data_chuangguan", platform::Bytes(bytes.begin(), bytes.end())));
}

// Builds one unit's JSON with numbers written as strings, as the table's rules ask. leixing is
// pasted between brackets and must bring its own quotes, fansi_fenge is quoted here, and more
// follows the last member, so it must begin with a comma.
std::string UnitOf(int questions, const std::string& leixing, const std::string& fansi_fenge,
                   const std::string& more = "") {
  Strings tigan, yinpin;
  for (int k = 1; k <= questions; ++k) {
    tigan.push_back(fmt::format("\"question {}\"", k));
    yinpin.push_back(fmt::format("\"tigan{:02d}\"", k));
  }
  return fmt::format(R"({{"tigan": [{}], "yinpin": [{}], "shijian": ["10", "15", "20"], "shijian_fenge": ["4", "7"],
    "leixing": [{}], "fansi_fenge": "{}", "fansi_audio": ["fansi01", "fansi03"],
    "fenge_audio": ["f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"]{}}})",
                     fmt::join(tigan, ", "), fmt::join(yinpin, ", "), leixing, fansi_fenge, more);
}

TEST(QuizTable, UnitsThatBreakTheRulesAreRefusedWithTheReason) {
  struct Row {
    std::string what, unit, problem;
  };
  // Takes the good unit and changes one piece of its text, so a row breaks one rule alone. If the
  // text is not found, replace throws, and a misspelt row cannot quietly test the good unit.
  const auto base = [](const std::string& replace_from, const std::string& replace_to) {
    std::string unit = UnitOf(10, "\"4\", \"7\"", "2");
    unit.replace(unit.find(replace_from), replace_from.size(), replace_to);
    return unit;
  };
  // Ends 4 and 7 give three categories over ten questions. An end of 10 would leave the third one
  // empty, category "4" does not exist, and two reflection voices are enough because the category
  // told question by question needs none. Two time boundaries likewise need three limits.
  const Row rows[] = {
      {"a good unit", UnitOf(10, "\"4\", \"7\"", "2"), ""},
      {"short voices", base("\"tigan01\", ", ""), "\"yinpin\" holds fewer than 10 voice names"},
      {"short limits", base("\"10\", \"15\", \"20\"", "\"10\", \"15\""), "\"shijian\" holds fewer than 3 time limits"},
      {"a category past the end", UnitOf(10, "\"4\", \"10\"", "2"),
       "\"leixing\" is no increasing list of category ends within the questions"},
      {"categories out of order", UnitOf(10, "\"7\", \"4\"", "2"),
       "\"leixing\" is no increasing list of category ends within the questions"},
      {"a number as a number", base("\"leixing\": [\"4\", \"7\"]", "\"leixing\": [4, 7]"),
       "\"leixing\" is no list of numbers"},
      {"no such category", UnitOf(10, "\"4\", \"7\"", "4"), "\"fansi_fenge\" names no category"},
      {"short reflections", base("\"fansi01\", \"fansi03\"", "\"fansi01\""),
       "\"fansi_audio\" holds fewer than 2 voice names"},
  };
  for (const Row& row : rows) {
    const auto table = JsonMapper_1_0::JsonMapper::ToObject<JsonMapper_1_0::JsonData>("{\"M3\": " + row.unit + "}");
    const QEV_Math_Dati_1_0::QuizUnitRead read = QEV_Math_Dati_1_0::ReadQuizUnit(table, "M3");
    EXPECT_EQ(read.problem, row.problem) << row.what;
    // A unit is returned exactly when the problem is empty, so callers may test either.
    EXPECT_EQ(read.unit.has_value(), row.problem.empty()) << row.what;
  }
  // An empty question list is refused with the same reason as a missing one.
  const auto empty = JsonMapper_1_0::JsonMapper::ToObject<JsonMapper_1_0::JsonData>(R"({"M3": {"tigan": []}})");
  EXPECT_EQ(QEV_Math_Dati_1_0::ReadQuizUnit(empty, "M3").problem, "\"tigan\" is no list of question texts");
  EXPECT_EQ(QEV_Math_Dati_1_0::ReadQuizUnit(empty, "M9").problem, "the table has no unit \"M9\"");
}

TEST_F(MathsQuizTest, AUnitTheTableLacksOrThatBreaksItsRulesEndsThePart) {
  struct Row {
    std::string table;
    std::string error;
  };
  const Row rows[] = {
      {R"({"M4": {}})", "the table has no unit \"M3\""},
      {"{\"M3\": " + UnitOf(10, "\"4\", \"17\"", "2") + "}", "\"leixing\" is no increasing list"},
      {"not json", "is not JSON"},
  };
  for (const Row& row : rows) {
    // The table is replaced before the scene starts, as the quiz reads it while starting.
    ProvideTable(row.table);
    game.Menu().ClearEvents();
    DT_Controller* quiz = Start(3);
    ASSERT_NE(quiz, nullptr);
    // No frame has been run by the test since Start, so the part ends during the start itself
    // instead of leaving the child on a quiz without questions.
    EXPECT_EQ(game.Menu().Count("Next"), 1) << row.table;
    EXPECT_TRUE(h.log().Contains(row.error)) << row.error;
    EXPECT_FALSE(quiz->Begun());
    game.Advance(0.1);
  }
}

TEST_F(MathsQuizTest, ACategoryWithMoreStillWrongQuestionsThanRowsListsNine) {
  // No category ends put all twelve questions in one category, and "1" makes it the one told
  // question by question.
  ProvideTable("{\"M3\": " + UnitOf(12, "", "1") + "}");
  DT_Controller* quiz = Start(3);
  ASSERT_NE(quiz, nullptr);
  PlayFirstRound(*quiz, "wwwwwwwwwwww");
  // Round 2 asks the twelve once more, and wrong answers throughout keep every one of them for
  // round 3.
  for (int q = 0; q < 12; ++q) {
    ASSERT_TRUE(WaitOpen(*quiz, 20));
    Press(*quiz, false);
  }
  ASSERT_TRUE(h.RunUntil([&] { return quiz->bgPanel3->ActiveSelf(); }, 64 * 10));
  int shown = 0;
  // ActiveSelf() is true for a visible row, so adding it up counts the rows shown.
  for (GameObject* row : quiz->cuo_show_group->Children()) shown += row->ActiveSelf();
  EXPECT_EQ(shown, 9);
  EXPECT_EQ(quiz->leibie_group_list_list[0].Count(), 12u) << "all twelve are still asked";
  EXPECT_TRUE(h.log().Contains("12 still-wrong questions for 9 overview rows"));
}

}  // namespace
}  // namespace quiz_test
