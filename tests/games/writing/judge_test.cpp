// The answer buttons' judge in the scene: what each press of a round's pictures leads to, by the rules of its key.
#include <gtest/gtest.h>

#include <cmath>

#include "games/writing/button_controller.h"
#include "platform/anim/animator.h"
#include "tests/games/writing/writing_fixture.h"

namespace writing_test {
namespace {

using PY_Jiayouzhan::ButtonController;
using Outcome = ButtonController::Outcome;

// A round's number is its row here, so sequences name rounds by position: 2 is "v", 5 is "vn".
// Moving a row shifts every round below it. The rows end in a picture that belongs to no stroke of
// the key, such as "t_2" for "v".
constexpr const char* kTable = R"({"M2": [
  {"zimu": "b", "Pic_name": ["b_1", "b_2", "d_1"], "Audio_name": "b"},
  {"zimu": "m", "Pic_name": ["m_1", "m_2", "m_3", "c_1"], "Audio_name": "m"},
  {"zimu": "v", "Pic_name": ["v_1", "v_2", "v_3", "v_4", "t_2"], "Audio_name": "v"},
  {"zimu": "w", "Pic_name": ["w_1", "w_2", "k_2"], "Audio_name": "w"},
  {"zimu": "zh", "Pic_name": ["zimu_z", "zimu_h", "zimu_n"], "Audio_name": "zh"},
  {"zimu": "vn", "Pic_name": ["zimu_u", "zimu_n", "zimu_a"], "Audio_name": "v"}]})";

struct Press {
  const char* picture;
  Outcome outcome;
  double mask;  // seconds the mask holds input back (0: no timed mask)
  // The count starts at 1 and moves on only with an accepted pick, so a refused first press still
  // expects 1.
  int next;     // the number of the pick expected afterwards
  // One pick can add several strokes: "zimu_h" takes "zh" from 1 to 3, and "zimu_u" alone gives 4.
  int strokes;  // strokes of the model shown afterwards
};
struct Sequence {
  int round;
  std::vector<Press> presses;
  bool completes;
};

// The two accepted outcomes share one sound, so sound alone can't tell them apart. The names must
// match what the game plays letter for letter, "wroungsort" included.
const char* SoundOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::InOrder:
    case Outcome::AnyOrder: return "good";
    case Outcome::WrongOrder: return "wroungsort";
    case Outcome::NotAStroke: return "bad";
  }
  return "";
}

// Frames until the mask hides (at most `limit` seconds); -1 when it stays.
double MaskHeldFor(WritingFixture& f, platform::testing::HeadlessEngine& h, double limit) {
  // The limit becomes frames at 64 a second, so 4 seconds allow 256 frames. The elapsed time is
  // read from the game's clock, not from the frame count.
  const double start = f.Game().Now();
  if (!h.RunUntil([&] { return !f.C().maskPanel->ActiveSelf(); }, static_cast<int>(limit * 64))) return -1;
  return f.Game().Now() - start;
}

