/*
 * Runs queued jobs on the main thread or on worker threads and carries what they throw to one
 * sink. Both queues pass each job to RunGuarded, which turns an exception into a report. Once a
 * main dispatcher is registered with SetMainDispatcher, a report made on another thread goes
 * through its queue and is logged at a later drain; otherwise it is logged where it was made. The
 * current dispatcher and pool are kept per thread, the shared pool and the error target per
 * process.
 */
#include "platform/core/dispatcher.h"

#include <atomic>

#include "platform/core/log.h"

namespace platform {
namespace {

thread_local Dispatcher* current_dispatcher = nullptr;
thread_local const WorkerPool* current_pool = nullptr;

std::mutex unhandled_mutex;
MainThreadDispatcher* unhandled_main = nullptr;
std::function<void(std::exception_ptr)> unhandled_handler;

std::atomic<WorkerPool*> shared_pool{nullptr};

void RunGuarded(Job& job) {
  try {
    job();
  } catch (...) {
    UnhandledErrors::Report(std::current_exception());
  }
}

void ReportOnThisThread(std::exception_ptr error) {
  Log::Exception(error);
  std::function<void(std::exception_ptr)> handler;
  {
    std::lock_guard lock(unhandled_mutex);
    // Copied so that the handler runs without the lock and may itself call SetHandler or Report.
    handler = unhandled_handler;
  }
  if (handler) handler(error);
}

}  // namespace

Dispatcher* Dispatcher::Current() { return current_dispatcher; }
void Dispatcher::SetCurrent(Dispatcher* dispatcher) { current_dispatcher = dispatcher; }

MainThreadDispatcher::MainThreadDispatcher() : owner_(std::this_thread::get_id()) { SetCurrent(this); }

MainThreadDispatcher::~MainThreadDispatcher() {
  // A dispatcher constructed later on this thread has replaced the binding, and that one must
  // stay.
  if (Current() == this) SetCurrent(nullptr);
  std::lock_guard lock(unhandled_mutex);
  if (unhandled_main == this) unhandled_main = nullptr;
}

void MainThreadDispatcher::Post(Job job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
}

size_t MainThreadDispatcher::Drain() {
  std::deque<Job> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole queue at once keeps Post unblocked while jobs run. With three jobs queued,
    // one of which posts another, this drain returns 3 and Pending is then 1.
    batch.swap(queue_);
  }
  for (auto& job : batch) RunGuarded(job);
  return batch.size();
}

size_t MainThreadDispatcher::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

WorkerPool::WorkerPool(size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker between testing the condition and going to sleep cannot
    // miss the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  WorkerPool* self = this;
  // Clears the shared pointer only if it still names this pool.
  shared_pool.compare_exchange_strong(self, nullptr);
}

void WorkerPool::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool WorkerPool::IsWorkerThread() const { return current_pool == this; }

void WorkerPool::Run() {
  SetCurrent(nullptr);  // workers have no dispatcher of their own: continuations go back to the pool
  current_pool = this;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The wait ends with an empty queue only when stopping, so jobs already queued are run
      // before the thread leaves.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Counted under the same lock as the pop; otherwise WaitIdle could see an empty queue and no
      // running job while this one is in hand.
      ++running_;
    }
    RunGuarded(job);
    job = nullptr;  // what the job holds goes before the pool may count as idle
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

bool WorkerPool::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && running_ == 0; });
}

WorkerPool& WorkerPool::Shared() {
  if (WorkerPool* pool = shared_pool.load()) return *pool;
  static WorkerPool fallback(4);
  return fallback;
}

void WorkerPool::SetShared(WorkerPool* pool) { shared_pool.store(pool); }

WorkerPool& WorkerPool::FileReads() {
  static WorkerPool reads(2);
  return reads;
}

void UnhandledErrors::Report(std::exception_ptr error) {
  MainThreadDispatcher* main = nullptr;
  {
    std::lock_guard lock(unhandled_mutex);
    main = unhandled_main;
  }
  if (main && !main->IsMainThread()) {
    main->Post([error] { ReportOnThisThread(error); });
    return;
  }
  ReportOnThisThread(error);
}

void UnhandledErrors::SetMainDispatcher(MainThreadDispatcher* dispatcher) {
  std::lock_guard lock(unhandled_mutex);
  unhandled_main = dispatcher;
}

void UnhandledErrors::SetHandler(std::function<void(std::exception_ptr)> handler) {
  std::lock_guard lock(unhandled_mutex);
  unhandled_handler = std::move(handler);
}

}  // namespace platform
