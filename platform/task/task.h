#pragma once
// Awaitable tasks as C++20 coroutines.
//
//   Task<int> CountVoices(Speaker* speaker) {     // pass state by value or pointer (see the coroutine pitfalls)
//     co_await Task<>::Delay(0.5);                  // engine time, scaled
//     co_await speaker->Say("ni hao");              // another task
//     co_return 3;
//   }
//
// Contract:
// - Eager: a task runs on the calling thread until its first wait that is not ready yet.
// - Home: a task belongs to the dispatcher of the thread that started it: the engine's main queue on the main
//   thread; threads without a dispatcher (workers, threads of their own) make it belong to the worker pool.
//   After each wait it resumes at home: at once when the wait ends on the home thread, otherwise posted there
//   (the main loop runs it at its queue phase; the pool on a free worker). SwitchToMainThread and
//   SwitchToThreadPool move the rest of the task, and its home, to the main thread or to the pool.
// - One awaiter: a task may be awaited (or read with GetResult, or handed to WhenAll) once; a second awaiter is a
//   std::logic_error. A failure is stored and rethrown at the await.
// - Nothing is lost: a task that fails while nobody awaits it (its handle was dropped or Forget was called) is
//   reported to the unhandled-error sink (logged on the main loop); it never terminates the process. A failure
//   with OperationCancelled is not reported.
// - Lifetime: the coroutine frame lives until the task ends, whatever happens to the handle; a task must not
//   outlive the engine whose main loop it resumes on. When the engine shuts down, tasks waiting for engine time or
//   frames resume with OperationCancelled (on the main thread) and must then end.
//
// Waits (static members of Task<>): Delay (engine time, scaled or unscaled), NextFrame, WaitUntil (checked at
// once, then at every timer phase, on the main thread), WaitRoutine (a routine's end), SwitchToMainThread,
// SwitchToThreadPool, WhenAll. Streams (platform/rx) and tweens (platform/tween) add awaiters of their own.
// Every wait that takes a CancellationToken ends with OperationCancelled once the token is cancelled; a task
// is awaited with a token through WithCancellation. The engine-time waits need a running engine (else
// std::logic_error); called from another thread they are handed to the main thread, where their time starts.

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/core/cancellation.h"
#include "platform/task/frame_scheduler.h"

namespace platform {

// The value of a stream or task that carries none.
struct Unit {
  bool operator==(const Unit&) const = default;
};

template <typename T = void>
class Task;
template <typename T = void>
class TaskSource;

namespace detail {

// Resumes handle on home: the dispatcher it belongs to, or the worker pool when home is nullptr. Runs it at once
// when the calling thread is home's.
void ResumeOn(Dispatcher* home, std::coroutine_handle<> handle);
void ReportUnobserved(const std::exception_ptr& error);

class TaskStateBase {
 public:
  bool IsDone() const {
    std::lock_guard lock(mutex_);
    return done_;
  }
  // Sets the one continuation; runs it at once, on this thread, when the task is already done.
  void OnDone(std::function<void()> continuation) {
    {
      std::lock_guard lock(mutex_);
      if (has_continuation_) throw std::logic_error("a task has one awaiter");
      has_continuation_ = true;
      if (!done_) {
        continuation_ = std::move(continuation);
        return;
      }
    }
    continuation();
  }
  // The handle went away: a failure nobody will read is reported.
  void Detach() {
    std::exception_ptr unobserved;
    {
      std::lock_guard lock(mutex_);
      detached_ = true;
      if (done_ && error_ && !observed_ && !has_continuation_) unobserved = error_;
      if (unobserved) observed_ = true;
    }
    if (unobserved) ReportUnobserved(unobserved);
  }
  bool TrySetError(std::exception_ptr error) {
    return TryComplete([&] { error_ = std::move(error); });
  }
  void MarkHandedOut() {
    if (handed_out_.exchange(true)) throw std::logic_error("a task source gives one task");
  }

 protected:
  // store runs under the lock and fills the result; the continuation (or the report) runs after it.
  template <typename Store>
  bool TryComplete(Store&& store) {
    std::function<void()> continuation;
    std::exception_ptr unobserved;
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      store();
      done_ = true;
      continuation = std::move(continuation_);
      if (!has_continuation_ && detached_ && error_) {
        unobserved = error_;
        observed_ = true;
      }
    }
    if (continuation) continuation();
    if (unobserved) ReportUnobserved(unobserved);
    return true;
  }
  void ThrowIfFailedLocked() {
    if (!done_) throw std::logic_error("the task has not finished");
    observed_ = true;
    if (error_) std::rethrow_exception(error_);
  }