TEST(StrokePickJudge, EachPressOfEveryKeyRuleLeadsToItsOutcome) {
  // Each list walks one key's rule. "b", "zh" and "vn" go strictly in order, "m" fixes its first
  // pick, "v" its first two, and "w" none. A press that fills the last place has mask 0, because
  // the win sequence takes over instead of a timer.
  const Sequence sequences[] = {
      {0, {{"b_2", Outcome::WrongOrder, 3, 1, 0}, {"d_1", Outcome::NotAStroke, 1, 1, 0}}, false},
      {0, {{"b_1", Outcome::InOrder, 2, 2, 1}, {"b_2", Outcome::InOrder, 0, 3, 2}}, true},
      {1,
       {{"m_2", Outcome::WrongOrder, 3, 1, 0},
        {"m_1", Outcome::InOrder, 2, 2, 1},
        {"m_3", Outcome::AnyOrder, 1, 3, 2},
        {"c_1", Outcome::NotAStroke, 1, 3, 2},
        {"m_2", Outcome::AnyOrder, 0, 4, 3}},
       true},
      {2,
       {{"v_3", Outcome::WrongOrder, 3, 1, 0},
        {"v_1", Outcome::InOrder, 2, 2, 1},
        {"v_4", Outcome::WrongOrder, 3, 2, 1},
        {"v_2", Outcome::InOrder, 2, 3, 2},
        {"v_4", Outcome::AnyOrder, 1, 4, 3},
        {"v_3", Outcome::AnyOrder, 0, 5, 4}},
       true},
      {3,
       {{"w_2", Outcome::AnyOrder, 1, 2, 1},
        {"k_2", Outcome::NotAStroke, 1, 2, 1},
        {"w_1", Outcome::AnyOrder, 0, 3, 2}},
       true},
      {4,
       {{"zimu_h", Outcome::WrongOrder, 3, 1, 0},
        {"zimu_z", Outcome::InOrder, 2, 2, 1},
        {"zimu_h", Outcome::InOrder, 0, 3, 3}},
       true},
      {5, {{"zimu_u", Outcome::InOrder, 2, 2, 4}, {"zimu_n", Outcome::InOrder, 0, 3, 6}}, true},
  };
  platform::testing::HeadlessEngine h;
  WritingFixture f(h, {.table = kTable});
  ASSERT_TRUE(f.Loaded());
  f.Start();
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(f.C().question_Lis[sequence.round]);
    // Init deals the round that huihe names, so the number has to be set first. The same scene
    // serves all sequences, which is why round 0 can follow its own unfinished run.
    f.C().huihe = sequence.round;
    f.C().Init();
    ASSERT_TRUE(f.UntilPicking());
    int drawing = 0;
    const platform::ScopedConnection counted = f.C().IsDrawing.Connect([&] { ++drawing; });
    for (const Press& press : sequence.presses) {
      SCOPED_TRACE(press.picture);
      // Taken before the press, this is the index of the first sound the press causes. The size
      // check after the pick keeps that index inside the list.
      const size_t played = f.Played().size();
      platform::GameObject* button = f.ButtonOf(press.picture);
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(f.Pick(press.picture));
      ASSERT_GT(f.Played().size(), played);
      EXPECT_EQ(f.Played()[played], SoundOf(press.outcome));
      EXPECT_EQ(f.C().temp, press.next);
      EXPECT_EQ(f.StrokesShown(), press.strokes);
      const bool accepted = press.outcome == Outcome::InOrder || press.outcome == Outcome::AnyOrder;
      EXPECT_EQ(button->GetComponent<platform::Button>()->Interactable(), !accepted);
      EXPECT_EQ(button->GetChild(2)->ActiveSelf(), accepted) << "the badge of an accepted pick";
      EXPECT_TRUE(f.C().maskPanel->ActiveSelf());
      h.RunFrames(1);  // the animator takes its trigger in the frame's animation step
      if (press.outcome == Outcome::NotAStroke) {
        EXPECT_EQ(button->GetComponent<platform::Animator>()->CurrentStateName(), "doudong") << "the shake";
      }
      if (press.mask > 0) {
        // One frame has already run for the animator, so it is added back: a 2 second mask
        // measures about 2 - 1/64 here. A mask that never hides gives -1 + 1/64, which is far
        // outside the two-frame tolerance.
        const double held = MaskHeldFor(f, h, press.mask + 1) + 1.0 / 64;
        EXPECT_NEAR(held, press.mask, 2.0 / 64);
      }
    }
    if (sequence.completes) {
      EXPECT_EQ(drawing, 1) << "the completing pick raises IsDrawing once";
      EXPECT_TRUE(f.C().win_ParticleObj->ActiveSelf()) << "and calls Next: the win particles show";
      EXPECT_EQ(MaskHeldFor(f, h, 2.5), -1) << "no timed mask: the win sequence holds input back";
      // Accepted picks are already not interactable. What remains is the unpicked pictures, such
      // as "d_1" in round 0, and those must be disabled as components.
      for (platform::GameObject* other : f.C().AnswerButtons())
        if (other->ActiveSelf() && other->GetComponent<platform::Button>()->Interactable()) {
          EXPECT_FALSE(other->GetComponent<platform::Button>()->Enabled()) << other->Name() << " still reacts";
        }
    } else {
      EXPECT_EQ(drawing, 0);
    }
  }
}

TEST(StrokePickJudge, RulesOfTheKeysOverPicturesNotInTheRound) {
  // Judge takes the key, the picture, the number of the pick and the answers in stroke order, so
  // the rules can be tried without a scene.
  const std::vector<std::string> m{"m_1", "m_2", "m_3"};
  EXPECT_EQ(ButtonController::Judge("m", "x", 1, m), Outcome::NotAStroke);
  EXPECT_EQ(ButtonController::Judge("m", "m_1", 2, m), Outcome::AnyOrder) << "two buttons of one name are alike";
  // "b_1" is an answer, but pick 3 has no place in a list of two, so an ordered key calls it the
  // wrong order rather than not a stroke.
  EXPECT_EQ(ButtonController::Judge("b", "b_1", 3, {"b_1", "b_2"}), Outcome::WrongOrder) << "past the answers";
  EXPECT_EQ(ButtonController::Judge("w", "w_2", 1, {"w_1", "w_2"}), Outcome::AnyOrder);
  EXPECT_EQ(ButtonController::Judge("zh", "", 1, {"zimu_z", "zimu_h"}), Outcome::NotAStroke) << "no picture";
}

}  // namespace
}  // namespace writing_test
