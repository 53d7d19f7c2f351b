/*
 * Checks what streams promise when more than one thread is involved: no callback after Dispose has
 * returned, delivery in order on the main thread, subscription on a worker, and errors that keep
 * their type. The sources emit from real threads, so the tests wait for conditions with WaitFor,
 * or with RunFramesUntil when the main thread's queue has to run too. State touched by several
 * threads is atomic; plain variables are written only by callbacks delivered on the main thread.
 * The last test forces one particular interleaving of two threads that could block each other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/rx/observable.h"
#include "platform/testing/headless_engine.h"
#include "tests/platform/rx/recorder.h"
#include "tests/platform/task/wait_helpers.h"

namespace platform::testing {
namespace {

// Emits 0, 1, 2, ... from a thread of its own until disposed.
Observable<int> FromAWorkerThread(std::atomic<int>* emitted) {
  return Observable<int>([emitted](const Observer<int>& o) {
    // Shared by the thread and the dispose callback, since either may be the last to use it.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // A std::thread cannot be copied; holding it through a shared_ptr keeps the dispose callback
    // copyable.
    auto thread = std::make_shared<std::thread>([o, stop, emitted] {
      for (int i = 0; !stop->load(); ++i) {
        o.OnNext(i);
        ++*emitted;
        std::this_thread::yield();
      }
    });
    return Disposable::Create([stop, thread] {
      stop->store(true);
      // Dispose may be called from inside OnNext, on the emitting thread itself, and a thread
      // cannot join itself. There it is detached and ends at its next look at the flag. In other
      // cases the join means that the thread has finished when Dispose returns.
      if (thread->get_id() != std::this_thread::get_id()) thread->join();
      else thread->detach();
    });
  });
}

TEST(StreamThreads, NoCallbackRunsAfterADisposeOnTheMainThreadReturned) {
  HeadlessEngine h;
  std::atomic<int> emitted{0};
  std::atomic<int> received{0};
  std::atomic<bool> disposed{false};
  std::atomic<bool> late{false};
  auto stream = FromAWorkerThread(&emitted);
  Disposable d = stream.Subscribe([&](const int&) {
    // The flag is set only after Dispose has returned, so seeing it here means that a callback
    // started too late.
    if (disposed.load()) late = true;
    ++received;
  });
  // Waiting for more than 100 values makes sure that Dispose meets a thread in full flow, not one
  // that has yet to start.
  ASSERT_TRUE(WaitFor([&] { return received.load() > 100; }));
  d.Dispose();
  disposed = true;
  const int at_dispose = received.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(late.load());
  EXPECT_EQ(received.load(), at_dispose);
}

TEST(StreamThreads, ObserveOnMainThreadDeliversInOrderAndDropsWhatArrivesAfterDispose) {
  HeadlessEngine h;
  std::atomic<int> emitted{0};
  std::vector<int> values;
  bool all_on_main = true;
  // The vector and the flag need no lock because the callback runs on the main thread, inside the
  // frames this test runs; the flag checks exactly that.
  Disposable d = FromAWorkerThread(&emitted).ObserveOnMainThread().Subscribe([&](const int& v) {
    all_on_main = all_on_main && MainThread::IsCurrent();
    values.push_back(v);
  });
  ASSERT_TRUE(RunFramesUntil(h, [&] { return values.size() > 50; }));
  d.Dispose();
  const size_t at_dispose = values.size();
  h.RunFrames(3);  // posted notifications still in the queue are dropped
  EXPECT_EQ(values.size(), at_dispose);
  EXPECT_TRUE(all_on_main);
  // The source counts up from 0, so each value must equal its index; a lost, repeated or swapped
  // value breaks that.
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], static_cast<int>(i));
}

TEST(StreamThreads, SubscribeOnThreadPoolSubscribesFromAWorker) {
  HeadlessEngine h;
  std::atomic<bool> subscribed_on_worker{false};
  std::atomic<bool> done{false};
  // The subscribe function itself notes the thread it runs on, since that is what
  // SubscribeOnThreadPool changes. ObserveOnMainThread then brings the value back, so it can go
  // into a plain int.
  auto probe = Observable<int>([&](const Observer<int>& o) {
    subscribed_on_worker = WorkerPool::Shared().IsWorkerThread();
    o.OnNext(1);
    o.OnCompleted();
    return Disposable();
  });
  int value = 0;
  probe.SubscribeOnThreadPool().ObserveOnMainThread().Subscribe([&](const int& v) { value = v; }, {},
                                                                [&] { done = true; });
  ASSERT_TRUE(RunFramesUntil(h, [&] { return done.load(); }));
  EXPECT_TRUE(subscribed_on_worker.load());
  EXPECT_EQ(value, 1);
}

struct TransportFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Task<int> FailOnAWorker() {
  // The rest of the coroutine runs on a worker, so the exception starts there and not on the
  // thread that subscribed.
  co_await Task<>::SwitchToThreadPool();
  throw TransportFailure("DownloadAsset/md5");
}

TEST(StreamThreads, ErrorsCrossThreadsUnwrapped) {
  HeadlessEngine h;
  std::exception_ptr error;
  bool on_main = false;
  Observable<>::FromTask([](CancellationToken) { return FailOnAWorker(); })
      .ObserveOnMainThread()
      .Subscribe([](const int&) {},
                 [&](std::exception_ptr e) {
                   on_main = MainThread::IsCurrent();
                   error = e;
                 });
  ASSERT_TRUE(RunFramesUntil(h, [&] { return error != nullptr; }));
  EXPECT_TRUE(on_main);
  // Rethrowing checks the type as well as the text: a wrapper carrying the same message would not
  // match TransportFailure.
  EXPECT_THROW(std::rethrow_exception(error), TransportFailure);
  EXPECT_EQ(WhatOf(error), "DownloadAsset/md5");
}

TEST(StreamThreads, TimersSubscribedFromAWorkerStartWhenTheMainThreadTakesThemOver) {
  HeadlessEngine h;
  std::atomic<int64_t> fired_frame{-1};
  Engine* engine = &h.engine();
  std::atomic<bool> posted{false};
  h.engine().Workers().Post([&] {
    Observable<>::Timer(0.25).Subscribe([&fired_frame, engine](const int64_t&) { fired_frame = engine->Time().frame; });
    posted = true;
  });
  // Waits without running a frame, so the timer is certain to be subscribed while the engine is
  // still at frame 0.
  ASSERT_TRUE(WaitFor([&] { return posted.load(); }));
  h.RunFrames(1);  // the main queue takes the timer over in frame 1
  h.RunFrames(16);
  // The 16 frames of 0.25 s count from the takeover in frame 1, so 17 and not 16.
  EXPECT_EQ(fired_frame.load(), 17);
}

// A flat-map whose inner stream delivers on a thread of its own before its subscription is stored, while the
// outer stream's delivery (which subscribed it) still runs, and whose subscriber ends everything from that inner
// value: a download that finds its file already verified does exactly this. Storing the inner subscription must not
// wait for the inner delivery, which itself waits for the outer delivery to end.
TEST(StreamThreads, AnInnerStreamEndingEverythingWhileItIsBeingSubscribedDoesNotDeadlock) {
  // One thread sends the outer value and subscribes the inner stream; a second one delivers the
  // inner value and disposes everything. The flag inner_delivering holds the first inside the
  // inner subscribe function until the second is in the subscriber's callback, so the critical
  // order is forced and does not depend on luck.
  HeadlessEngine h;
  Observer<int> outer_observer;
  std::atomic<bool> outer_subscribed{false};
  auto outer = Observable<int>([&](const Observer<int>& o) {
    // Kept so that the test can send the outer value later, from a thread it can watch.
    outer_observer = o;
    outer_subscribed = true;
    return Disposable();
  });
  std::atomic<bool> inner_delivering{false};
  std::thread inner_thread;
  auto flat = outer.SelectMany([&](const int&) {
    return Observable<int>([&](const Observer<int>& o) {
      inner_thread = std::thread([o] { o.OnNext(2); });
      // Returning only now means that the inner value is being delivered before SelectMany has
      // received the inner subscription to store.
      WaitFor([&] { return inner_delivering.load(); });
      return Disposable();
    });
  });
  SerialDisposable subscription;
  std::atomic<int> received{0};
  subscription.Set(flat.Subscribe([&](const int&) {
    ++received;
    // Must come before Dispose: the outer thread waits for this flag, and Dispose may in turn wait
    // for the outer delivery.
    inner_delivering = true;
    subscription.Dispose();
  }));
  ASSERT_TRUE(outer_subscribed.load());
  std::atomic<bool> outer_delivered{false};
  std::thread outer_thread([&] {
    outer_observer.OnNext(1);
    outer_delivered = true;
  });
  // The wait has a limit, so a deadlock is reported as a failure and does not hang the test run.
  if (!WaitFor([&] { return outer_delivered.load(); }, 50000)) {
    ADD_FAILURE() << "the outer delivery never ended: deadlock";
    std::abort();  // the blocked threads cannot be joined
  }
  outer_thread.join();
  inner_thread.join();
  EXPECT_EQ(received.load(), 1);
  EXPECT_TRUE(subscription.IsDisposed());
}

}  // namespace
}  // namespace platform::testing