  mutable std::mutex mutex_;
  bool done_ = false;
  bool detached_ = false;
  bool observed_ = false;
  bool has_continuation_ = false;
  std::atomic<bool> handed_out_{false};
  std::exception_ptr error_;
  std::function<void()> continuation_;
};

template <typename T>
class TaskState final : public TaskStateBase {
 public:
  bool TrySetValue(T value) {
    return TryComplete([&] { value_.emplace(std::move(value)); });
  }
  T TakeResult() {
    std::lock_guard lock(mutex_);
    ThrowIfFailedLocked();
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
 public:
  bool TrySetValue() {
    return TryComplete([] {});
  }
  void TakeResult() {
    std::lock_guard lock(mutex_);
    ThrowIfFailedLocked();
  }
};

struct TaskPromiseBase {
  Dispatcher* home = Dispatcher::Current();
};

template <typename P>
concept TaskPromiseType = std::is_base_of_v<TaskPromiseBase, P>;

template <typename T>
struct TaskAwaiter {
  std::shared_ptr<TaskState<T>> state;
  bool await_ready() const { return state->IsDone(); }
  template <TaskPromiseType P>
  void await_suspend(std::coroutine_handle<P> handle) {
    Dispatcher* home = handle.promise().home;
    state->OnDone([handle, home] { ResumeOn(home, handle); });  // may resume at once: touch nothing after
  }
  T await_resume() { return state->TakeResult(); }
};

template <typename T>
struct TaskPromiseStorage : TaskPromiseBase {
  std::optional<T> value;
  void return_value(T v) { value.emplace(std::move(v)); }
  void Deliver(TaskState<T>& state) { state.TrySetValue(std::move(*value)); }
};
template <>
struct TaskPromiseStorage<void> : TaskPromiseBase {
  void return_void() {}
  void Deliver(TaskState<void>& state) { state.TrySetValue(); }
};

template <typename T>
struct TaskPromise : TaskPromiseStorage<T> {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
  std::exception_ptr error;

  Task<T> get_return_object();
  std::suspend_never initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<TaskPromise> handle) noexcept {
      // The frame goes first: the awaiter may run at once, and it must not find this frame's locals alive.
      TaskPromise& promise = handle.promise();
      auto state = std::move(promise.state);
      std::exception_ptr error = std::move(promise.error);
      if (error) {
        handle.destroy();
        state->TrySetError(std::move(error));
        return;
      }
      if constexpr (std::is_void_v<T>) {
        handle.destroy();
        state->TrySetValue();
      } else {
        T value = std::move(*promise.value);
        handle.destroy();
        state->TrySetValue(std::move(value));
      }
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }
};

// Task<> waits; only Task<void> carries them.
class TaskWaits {
 public:
  // Ends at the first timer phase at which `seconds` of engine time (scaled by default) have passed since the
  // call (since the main thread took the wait over, when called from another thread).
  static Task<void> Delay(double seconds, TimeKind kind = TimeKind::Scaled, CancellationToken token = {});
  // Ends at the timer phase of the next frame.
  static Task<void> NextFrame(CancellationToken token = {});
  // Ends when condition holds: checked at once (on the main thread), then at every timer phase. A condition that
  // throws fails the wait with its failure.
  static Task<void> WaitUntil(std::function<bool()> condition, CancellationToken token = {});
  // Ends when the routine ends (finished, failed or stopped); at once when it is not running.
  static Task<void> WaitRoutine(const RoutineHandle& routine, CancellationToken token = {});
  // Moves the rest of the awaiting task to the main thread (no wait when already there) or to the pool.
  struct SwitchToMainThreadAwaiter;
  struct SwitchToThreadPoolAwaiter;
  static SwitchToMainThreadAwaiter SwitchToMainThread();
  static SwitchToThreadPoolAwaiter SwitchToThreadPool();
  // Ends when every task has ended; fails with the first failure as soon as it happens (the others run on and
  // their failures are not reported). An empty list ends at once.
  static Task<void> WhenAll(std::vector<Task<void>> tasks);
  template <typename T>
  static Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks);  // values in the order of the tasks
  template <typename... Rest>
  static Task<void> WhenAll(Task<void>&& first, Rest&&... rest);
};
class NoTaskWaits {};

}  // namespace detail

template <typename T>
class Task : public std::conditional_t<std::is_void_v<T>, detail::TaskWaits, detail::NoTaskWaits> {
 public:
  using promise_type = detail::TaskPromise<T>;
  using ValueType = T;

  Task() = default;  // no task: Valid() is false
  Task(Task&& other) noexcept = default;
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Release(); }

  bool Valid() const { return state_ != nullptr; }
  bool IsDone() const { return state_ && state_->IsDone(); }
  // The value of a finished task (its one reading); rethrows its failure. std::logic_error when not finished.
  T GetResult() {
    if (!state_) throw std::logic_error("no task");
    return state_->TakeResult();
  }
  // Lets the task run on by itself; its failure goes to the unhandled-error sink.
  void Forget() && { Release(); }
  // The same task, awaited with a token: ends with OperationCancelled when the token is cancelled first (the
  // task itself runs on; a later failure of it is reported as unobserved).
  Task<T> WithCancellation(CancellationToken token) &&;
  // Calls continuation with the finished task (read it with GetResult) on the thread where it finished, or at
  // once when it already has. Counts as its one awaiter.
  void ContinueWith(std::function<void(Task<T>)> continuation) &&;

  detail::TaskAwaiter<T> operator co_await() && { return {std::move(state_)}; }
  detail::TaskAwaiter<T> operator co_await() & { return {state_}; }

 private:
  template <typename U>
  friend class Task;
  friend struct detail::TaskPromise<T>;
  friend class TaskSource<T>;
  friend class detail::TaskWaits;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
  void Release() {
    if (state_) state_->Detach();
    state_.reset();
  }
  std::shared_ptr<detail::TaskState<T>> state_;
};

