/*
 * Checks where and when posted jobs run: a WorkerPool runs them on its own threads, while a
 * MainThreadDispatcher keeps them until Drain. An exception from a job goes through
 * UnhandledErrors, which logs it and calls the handler; from a worker, that happens at the main
 * dispatcher's next Drain. The handler and the main dispatcher are set for the whole process, so
 * the test that sets them clears them again.
 */
#include "platform/core/dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include <atomic>
#include <future>
#include <stdexcept>

#include "platform/core/log.h"

namespace platform {
namespace {

TEST(MainThreadDispatcher, RunsJobsPostedFromWorkersAtDrain) {
  MainThreadDispatcher main;
  WorkerPool pool(2);
  EXPECT_EQ(Dispatcher::Current(), &main);
  std::promise<Dispatcher*> seen_on_worker;
  pool.Post([&] {
    seen_on_worker.set_value(Dispatcher::Current());
    main.Post([] {});
  });
  EXPECT_EQ(seen_on_worker.get_future().get(), nullptr);
  while (main.Pending() == 0) std::this_thread::yield();
  EXPECT_EQ(main.Drain(), 1u);
}

TEST(MainThreadDispatcher, JobsPostedDuringDrainWaitForTheNextDrain) {
  MainThreadDispatcher main;
  int runs = 0;
  main.Post([&] {
    ++runs;
    main.Post([&] { ++runs; });
  });
  // Drain runs only what was queued when it began, so a job that posts another can't keep it going
  // for ever.
  EXPECT_EQ(main.Drain(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(main.Drain(), 1u);
  EXPECT_EQ(runs, 2);
}

TEST(UnhandledErrors, AFailingJobIsLoggedAndTheOthersStillRun) {
  auto sink = std::make_shared<CapturingLogSink>();
  ScopedLogSink scope(sink);
  MainThreadDispatcher main;
  UnhandledErrors::SetMainDispatcher(&main);
  int reported = 0;
  UnhandledErrors::SetHandler([&](std::exception_ptr) { ++reported; });
  bool second_ran = false;
  main.Post([] { throw std::runtime_error("job failed"); });
  main.Post([&] { second_ran = true; });
  main.Drain();
  EXPECT_TRUE(second_ran);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(sink->Lines(LogLevel::Error), std::vector<std::string>{"exception: job failed"});

  // From a worker, the report travels to the main loop.
  {
    WorkerPool pool(1);
    pool.Post([] { throw std::runtime_error("worker failed"); });
  }
  // The pool joined its worker at the end of the block, so the report is already queued here, and
  // the count is still 1 because nothing has drained it.
  EXPECT_EQ(reported, 1);
  main.Drain();
  EXPECT_EQ(reported, 2);
  EXPECT_TRUE(sink->Contains("exception: worker failed"));
  UnhandledErrors::SetHandler(nullptr);
  UnhandledErrors::SetMainDispatcher(nullptr);
}

TEST(WorkerPool, FinishesQueuedJobsBeforeJoining) {
  std::atomic<int> done{0};
  {
    WorkerPool pool(3);
    for (int i = 0; i < 100; ++i) pool.Post([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 100);
}

TEST(WorkerPool, WaitIdleReturnsOnceNothingIsQueuedOrRunning) {
  WorkerPool pool(2);
  EXPECT_TRUE(pool.WaitIdle(std::chrono::milliseconds(0)));
  std::mutex gate;
  // While the test holds the gate no job can finish, so the 20 ms wait must run out however fast
  // the machine is.
  std::unique_lock hold(gate);
  std::atomic<int> done{0};
  for (int i = 0; i < 5; ++i)
    pool.Post([&] {
      std::lock_guard pass(gate);
      ++done;
    });
  EXPECT_FALSE(pool.WaitIdle(std::chrono::milliseconds(20))) << "two run, three wait";
  hold.unlock();
  EXPECT_TRUE(pool.WaitIdle(std::chrono::seconds(10)));
  EXPECT_EQ(done.load(), 5);
}

}  // namespace
}  // namespace platform
