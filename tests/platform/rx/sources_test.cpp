/*
 * Checks where streams come from: timers, intervals, frame updates, coroutines and tasks, and the
 * way back, where a task awaits a stream. Time is driven by hand through HeadlessEngine, whose
 * frames last 1/64 s, so the tests state the exact frame of each delivery. FrameLog notes frames
 * and values for the time-based sources, while Events notes text for the coroutines. Tasks finish
 * on worker threads, so that test uses atomics and runs frames until a condition holds.
 */
#include <gtest/gtest.h>

#include "platform/rx/observable.h"
#include "platform/testing/headless_engine.h"
#include "tests/platform/rx/recorder.h"
#include "tests/platform/task/wait_helpers.h"

namespace platform::testing {
namespace {

// Frame numbers at which a stream delivered.
struct FrameLog {
  std::vector<int64_t> frames;
  std::vector<int64_t> values;
  bool completed = false;

  // The callbacks refer to this log and to the engine, so both must outlive the subscription. No
  // error callback is given.
  Disposable Record(Engine& engine, const Observable<int64_t>& stream) {
    return stream.Subscribe(
        [this, &engine](const int64_t& v) {
          frames.push_back(engine.Time().frame);
          values.push_back(v);
        },
        {}, [this] { completed = true; });
  }
};

TEST(StreamSources, TimersAndIntervalsRunOnEngineTime) {
  HeadlessEngine h;
  FrameLog timer, interval, unscaled, stopped;
  // 0.25 s is 16 frames and 0.5 s is 32, so within 64 frames the timer fires once and completes,
  // while the interval ticks at 32 and 64.
  timer.Record(h.engine(), Observable<>::Timer(0.25));
  Disposable ticking = interval.Record(h.engine(), Observable<>::Interval(0.5));
  h.RunFrames(64);
  EXPECT_EQ(timer.frames, (std::vector<int64_t>{16}));
  EXPECT_EQ(timer.values, (std::vector<int64_t>{0}));
  EXPECT_TRUE(timer.completed);
  EXPECT_EQ(interval.frames, (std::vector<int64_t>{32, 64}));
  EXPECT_EQ(interval.values, (std::vector<int64_t>{0, 1}));

  // Time scale 0 freezes scaled timers; unscaled ones go on.
  h.engine().SetTimeScale(0);
  // Both timers start at frame 64. The unscaled one fires at 64 + 16 = 80. The scaled one stands
  // still for 32 frames, until 96, and then needs its full 16, so it fires at 112.
  stopped.Record(h.engine(), Observable<>::Timer(0.25));
  unscaled.Record(h.engine(), Observable<>::Timer(0.25, TimeKind::Unscaled));
  h.RunFrames(32);
  EXPECT_EQ(interval.values.size(), 2u);
  EXPECT_TRUE(stopped.frames.empty());
  EXPECT_EQ(unscaled.frames, (std::vector<int64_t>{80}));
  h.engine().SetTimeScale(1);
  h.RunFrames(16);
  EXPECT_EQ(stopped.frames, (std::vector<int64_t>{112}));
  EXPECT_EQ(interval.values.size(), 2u);  // the next tick is due at 1.5 s of scaled time
  // At frame 112 the scaled time is 1.25 s, so the third tick would come 16 frames later. The 64
  // frames run next would include it if disposing had no effect.
  ticking.Dispose();
  h.RunFrames(64);
  EXPECT_EQ(interval.values.size(), 2u);
}

TEST(StreamSources, AnIntervalShorterThanAFrameDeliversEveryTick) {
  HeadlessEngine h;
  FrameLog log;
  // A period of half a frame makes two ticks due in each frame. Both are delivered, in order,
  // instead of being merged into one.
  log.Record(h.engine(), Observable<>::Interval(1.0 / 128));
  h.RunFrames(2);
  EXPECT_EQ(log.values, (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(log.frames, (std::vector<int64_t>{1, 1, 2, 2}));
}

TEST(StreamSources, EveryUpdateAndEveryFixedUpdate) {
  HeadlessEngine h;
  FrameLog frames, fixed;
  Disposable f = frames.Record(h.engine(), Observable<>::EveryUpdate());
  fixed.Record(h.engine(), Observable<>::EveryFixedUpdate());
  h.RunFrames(64);  // one second: 64 frames, 50 fixed steps
  EXPECT_EQ(frames.values.size(), 64u);
  // The value counts updates from 0, while the frame it arrives in is already 1.
  EXPECT_EQ(frames.values.front(), 0);
  EXPECT_EQ(frames.frames.front(), 1);
  EXPECT_EQ(fixed.values.size(), 50u);
  f.Dispose();
  h.engine().SetTimeScale(0);
  h.RunFrames(10);
  EXPECT_EQ(frames.values.size(), 64u);
  EXPECT_EQ(fixed.values.size(), 50u);  // no fixed steps while time stands still
}

// Empty on purpose: the test needs only a component whose lifetime a subscription can follow.
struct Host : Component {};

TEST(StreamSources, BindingToAComponentDisposesWithIt) {
  HeadlessEngine h;
  auto* host = h.engine().CreateObject("host")->AddComponent<Host>();
  FrameLog log;
  Disposable d = log.Record(h.engine(), Observable<>::EveryUpdate());
  d.AddTo(*host);
  h.RunFrames(3);
  // The object lives to the end of the next frame, so that frame still delivers: 3 + 1 = 4 values,
  // and none in the five frames after.
  h.engine().Destroy(host);
  h.RunFrames(1);  // destroyed at the end of this frame
  h.RunFrames(5);
  EXPECT_EQ(log.values.size(), 4u);
  EXPECT_TRUE(d.IsDisposed());
}

// The first value is sent before the first wait, so it arrives during the subscription itself. The
// others follow in frames 1 and 2, and the completion in frame 3, after the last wait. The steps
// counter belongs to the caller and must outlive the routine.
Routine CountFrames(Observer<int> observer, CancellationToken token, int* steps) {
  for (int i = 0; i < 3; ++i) {
    observer.OnNext(i);
    ++*steps;
    co_await NextFrame{};
  }
  if (!token.IsCancellationRequested()) observer.OnCompleted();
}

// Throws only after two frames, long after the subscribe call has returned, so the stream has to
// carry the exception.
Routine WaitThenFail(CancellationToken) {
  co_await WaitFrames{2};
  throw std::runtime_error("routine failed");
}

// Gets no observer; the stream made from it gives one unit when the routine ends. Its 0.5 s are 32
// frames, within the 40 that the test runs.
Routine JustWait(CancellationToken) { co_await WaitSeconds{0.5}; }

TEST(StreamSources, FromCoroutineRunsARoutinePerSubscription) {
  HeadlessEngine h;
  int steps = 0;
  // The lambda runs once for each subscription, so two recorders get two independent routines. The
  // observer is moved into the coroutine's parameter, which lives in its frame across the waits.
  auto counting = Observable<>::FromCoroutine<int>(
      [&steps](Observer<int> o, CancellationToken t) { return CountFrames(std::move(o), t, &steps); });
  Events a, b;
  a.Record(counting);
  b.Record(counting);
  h.RunFrames(3);
  EXPECT_EQ(a.items, (Texts{"0", "1", "2", "completed"}));
  EXPECT_EQ(b.items, a.items);

  Events failing, waiting;
  failing.Record(Observable<>::FromCoroutine(WaitThenFail));
  waiting.Record(Observable<>::FromCoroutine(JustWait));
  h.RunFrames(40);
  EXPECT_EQ(failing.items, (Texts{"error: routine failed"}));
  EXPECT_EQ(waiting.items, (Texts{"unit", "completed"}));

  // The routines of both earlier subscriptions counted into the same variable.
  steps = 0;
  Events stopped;
  Disposable d = stopped.Record(counting);
  d.Dispose();
  h.RunFrames(3);
  EXPECT_EQ(steps, 1);  // the first step ran at subscription; disposing stopped the routine
  EXPECT_EQ(stopped.items, (Texts{"0"}));
}

// Returns 5 after a second of scaled time. A cancelled token ends the delay with an exception,
// which is noted and thrown again, so the task ends as cancelled and does not go on to its result.
Task<int> AnswerLater(CancellationToken token, std::atomic<bool>* saw_cancel) {
  try {
    co_await Task<>::Delay(1.0, TimeKind::Scaled, token);
  } catch (const OperationCancelled&) {
    *saw_cancel = true;
    throw;
  }
  co_return 5;
}

TEST(StreamSources, FromTaskDeliversOnAWorkerAndDisposingCancelsTheTask) {
  HeadlessEngine h;
  std::atomic<bool> saw_cancel{false};
  std::atomic<bool> on_worker{false};
  std::atomic<int> value{0};
  std::atomic<bool> completed{false};
  // The factory is called for each subscription, so the second one below starts a new task with a
  // token of its own.
  auto stream = Observable<>::FromTask([&saw_cancel](CancellationToken t) { return AnswerLater(t, &saw_cancel); });
  stream.Subscribe(
      [&](const int& v) {
        on_worker = WorkerPool::Shared().IsWorkerThread();
        value = v;
      },
      {}, [&] { completed = true; });
  ASSERT_TRUE(RunFramesUntil(h, [&] { return completed.load(); }));
  EXPECT_TRUE(on_worker.load());
  EXPECT_EQ(value.load(), 5);

  std::atomic<bool> delivered{false};
  Disposable d = stream.Subscribe([&](const int&) { delivered = true; }, [&](std::exception_ptr) { delivered = true; });
  // Two frames are far less than the 64 of the delay, so the task is still waiting when the
  // subscription is disposed.
  h.RunFrames(2);
  d.Dispose();
  ASSERT_TRUE(RunFramesUntil(h, [&] { return saw_cancel.load(); }));
  // Gives a wrongly sent value or error time to show; the cancellation itself must not reach the
  // subscriber as an error.
  h.RunFrames(2);
  EXPECT_FALSE(delivered.load());
}

Task<std::string> AwaitStreams(std::vector<std::string>* log) {
  // Awaiting takes the first value, and a timer's value is 0, hence "timer 0".
  const int64_t tick = co_await Observable<>::Timer(0.5);
  log->push_back("timer " + std::to_string(tick));
  try {
    // A stream that completes without a value has nothing to return, so the await throws
    // SequenceEmpty.
    co_await Observable<>::Empty<int>();
  } catch (const SequenceEmpty&) {
    log->push_back("empty");
  }
  const int first = co_await Observable<>::Return(3).Select([](int v) { return v + 1; });
  co_return "first " + std::to_string(first);
}

TEST(StreamSources, TasksAwaitAStreamsFirstValue) {
  HeadlessEngine h;
  std::vector<std::string> log;
  Task<std::string> task = AwaitStreams(&log);
  // The 0.5 s timer is the only real wait; the empty stream and the 3 + 1 = 4 deliver at once, so
  // the task is done in the same frame.
  h.RunFrames(32);
  ASSERT_TRUE(task.IsDone());
  EXPECT_EQ(task.GetResult(), "first 4");
  EXPECT_EQ(log, (std::vector<std::string>{"timer 0", "empty"}));

  CancellationSource cancel;
  // No frame runs after this, so the 100 s timer cannot fire and the cancellation alone must
  // finish the task.
  Task<int64_t> never = Observable<>::Timer(100).ToTask(cancel.Token());
  cancel.Cancel();
  EXPECT_THROW(never.GetResult(), OperationCancelled);
}

}  // namespace
}  // namespace platform::testing