// A task completed by hand: the bridge from callbacks to tasks. Copies share one task. Thread-safe; the first
// TrySet* wins and later ones return false.
template <typename T>
class TaskSource {
 public:
  TaskSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
  // The task of this source; once (std::logic_error on a second call).
  Task<T> GetTask() const {
    state_->MarkHandedOut();
    return Task<T>(state_);
  }
  template <typename... V>
  bool TrySetResult(V&&... value) const {
    return state_->TrySetValue(std::forward<V>(value)...);
  }
  bool TrySetException(std::exception_ptr error) const { return state_->TrySetError(std::move(error)); }
  bool TrySetCancelled() const { return TrySetException(std::make_exception_ptr(OperationCancelled())); }
  bool IsDone() const { return state_->IsDone(); }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() {
  return Task<T>(state);
}

// Passes the result of a finished task state on to a source.
template <typename T>
void ForwardResult(TaskState<T>& from, const TaskSource<T>& to) {
  try {
    if constexpr (std::is_void_v<T>) {
      from.TakeResult();
      to.TrySetResult();
    } else {
      to.TrySetResult(from.TakeResult());
    }
  } catch (...) {
    auto error = std::current_exception();
    if (!to.TrySetException(error)) ReportUnobserved(error);
  }
}

struct TaskWaits::SwitchToMainThreadAwaiter {
  bool await_ready() const noexcept { return false; }
  template <TaskPromiseType P>
  bool await_suspend(std::coroutine_handle<P> handle) {
    MainThreadDispatcher& main = MainThread::Queue();
    handle.promise().home = &main;
    if (main.IsMainThread()) return false;
    main.Post([handle] { handle.resume(); });
    return true;
  }
  void await_resume() const noexcept {}
};

struct TaskWaits::SwitchToThreadPoolAwaiter {
  bool await_ready() const noexcept { return false; }
  template <TaskPromiseType P>
  void await_suspend(std::coroutine_handle<P> handle) {
    handle.promise().home = nullptr;
    WorkerPool::Shared().Post([handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

inline TaskWaits::SwitchToMainThreadAwaiter TaskWaits::SwitchToMainThread() { return {}; }
inline TaskWaits::SwitchToThreadPoolAwaiter TaskWaits::SwitchToThreadPool() { return {}; }

template <typename T>
Task<std::vector<T>> TaskWaits::WhenAll(std::vector<Task<T>> tasks) {
  TaskSource<std::vector<T>> source;
  Task<std::vector<T>> all = source.GetTask();
  struct Gather {
    std::vector<std::optional<T>> values;
    std::atomic<size_t> remaining;
  };
  auto gather = std::make_shared<Gather>();
  gather->values.resize(tasks.size());
  gather->remaining = tasks.size();
  if (tasks.empty()) source.TrySetResult(std::vector<T>{});
  for (size_t i = 0; i < tasks.size(); ++i) {
    auto state = tasks[i].state_;
    state->OnDone([state, source, gather, i] {
      try {
        gather->values[i].emplace(state->TakeResult());
      } catch (...) {
        source.TrySetException(std::current_exception());
      }
      if (gather->remaining.fetch_sub(1) != 1) return;
      std::vector<T> values;
      values.reserve(gather->values.size());
      for (auto& v : gather->values) {
        if (!v) return;  // a failure already ended the wait
        values.push_back(std::move(*v));
      }
      source.TrySetResult(std::move(values));
    });
  }
  return all;
}

template <typename... Rest>
Task<void> TaskWaits::WhenAll(Task<void>&& first, Rest&&... rest) {
  std::vector<Task<void>> tasks;
  tasks.reserve(1 + sizeof...(rest));
  tasks.push_back(std::move(first));
  (tasks.push_back(std::move(rest)), ...);
  return WhenAll(std::move(tasks));
}

}  // namespace detail

template <typename T>
Task<T> Task<T>::WithCancellation(CancellationToken token) && {
  TaskSource<T> source;
  Task<T> awaited = source.GetTask();
  auto state = std::move(state_);
  auto registration =
      std::make_shared<CancellationRegistration>(token.Register([source] { source.TrySetCancelled(); }));
  state->OnDone([state, source, registration] {
    registration->Release();
    detail::ForwardResult(*state, source);
  });
  return awaited;
}

template <typename T>
void Task<T>::ContinueWith(std::function<void(Task<T>)> continuation) && {
  auto state = std::move(state_);
  state->OnDone([state, continuation = std::move(continuation)]() mutable { continuation(Task<T>(state)); });
}

}  // namespace platform
