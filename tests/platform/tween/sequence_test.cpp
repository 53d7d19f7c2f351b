/*
 * Tests time lines built from tweens, intervals and callbacks, with exact positions at known
 * frames. Items run in order even when a frame boundary falls inside them or one long frame passes
 * them all. Further tests cover looping, nesting, killing, destroyed targets and the rule that a
 * sequence is built before it starts, from tweens that have not run. Linear moves and 1/64 s
 * frames keep the expected numbers easy to work out by hand.
 */
#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"
#include "platform/tween/tween.h"

namespace platform::testing {
namespace {

float X(const GameObject* o) { return o->LocalPosition().x; }

struct SequenceTest : ::testing::Test {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("o");
  GameObject* p = h.engine().CreateObject("p");
  // Linear, so that position is proportional to time and can be computed from the frame count.
  Tween MoveX(GameObject* target, float to, double seconds) {
    return DOLocalMoveX(*target, to, seconds).SetEase(Ease::Linear);
  }
};

TEST_F(SequenceTest, ItemsFollowEachOtherExactlyAcrossFrameBoundaries) {
  std::vector<std::string> log;
  Sequence s = Tweens::Sequence();
  // The moves of o fill 0 to 0.3 and 0.3 to 0.6. Insert places the move of p at 0.05 without
  // shifting the end, and Join starts the scale alongside it. The interval then runs from 0.6 to
  // 0.7, where the callback sits.
  s.Append(MoveX(o, 10, 0.3))
      .Append(MoveX(o, 20, 0.3))  // starts from 10, where the first one ended
      .Insert(0.05, MoveX(p, 5, 0.1))
      .Join(DOScale(*p, 2.0f, 0.1).SetEase(Ease::Linear))
      .AppendInterval(0.1)
      .AppendCallback([&] { log.push_back("callback at " + std::to_string(h.Frame())); });
  s.OnComplete([&] { log.push_back("complete at " + std::to_string(h.Frame())); });
  EXPECT_DOUBLE_EQ(s.Duration(), 0.7);
  h.RunFrames(8);  // 0.125 s: three quarters into the inserted pair
  // Progress is (0.125 - 0.05) / 0.1 = 0.75, which gives 5 * 0.75 = 3.75 here and a scale of 1 +
  // 0.75 below.
  EXPECT_FLOAT_EQ(X(p), 3.75f);
  EXPECT_FLOAT_EQ(p->LocalScale().x, 1.75f);
  h.RunFrames(2);  // 0.15625 s: the pair has ended
  EXPECT_FLOAT_EQ(X(p), 5);
  EXPECT_FLOAT_EQ(p->LocalScale().x, 2);
  h.RunFrames(10);  // 0.3125 s: 0.0125 s into the second move
  // The second move counts from 0.3 s, not from the frame that first reached it, so no time is
  // lost at the boundary.
  EXPECT_NEAR(X(o), 10 + 10 * (0.0125 / 0.3), 1e-4);
  h.RunFrames(19);  // 0.609375 s: the second move is done
  EXPECT_FLOAT_EQ(X(o), 20);
  EXPECT_TRUE(log.empty());
  h.RunFrames(6);  // 0.703125 s: the callback at 0.7 s and the end
  // 0.7 s is 44.8 frames, so frame 45 is the first to reach it, and the callback runs before the
  // completion.
  EXPECT_EQ(log, (std::vector<std::string>{"callback at 45", "complete at 45"}));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, LongFramesPassEveryItemInOrder) {
  std::vector<std::string> log;
  Sequence s = Tweens::Sequence();
  s.AppendCallback([&] { log.push_back("start"); })
      .Append(MoveX(o, 10, 0.1).OnComplete([&] { log.push_back("first " + std::to_string(X(o))); }))
      .Append(MoveX(o, 30, 0.1).OnComplete([&] { log.push_back("second " + std::to_string(X(o))); }))
      .AppendCallback([&] { log.push_back("end"); });
  h.RunFrames(1, 1.0);  // one long frame passes the whole sequence
  // Each item is brought to its end before the next begins, so the first callback still sees 10
  // although the same frame carries the object on to 30.
  EXPECT_EQ(log, (std::vector<std::string>{"start", "first 10.000000", "second 30.000000", "end"}));
}

TEST_F(SequenceTest, LoopsRestartAndYoyoOverSequences) {
  struct Case {
    LoopType type;
    std::vector<float> at_quarter_seconds;
  };
  // One pass lasts one second, or four readings. Restart jumps back to 0 and so reads 5 at 1.25 s,
  // while Yoyo turns round at 20 and reads 15. The ninth reading shows that the final value holds.
  const Case cases[] = {
      {LoopType::Restart, {5, 10, 15, 20, 5, 10, 15, 20, 20}},
      {LoopType::Yoyo, {5, 10, 15, 20, 15, 10, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    // A new object starts each case at 0, whatever the case before left behind.
    GameObject* m = h.engine().CreateObject("m");
    int completions = 0;
    Sequence s = Tweens::Sequence();
    s.Append(DOLocalMoveX(*m, 10, 0.5).SetEase(Ease::Linear).OnComplete([&] {
       ++completions;
     })).Append(DOLocalMoveX(*m, 20, 0.5).SetEase(Ease::Linear));
    s.SetLoops(2, c.type);
    std::vector<float> seen;
    for (size_t i = 0; i < c.at_quarter_seconds.size(); ++i) {
      h.RunFrames(16);
      seen.push_back(X(m));
    }
    EXPECT_EQ(seen, c.at_quarter_seconds);
    EXPECT_EQ(completions, c.type == LoopType::Restart ? 2 : 1);  // completions count forward passes
  }
}

TEST_F(SequenceTest, NestedSequencesAndEases) {
  Sequence inner = Tweens::Sequence();
  inner.Append(MoveX(o, 10, 0.25)).Append(MoveX(o, 0, 0.25));
  Sequence outer = Tweens::Sequence();
  // The inner sequence takes the outer time from 0.25 to 0.75, between the two moves of p.
  outer.Append(MoveX(p, 1, 0.25)).Append(inner).Append(MoveX(p, 2, 0.25));
  EXPECT_DOUBLE_EQ(outer.Duration(), 1.0);
  EXPECT_EQ(Tweens::PlayingCount(), 1);  // the items belong to the outer sequence
  h.RunFrames(24);                       // 0.375 s: half-way up the inner move
  EXPECT_FLOAT_EQ(X(p), 1);
  EXPECT_FLOAT_EQ(X(o), 5);
  h.RunFrames(24);
  EXPECT_FLOAT_EQ(X(o), 0);
  EXPECT_FLOAT_EQ(X(p), 1);
  h.RunFrames(16);
  EXPECT_FLOAT_EQ(X(p), 2);

  // A sequence's own ease shapes its whole time line.
  GameObject* e = h.engine().CreateObject("e");
  Sequence eased = Tweens::Sequence();
  eased.Append(MoveX(e, 100, 1.0));
  eased.SetEase(Ease::InQuad);
  h.RunFrames(32);
  // Half-way through, InQuad maps 0.5 to 0.25 of the time line, and the linear move inside then
  // gives 25.
  EXPECT_NEAR(X(e), 25, 1e-3);
}

TEST_F(SequenceTest, KillingASequenceAndTheTweensInIt) {
  Tween item = MoveX(o, 10, 1.0);
  // The sequence is tied to p although its tween moves o, which is why killing by p ends it below.
  Sequence s = Tweens::Sequence(*p);
  s.Append(item);
  h.RunFrames(16);
  item.Kill();  // belongs to the sequence: refused
  EXPECT_TRUE(h.log().Contains("Kill on a tween inside a sequence does nothing"));
  h.RunFrames(16);
  // 32 frames are half of the one-second move, so the refused Kill did not hold it up.
  EXPECT_FLOAT_EQ(X(o), 5);
  EXPECT_EQ(Tweens::Kill(*p, true), 1);  // the sequence's owner; completing jumps to the end
  EXPECT_FLOAT_EQ(X(o), 10);

  Sequence a = Tweens::Sequence();
  a.Append(MoveX(o, 0, 1.0));
  Sequence b = Tweens::Sequence();
  b.Append(MoveX(p, 5, 1.0));
  h.RunFrames(1);
  // Two sequences are counted; the tweens inside them do not add to the number.
  EXPECT_EQ(Tweens::KillAll(), 2);
  EXPECT_EQ(Tweens::PlayingCount(), 0);
}

TEST_F(SequenceTest, AnItemWhoseTargetDiedIsSkipped) {
  Sequence s = Tweens::Sequence();
  s.Append(MoveX(o, 10, 0.25)).Append(MoveX(p, 10, 0.25));
  h.RunFrames(8);
  // The target goes half-way through its move, after 8 of 16 frames. The 24 frames that follow
  // complete the full 0.5 s, so p must arrive as usual.
  h.engine().DestroyImmediate(o);
  h.RunFrames(24);
  EXPECT_FLOAT_EQ(X(p), 10);
  EXPECT_TRUE(s.IsComplete());
}

TEST_F(SequenceTest, RefusesChangesOnceStartedAndTweensThatAreNotNew) {
  Tween t = MoveX(o, 1, 1);
  Sequence s = Tweens::Sequence();
  s.Append(t);
  Sequence other = Tweens::Sequence();
  EXPECT_THROW(other.Append(t), std::logic_error);  // already in a sequence
  EXPECT_THROW(s.Append(s), std::logic_error);
  // One frame starts the sequence, and from then on both tweens and intervals are refused.
  h.RunFrames(1);
  EXPECT_THROW(s.Append(MoveX(p, 1, 1)), std::logic_error);
  EXPECT_THROW(s.AppendInterval(1), std::logic_error);
  Tween running = MoveX(p, 2, 1);
  // After this frame the tween is under way, so it can no longer be placed in a sequence.
  h.RunFrames(1);
  EXPECT_THROW(other.Append(running), std::logic_error);
}

}  // namespace
}  // namespace platform::testing
