#pragma once
// Threads of the engine: the main-thread queue (posted to from any thread, drained by the engine at one phase of
// the frame) and a fixed pool of worker threads. Dispatcher::Current() tells code where it runs: the main
// dispatcher on the main thread, nullptr elsewhere (a worker, or a thread of its own).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

using Job = std::function<void()>;

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  virtual void Post(Job job) = 0;
  // The dispatcher of the calling thread, or nullptr when the thread has none.
  static Dispatcher* Current();

 protected:
  static void SetCurrent(Dispatcher* dispatcher);
};

// The main loop's queue. Construct and drain on the main thread; Post from any thread.
class MainThreadDispatcher final : public Dispatcher {
 public:
  MainThreadDispatcher();  // binds itself to the constructing thread
  ~MainThreadDispatcher() override;
  void Post(Job job) override;
  // Runs the jobs queued before the call (jobs they post run at the next drain). A job's exception is passed to
  // the unhandled-error sink; the rest still run. Returns how many ran.
  size_t Drain();
  size_t Pending() const;
  bool IsMainThread() const { return std::this_thread::get_id() == owner_; }

 private:
  mutable std::mutex mutex_;
  std::deque<Job> queue_;
  std::thread::id owner_;
};

// Fixed worker pool. Jobs run in submission order per free worker; an exception is passed to the unhandled-error
// sink. The destructor finishes queued jobs, then joins.
class WorkerPool final : public Dispatcher {
 public:
  explicit WorkerPool(size_t threads = 4);
  ~WorkerPool() override;
  void Post(Job job) override;
  size_t ThreadCount() const { return threads_.size(); }
  // True on one of this pool's threads.
  bool IsWorkerThread() const;
  // Waits until no job is queued or running, at most `timeout`; whether the pool went idle. Not from a worker.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // The pool of the running engine, or a process-wide pool made on first use when no engine runs.
  static WorkerPool& Shared();
  static void SetShared(WorkerPool* pool);
  // Two threads of their own for blocking reads of local files, made on first use and kept for the process:
  // network transfers, which hold a shared thread for a whole download, never keep a read waiting. Two, so that
  // one read stalled on a hung file leaves the others served.
  static WorkerPool& FileReads();

 private:
  void Run();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Where failures that nobody awaits end up: logged as exceptions, then passed to the handler when one is set
// (the engine sets none by default; tests may count). Safe from any thread: off the main thread the report is
// posted to the main dispatcher when one exists.
class UnhandledErrors {
 public:
  static void Report(std::exception_ptr error);
  static void SetMainDispatcher(MainThreadDispatcher* dispatcher);
  static void SetHandler(std::function<void(std::exception_ptr)> handler);
};

}  // namespace platform
