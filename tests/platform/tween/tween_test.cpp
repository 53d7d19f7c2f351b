/*
 * Steps a headless engine frame by frame to check tween timing, easing targets, loops, killing,
 * callbacks and awaiting. The expected numbers rest on 64 frames to a second, so 16 frames are
 * 0.25 s, or half of a 0.5 s tween. Linear easing is set wherever an exact midway value is
 * expected, because progress then equals the elapsed share of the duration. Each test starts
 * tweens on its own engine, runs whole frames, then reads the object or the handle.
 */
#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"
#include "platform/tween/tween.h"

namespace platform::testing {
namespace {

float X(const GameObject* o) { return o->LocalPosition().x; }

// Gives each test a new engine and object. h must stay declared before o: members are built in
// that order, and o's initialiser already calls h.engine().
struct TweenTest : ::testing::Test {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("o");
};

TEST_F(TweenTest, StartsFromTheCurrentValueAtTheEngineTimeItWasMade) {
  o->SetLocalPosition({10, 1, 2});
  Tween t = DOLocalMove(*o, {20, 1, 2}, 0.5).SetEase(Ease::Linear);
  EXPECT_EQ(X(o), 10);  // nothing moves before the tween phase
  h.RunFrames(16);
  EXPECT_FLOAT_EQ(X(o), 15);
  EXPECT_TRUE(t.IsActive());
  h.RunFrames(16);
  EXPECT_FLOAT_EQ(X(o), 20);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(Tweens::PlayingCount(), 0);
}

TEST_F(TweenTest, RelativeFromAndPlainFloatsThroughASetter) {
  o->SetLocalPosition({10, 0, 0});
  // Relative makes 5 an offset from the current x, so the end is 10 + 5 = 15.
  DOLocalMoveX(*o, 5, 0.5).SetRelative().SetEase(Ease::Linear);
  float value = 1;
  // From swaps the ends: the value starts at 3 and returns to the 1 that the getter reads. The
  // lambdas hold value by reference, so it has to outlive the tween.
  Tweens::To<float>([&] { return value; }, [&](float v) { value = v; }, 3.0f, 0.5).SetEase(Ease::Linear).From();
  Color color = Color::White();
  Tweens::To<Color>([&] { return color; }, [&](Color c) { color = c; }, Color::Clear(), 0.5).SetEase(Ease::Linear);
  h.RunFrames(1);
  EXPECT_FLOAT_EQ(value, 3.0f - 2.0f / 32);  // from 3 back to the current 1
  h.RunFrames(31);
  EXPECT_FLOAT_EQ(X(o), 15);
  EXPECT_FLOAT_EQ(value, 1);
  EXPECT_EQ(color, Color::Clear());
}

TEST_F(TweenTest, RotationsAndScale) {
  DOLocalRotateZ(*o, 90, 1.0).SetEase(Ease::Linear);
  GameObject* q = h.engine().CreateObject("q");
  DOLocalRotateQuaternion(*q, Quat::Euler({0, 0, 90}), 1.0).SetEase(Ease::Linear);
  GameObject* s = h.engine().CreateObject("s");
  DOScale(*s, 3.0f, 1.0).SetEase(Ease::Linear);
  GameObject* w = h.engine().CreateObject("w", o);
  // w is a child of o, which turns 90 degrees over the same second. DORotate aims at a world
  // angle, so w must finish at 90 and not at the 180 that adding the two turns would give.
  DORotate(*w, {0, 0, 90}, 1.0).SetEase(Ease::Linear);
  h.RunFrames(32);
  EXPECT_NEAR(o->LocalEulerAngles().z, 45, 1e-4);
  EXPECT_NEAR(q->LocalEulerAngles().z, 45, 1e-3);
  EXPECT_NEAR(s->LocalScale().y, 2, 1e-5);
  h.RunFrames(32);
  EXPECT_NEAR(q->LocalEulerAngles().z, 90, 1e-3);
  EXPECT_NEAR(w->EulerAngles().z, 90, 1e-3);
}

TEST_F(TweenTest, LoopsRestartOrPlayBackAndForth) {
  struct Case {
    LoopType type;
    int loops;
    std::vector<float> at_quarter_seconds;  // x after 0.25, 0.5, ... s
  };
  // A sample taken exactly on a loop's end reads that end (10), not the start of the next loop.
  // The last sample of each row comes a quarter second after the tween is over and shows that the
  // final value holds: an even number of Yoyo loops ends back at 0, an odd number at 10.
  const Case cases[] = {
      {LoopType::Restart, 2, {5, 10, 5, 10, 10}},
      {LoopType::Yoyo, 3, {5, 10, 5, 0, 5, 10, 10}},
      {LoopType::Yoyo, 2, {5, 10, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    GameObject* m = h.engine().CreateObject("m");
    Tween t = DOLocalMoveX(*m, 10, 0.5).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
    std::vector<float> seen;
    for (size_t i = 0; i < c.at_quarter_seconds.size(); ++i) {
      h.RunFrames(16);
      seen.push_back(X(m));
    }
    EXPECT_EQ(seen, c.at_quarter_seconds) << c.loops;
    EXPECT_TRUE(t.IsComplete());
  }
  Tween forever = DOLocalMoveX(*o, 10, 0.5).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  // 10.25 s is 20 full passes and half of another. After an even number of passes the motion is
  // forwards again, so x is 5.
  h.RunFrames(64 * 10 + 16);
  EXPECT_FLOAT_EQ(X(o), 5);
  EXPECT_TRUE(forever.IsActive());
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensAndNotUnscaledOnes) {
  GameObject* real = h.engine().CreateObject("real");
  DOLocalMoveX(*o, 10, 0.5).SetEase(Ease::Linear);
  DOLocalMoveX(*real, 10, 0.5).SetEase(Ease::Linear).SetUpdate(TimeKind::Unscaled);
  h.RunFrames(8);
  h.engine().SetTimeScale(0);
  // Both tweens have run 8 of their 32 frames, x = 2.5. During these 16 frames only the unscaled
  // one advances, to 24 of 32, or 7.5.
  h.RunFrames(16);
  EXPECT_FLOAT_EQ(X(o), 2.5f);
  EXPECT_FLOAT_EQ(X(real), 7.5f);
  h.engine().SetTimeScale(1);
  h.RunFrames(8);
  EXPECT_FLOAT_EQ(X(o), 5);
  EXPECT_FLOAT_EQ(X(real), 10);
}

TEST_F(TweenTest, KillByHandleWithOrWithoutCompleting) {
  std::vector<std::string> log;
  Tween stopped = DOLocalMoveX(*o, 10, 1.0).SetEase(Ease::Linear).OnComplete([&] { log.push_back("stopped done"); });
  stopped.OnKill([&] { log.push_back("stopped killed"); });
  GameObject* p = h.engine().CreateObject("p");
  Tween finished = DOLocalMoveX(*p, 10, 1.0).OnComplete([&] { log.push_back("finished done"); });
  finished.OnKill([&] { log.push_back("finished killed"); });
  h.RunFrames(16);
  stopped.Kill();
  // Passing true jumps to the end value and runs the completion callbacks before the kill
  // callbacks. A plain Kill leaves x where it was, 16 of 64 frames along at 2.5, and runs only the
  // kill callback.
  finished.Kill(true);
  EXPECT_FLOAT_EQ(X(o), 2.5f);
  EXPECT_FLOAT_EQ(X(p), 10);
  h.RunFrames(16);
  EXPECT_FLOAT_EQ(X(o), 2.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"stopped killed", "finished done", "finished killed"}));
  EXPECT_FALSE(stopped.IsComplete());
  EXPECT_TRUE(finished.IsComplete());
}

struct Mover : Component {};

// Tweens belong to an owner, either the object they move or one passed to To, and they end when it
// is killed or destroyed.
TEST_F(TweenTest, KillByOwnerAndDeathWithTheTarget) {
  GameObject* a = h.engine().CreateObject("a");
  GameObject* b = h.engine().CreateObject("b");
  auto* component = a->AddComponent<Mover>();
  DOLocalMoveX(*a, 10, 1.0);
  DOLocalMoveY(*a, 10, 1.0);
  DOLocalMoveX(*b, 10, 1.0);
  float plain = 0;
  Tween owned = Tweens::To<float>([&] { return plain; }, [&](float v) { plain = v; }, 1.0f, 1.0, *component);
  EXPECT_EQ(Tweens::PlayingCount(), 4);
  // Only the two moves of a count here. The tween owned by the component stays, although that
  // component sits on a.
  EXPECT_EQ(Tweens::Kill(*a), 2);
  h.RunFrames(8);
  EXPECT_EQ(a->LocalPosition(), Vec3());
  EXPECT_GT(X(b), 0);

  h.engine().Destroy(component);
  h.RunFrames(2);
  EXPECT_FALSE(owned.IsActive());
  // Read before b is destroyed, since the pointer must not be used afterwards.
  const float at_death = X(b);
  h.engine().DestroyImmediate(b);
  h.RunFrames(2);  // not applied to the destroyed object (the sanitizer would tell)
  EXPECT_EQ(Tweens::PlayingCount(), 0);
  EXPECT_GT(at_death, 0);
}

TEST_F(TweenTest, CompletionCallbacksRunInOrderAndCanBeRemoved) {
  std::vector<int> order;
  Tween t = DOLocalMoveX(*o, 1, 0.25);
  t.OnComplete([&] { order.push_back(1); });
  const auto second = t.AddCompleteCallback([&] { order.push_back(2); });
  t.OnComplete([&] { order.push_back(3); });
  Tween::CallbackId self = 0;
  // The id exists only once the call has returned, so the lambda captures self by reference and
  // reads it when it runs. It then removes itself while the callbacks are being run, which must
  // not disturb them.
  self = t.AddCompleteCallback([&] {
    order.push_back(4);
    t.RemoveCompleteCallback(self);
  });
  EXPECT_TRUE(t.RemoveCompleteCallback(second));
  EXPECT_FALSE(t.RemoveCompleteCallback(second));
  h.RunFrames(16);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
}

// The tweens are taken by value, so the coroutine keeps its own handles across suspensions; log is
// a pointer and has to outlive the task. The second wait starts only after the first tween has
// ended.
Task<std::vector<std::string>> AwaitEnds(Tween completes, Tween killed, std::vector<std::string>* log) {
  std::vector<std::string> ends;
  TweenEnd end = co_await WaitForCompletion(completes);
  log->push_back("awaiter");
  ends.push_back(end == TweenEnd::Completed ? "completed" : "killed");
  end = co_await WaitForCompletion(killed);
  ends.push_back(end == TweenEnd::Completed ? "completed" : "killed");
  co_return ends;
}

TEST_F(TweenTest, AwaitersSeeCompletionOrKill) {
  std::vector<std::string> log;
  GameObject* p = h.engine().CreateObject("p");
  Tween completes = DOLocalMoveX(*o, 1, 0.25).OnComplete([&] { log.push_back("callback added before"); });
  Tween killed = DOLocalMoveX(*p, 1, 5);
  Task<std::vector<std::string>> task = AwaitEnds(completes, killed, &log);
  h.RunFrames(16);
  EXPECT_EQ(log, (std::vector<std::string>{"callback added before", "awaiter"}));
  EXPECT_FALSE(task.IsDone());
  killed.Kill();
  // No frame runs after Kill: the waiting coroutine resumes and finishes within that call.
  ASSERT_TRUE(task.IsDone());
  EXPECT_EQ(task.GetResult(), (std::vector<std::string>{"completed", "killed"}));

  Tween done_already = completes;
  // Waiting on a tween that has already ended gives its result at once, and the handle still tells
  // completion from a kill.
  EXPECT_EQ(WaitForCompletion(done_already).GetResult(), TweenEnd::Completed);
  EXPECT_EQ(WaitForCompletion(killed).GetResult(), TweenEnd::Killed);
  Tween jumped = DOLocalMoveX(*p, 1, 5);
  Task<TweenEnd> jump = WaitForCompletion(jumped);
  // A kill that completes counts as Completed for the awaiter.
  jumped.Kill(true);
  EXPECT_EQ(jump.GetResult(), TweenEnd::Completed);
  CancellationSource cancel;
  Task<TweenEnd> cancelled = WaitForCompletion(DOLocalMoveX(*p, 1, 5), cancel.Token());
  cancel.Cancel();
  EXPECT_THROW(cancelled.GetResult(), OperationCancelled);
}

TEST_F(TweenTest, ATweenMadeDuringTheTweenPhaseIsFirstSteppedInTheNextFrame) {
  GameObject* p = h.engine().CreateObject("p");
  p->SetLocalPosition({100, 0, 0});
  int64_t completed_in = 0;
  DOLocalMoveX(*o, 1, 0.25).OnComplete([&] {
    completed_in = h.Frame();
    DOLocalMoveX(*p, 0, 0.25).SetEase(Ease::Linear);
  });
  h.RunFrames(16);
  EXPECT_EQ(completed_in, 16);
  EXPECT_FLOAT_EQ(X(p), 100);  // made in frame 16's tween phase: untouched there
  h.RunFrames(1);
  // Frame 17 is the new tween's first step, 1 of 16 frames, so x falls from 100 to 93.75.
  EXPECT_FLOAT_EQ(X(p), 100 - 100.0f / 16);
}

}  // namespace
}  // namespace platform::testing
