/*
 * Drives coroutine tasks through an engine whose frames advance only when a test asks, so most
 * waits can be checked against exact frame numbers. A task runs inside the call up to its first
 * wait, then continues on the main thread or the worker pool, depending on where it began and on
 * explicit switches. Small coroutines record what they saw, and the tests read it once frames have
 * run. Failures are followed along two routes: rethrown to whoever reads the result, or passed to
 * the unhandled-error handler when nobody does. Where workers take part, frames are run until a
 * flag is set, since their timing is not fixed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/task/task.h"
#include "platform/testing/headless_engine.h"
#include "tests/platform/task/wait_helpers.h"

namespace platform::testing {
namespace {

// Coroutines write here through a pointer, so a Trace must outlive its task. The flags are atomic
// because workers set them; the other fields are plain and are written on the main thread.
struct Trace {
  std::vector<std::string> steps;
  std::vector<int64_t> frames;
  std::atomic<bool> on_worker{false};
  std::atomic<bool> done{false};
  std::thread::id thread;
};

Task<int> DelayThenAnswer(Trace* trace, Engine* engine) {
  trace->steps.push_back("start");
  co_await Task<>::Delay(0.25);
  trace->frames.push_back(engine->Time().frame);
  trace->thread = std::this_thread::get_id();
  co_await Task<>::NextFrame();
  trace->frames.push_back(engine->Time().frame);
  co_return 42;
}

TEST(Task, EagerUntilTheFirstWaitThenResumesOnTheMainThreadAtExactFrames) {
  HeadlessEngine h;
  Trace trace;
  Task<int> task = DelayThenAnswer(&trace, &h.engine());
  EXPECT_EQ(trace.steps, std::vector<std::string>{"start"});  // ran inside the call
  EXPECT_FALSE(task.IsDone());
  h.RunFrames(17);
  // 0.25 s at 1/64 s a frame: due at frame 16; the next frame is 17.
  EXPECT_EQ(trace.frames, (std::vector<int64_t>{16, 17}));
  EXPECT_EQ(trace.thread, std::this_thread::get_id());
  ASSERT_TRUE(task.IsDone());
  EXPECT_EQ(task.GetResult(), 42);
}

Task<> OnWorkerAfterDelay(Trace* trace) {
  co_await Task<>::Delay(0.1);
  trace->on_worker = WorkerPool::Shared().IsWorkerThread();
  trace->done = true;
}

TEST(Task, StartedOnAWorkerResumesOnTheWorkerPool) {
  HeadlessEngine h;
  Trace trace;
  Task<> task;
  std::atomic<bool> started{false};
  // The coroutine is first called on a worker, which makes the pool its home: after the delay it
  // must continue there and not on the main thread that runs the frames.
  h.engine().Workers().Post([&] {
    task = OnWorkerAfterDelay(&trace);
    started = true;
  });
  ASSERT_TRUE(RunFramesUntil(h, [&] { return trace.done.load(); }));
  EXPECT_TRUE(started.load());
  EXPECT_TRUE(trace.on_worker.load());
}

// The check throws instead of using a test macro, so a wrong thread travels to the awaiter as the
// task's failure.
Task<int> WorkOnPool() {
  co_await Task<>::SwitchToThreadPool();
  if (!WorkerPool::Shared().IsWorkerThread()) throw std::logic_error("not on a worker");
  co_return 7;
}

Task<> AwaitPoolWork(Trace* trace) {
  // The child finishes on a worker, yet this coroutine continues on the main thread, where it
  // began waiting. The thread id taken next proves it.
  const int value = co_await WorkOnPool();
  trace->thread = std::this_thread::get_id();
  trace->steps.push_back("got " + std::to_string(value));
  // An explicit switch moves the rest of this coroutine, and it stays on the pool until the second
  // switch.
  co_await Task<>::SwitchToThreadPool();
  trace->on_worker = WorkerPool::Shared().IsWorkerThread();
  co_await Task<>::SwitchToMainThread();
  trace->steps.push_back(MainThread::IsCurrent() ? "back on main" : "not on main");
  trace->done = true;
}

TEST(Task, AwaitingWorkOnThePoolResumesAtHomeAndSwitchesMoveTheRest) {
  HeadlessEngine h;
  Trace trace;
  Task<> task = AwaitPoolWork(&trace);
  ASSERT_TRUE(RunFramesUntil(h, [&] { return trace.done.load(); }));
  EXPECT_EQ(trace.thread, std::this_thread::get_id());
  EXPECT_TRUE(trace.on_worker.load());
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"got 7", "back on main"}));
}

Task<int> FailAfterAFrame() {
  co_await Task<>::NextFrame();
  throw std::runtime_error("LoadData");
}

Task<std::string> CatchChildFailure() {
  try {
    // The child's stored exception is thrown again at this await, so an ordinary catch in the
    // parent can handle it.
    co_await FailAfterAFrame();
  } catch (const std::runtime_error& e) {
    co_return std::string("caught ") + e.what();
  }
  co_return "nothing";
}

TEST(Task, FailureIsStoredAndRethrownAtTheAwait) {
  HeadlessEngine h;
  Task<std::string> task = CatchChildFailure();
  // The child waits for one frame and then throws; after the second, the parent must have caught
  // the error and finished.
  h.RunFrames(2);
  ASSERT_TRUE(task.IsDone());
  EXPECT_EQ(task.GetResult(), "caught LoadData");

  Task<int> failed = FailAfterAFrame();
  h.RunFrames(2);
  EXPECT_THROW(failed.GetResult(), std::runtime_error);
  EXPECT_FALSE(h.log().Contains("LoadData"));  // read by its owner: not an unhandled error
}

// Takes a pointer so that two of these coroutines can wait for the very same task.
Task<> AwaitTwice(Task<int>* shared) { co_await *shared; }

TEST(Task, ASecondAwaiterIsRefused) {
  HeadlessEngine h;
  Task<int> child = FailAfterAFrame();
  Task<> first = AwaitTwice(&child);
  // The refusal is immediate and lands in the second waiter's own task, so it can be read before
  // any frame runs. The first waiter keeps its claim and later gets the child's own runtime_error.
  Task<> second = AwaitTwice(&child);
  EXPECT_THROW(second.GetResult(), std::logic_error);
  h.RunFrames(2);
  EXPECT_THROW(first.GetResult(), std::runtime_error);
}

// The text is taken by value so that it lives in the coroutine frame; a reference to a caller's
// temporary would dangle after the first wait.
Task<> Throws(std::string text) {
  co_await Task<>::NextFrame();
  throw std::runtime_error(text);
}

Task<> ThrowsCancelled() {
  co_await Task<>::NextFrame();
  throw OperationCancelled();
}

Task<> ThrowsAtOnce() {
  throw std::runtime_error("at once");
  // Never reached, but its presence makes this function a coroutine. Without it the exception
  // would leave the call directly instead of being stored in the task.
  co_return;
}

TEST(Task, UnobservedFailuresReachTheUnhandledErrorSinkAndAreLogged) {
  HeadlessEngine h;
  std::vector<std::string> handled;
  UnhandledErrors::SetHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      handled.push_back(x.what());
    }
  });
  // Giving up a result with Forget and destroying the task object unread must both lead to a
  // report. In each case the coroutine itself runs on and fails a frame later.
  Throws("forgotten").Forget();
  { Task<> dropped = Throws("dropped"); }
  ThrowsAtOnce().Forget();
  ThrowsCancelled().Forget();
  h.RunFrames(2);
  // The handler refers to the local vector, so it must be removed before the test returns.
  UnhandledErrors::SetHandler(nullptr);
  // "at once" comes first although it was started third, because it failed during its call while
  // the others waited a frame. The cancelled task is absent: cancellation is not reported as an
  // error.
  EXPECT_EQ(handled, (std::vector<std::string>{"at once", "forgotten", "dropped"}));
  EXPECT_TRUE(h.log().Contains("exception: forgotten"));
  EXPECT_TRUE(h.log().Contains("exception: dropped"));
  EXPECT_FALSE(h.log().Contains("operation cancelled"));
}

Task<> ThrowsOnWorker() {
  co_await Task<>::SwitchToThreadPool();
  throw std::runtime_error("worker failure");
}

TEST(Task, AFailureOnAWorkerIsReportedOnTheMainLoop) {
  HeadlessEngine h;
  std::atomic<bool> reported{false};
  std::thread::id reported_on;
  UnhandledErrors::SetHandler([&](std::exception_ptr) {
    // The id is stored before the flag is raised, so it is in place once the loop below sees the
    // flag.
    reported_on = std::this_thread::get_id();
    reported = true;
  });
  ThrowsOnWorker().Forget();
  EXPECT_TRUE(RunFramesUntil(h, [&] { return reported.load(); }));
  UnhandledErrors::SetHandler(nullptr);
  EXPECT_EQ(reported_on, std::this_thread::get_id());
  EXPECT_TRUE(h.log().Contains("exception: worker failure"));
}

// Turns both outcomes into text, so that a test can tell a cancelled wait from one that ran its
// full time.
Task<std::string> DelayWithToken(CancellationToken token, double seconds) {
  try {
    co_await Task<>::Delay(seconds, TimeKind::Scaled, token);
  } catch (const OperationCancelled&) {
    co_return "cancelled";
  }
  co_return "elapsed";
}

TEST(Task, CancellingAWaitEndsItWithTheCancelledError) {
  HeadlessEngine h;
  CancellationSource source;
  Task<std::string> waiting = DelayWithToken(source.Token(), 1.0);
  h.RunFrames(3);
  std::thread other([&] { source.Cancel(); });  // from another thread: the task still resumes on the main loop
  other.join();
  // Just 4 of the 64 frames in the one-second delay have run by now, so only the cancellation can
  // have ended it.
  h.RunFrames(1);
  ASSERT_TRUE(waiting.IsDone());
  EXPECT_EQ(waiting.GetResult(), "cancelled");

  // This token is already cancelled, so the wait ends inside the call and no frame is needed.
  Task<std::string> already = DelayWithToken(source.Token(), 1.0);
  EXPECT_EQ(already.GetResult(), "cancelled");

  CancellationSource unused;
  Task<std::string> elapsed = DelayWithToken(unused.Token(), 0.5);
  h.RunFrames(32);
  EXPECT_EQ(elapsed.GetResult(), "elapsed");
}

Task<int> SlowValue() {
  co_await Task<>::Delay(10);
  co_return 1;
}

TEST(Task, AwaitingWithATokenLeavesTheTaskRunning) {
  HeadlessEngine h;
  CancellationSource source;
  // The token covers the wrapper returned here, not the slow task beneath it. Cancelling ends the
  // wrapper at once, long before the ten-second delay is over.
  Task<int> awaited = SlowValue().WithCancellation(source.Token());
  h.RunFrames(1);
  source.Cancel();
  EXPECT_THROW(awaited.GetResult(), OperationCancelled);

  CancellationSource never;
  Task<int> finished = SlowValue().WithCancellation(never.Token());
  // Ten seconds at 64 frames a second is 640 frames; with a token that is never cancelled, the
  // value passes through unchanged.
  h.RunFrames(640);
  EXPECT_EQ(finished.GetResult(), 1);
}

TEST(Task, ScaledDelaysStopAtTimeScaleZeroAndUnscaledOnesDoNot) {
  HeadlessEngine h;
  h.engine().SetTimeScale(0);
  Task<> scaled = Task<>::Delay(0.5);
  Task<> unscaled = Task<>::Delay(0.5, TimeKind::Unscaled);
  // These 64 frames are one second of unscaled time, enough for the 0.5 s delay, but they add
  // nothing to scaled time. The scaled delay therefore still needs its full 32 frames once the
  // scale is 1 again.
  h.RunFrames(64);
  EXPECT_FALSE(scaled.IsDone());
  EXPECT_TRUE(unscaled.IsDone());
  h.engine().SetTimeScale(1);
  h.RunFrames(32);
  EXPECT_TRUE(scaled.IsDone());
}

struct Host : Component {};

Routine TwoFrames() {
  // The platform:: prefix selects the wait used by engine routines, not the task wait of the same
  // name.
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};
}

TEST(Task, WaitsForConditionsAndRoutines) {
  HeadlessEngine h;
  bool flag = false;
  Task<> condition = Task<>::WaitUntil([&] { return flag; });
  Task<> at_once = Task<>::WaitUntil([] { return true; });
  EXPECT_TRUE(at_once.IsDone());
  h.RunFrames(3);
  EXPECT_FALSE(condition.IsDone());
  flag = true;
  h.RunFrames(1);
  EXPECT_TRUE(condition.IsDone());

  Task<> throwing = Task<>::WaitUntil([]() -> bool { throw std::runtime_error("bad condition"); });
  // The condition is first tested inside the call, so its exception is already stored in the task
  // before any frame runs.
  EXPECT_THROW(throwing.GetResult(), std::runtime_error);

  auto* host = h.engine().CreateObject("host")->AddComponent<Host>();
  RoutineHandle routine = host->StartRoutine(TwoFrames());
  Task<> ended = Task<>::WaitRoutine(routine);
  h.RunFrames(1);
  EXPECT_FALSE(ended.IsDone());
  h.RunFrames(1);
  EXPECT_TRUE(ended.IsDone());
  // An empty handle counts as a routine that has ended, so the wait is over at once.
  EXPECT_TRUE(Task<>::WaitRoutine(RoutineHandle()).IsDone());
}

TEST(Task, WhenAllGathersValuesInOrderAndFailsWithTheFirstFailure) {
  HeadlessEngine h;
  std::vector<Task<int>> values;
  values.push_back(SlowValue());
  values.push_back(WorkOnPool());
  Task<std::vector<int>> all = Task<>::WhenAll(std::move(values));
  ASSERT_TRUE(RunFramesUntil(h, [&] { return all.IsDone(); }));
  // Values follow the order of the list, not of completion: the pool task needs no delay while the
  // slow one takes 640 frames, yet 1 comes first.
  EXPECT_EQ(all.GetResult(), (std::vector<int>{1, 7}));

  Task<> both = Task<>::WhenAll(Task<>::Delay(0.5), Throws("first failure"));
  h.RunFrames(2);
  ASSERT_TRUE(both.IsDone());  // failed before the delay ended
  EXPECT_THROW(both.GetResult(), std::runtime_error);
  // With nothing to wait for, the combined task is done from the start.
  EXPECT_TRUE(Task<>::WhenAll(std::vector<Task<>>{}).IsDone());
}

TEST(Task, TaskSourceBridgesCallbacksAndTheFirstResultWins) {
  HeadlessEngine h;
  TaskSource<std::string> source;
  Task<std::string> task = source.GetTask();
  // A source hands out its task once; asking again throws.
  EXPECT_THROW(source.GetTask(), std::logic_error);
  std::thread worker([&] { source.TrySetResult("from a worker"); });
  worker.join();
  // The result is already set, so the late exception is turned down with false and the stored text
  // stays.
  EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
  EXPECT_EQ(task.GetResult(), "from a worker");
}

Task<std::string> WaitsForever(bool* cleaned_up) {
  try {
    co_await Task<>::WaitUntil([] { return false; });
  } catch (const OperationCancelled&) {
    *cleaned_up = true;
    co_return "cancelled by shutdown";
  }
  co_return "not expected";
}

TEST(Task, EngineShutdownEndsPendingWaitsWithCancellation) {
  bool cleaned_up = false;
  // Declared outside the engine's scope so that the result can be read after the engine is gone.
  Task<std::string> task;
  {
    HeadlessEngine h;
    task = WaitsForever(&cleaned_up);
    h.RunFrames(2);
  }
  EXPECT_TRUE(cleaned_up);
  EXPECT_EQ(task.GetResult(), "cancelled by shutdown");
}

}  // namespace
}  // namespace platform::testing
