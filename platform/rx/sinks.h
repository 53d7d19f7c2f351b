#pragma once
// The streams' internal sinks, shared by Observable and its operators: the guard between a stream and one
// subscriber, the error handler of the operators that combine subscriptions, the loop that subscribes again
// (Retry, RepeatUntil) and the hop to the main thread (ObserveOnMainThread). Not an interface of their own:
// include platform/rx/observable.h. Thread-safe where the stream contract says deliveries may come from
// workers.

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/core/dispatcher.h"
#include "platform/rx/disposable.h"
#include "platform/rx/observer.h"

namespace platform::detail {

// Deliveries under way on the current thread, through any sink.
inline thread_local int deliveries_on_this_thread = 0;

// The guard between a stream and one subscriber: serialises deliveries, drops everything after the end or after
// Dispose, and releases the upstream subscription at either.
//
// A Dispose from outside any delivery waits for a delivery under way on another thread, so that no callback runs
// after it returns. A Dispose from inside a delivery (a callback ending this or another subscription) never waits
// for another thread's delivery: two deliveries that end each other's subscriptions would wait for each other for
// ever. It marks the sink stopped and releases the upstream at once; the delivery under way ends as it would.
template <typename T>
class Sink : public std::enable_shared_from_this<Sink<T>> {
 public:
  explicit Sink(Observer<T> observer) : observer_(std::move(observer)) {}

  Observer<T> Forwarder() {
    auto self = this->shared_from_this();
    return {[self](const T& v) { self->Next(v); }, [self](std::exception_ptr e) { self->Error(std::move(e)); },
            [self] { self->Completed(); }};
  }
  // Takes only the hand-over lock, never the delivery lock: the subscription is stored while a delivery of the
  // same sink may already run on another thread.
  void SetUpstream(Disposable upstream) {
    {
      std::lock_guard lock(upstream_mutex_);
      if (!upstream_closed_) {
        upstream_ = std::move(upstream);
        return;
      }
    }
    upstream.Dispose();
  }
  Disposable Handle() {
    return Disposable::Create([weak = std::weak_ptr<Sink>(this->shared_from_this())] {
      if (auto self = weak.lock()) self->Dispose();
    });
  }
  void Dispose() {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (deliveries_on_this_thread > 0 && !lock.try_lock()) {
      if (stopped_.exchange(true)) return;
      TakeUpstream().Dispose();
      return;
    }
    Stop(nullptr);  // re-enters the lock when it is held here
  }

 private:
  // Counts a delivery of this thread for as long as it lives.
  struct Delivering {
    Delivering() { ++deliveries_on_this_thread; }
    ~Delivering() { --deliveries_on_this_thread; }
    Delivering(const Delivering&) = delete;
    Delivering& operator=(const Delivering&) = delete;
  };

  void Next(const T& value) {
    std::unique_lock lock(mutex_);
    if (stopped_) return;
    ++depth_;
    try {
      Delivering delivering;
      observer_.OnNext(value);
    } catch (...) {
      --depth_;
      lock.unlock();
      UnhandledErrors::Report(std::current_exception());
      Dispose();
      return;
    }
    if (--depth_ == 0 && stopped_) observer_ = {};
  }
  void Error(std::exception_ptr error) {
    Stop([&](const Observer<T>& o) { o.OnError(std::move(error)); });
  }
  void Completed() {
    Stop([](const Observer<T>& o) { o.OnCompleted(); });
  }
  // Ends the subscription; last (when given) is the final notification.
  template <typename Last>
  void Stop(Last&& last) {
    Disposable upstream;
    {
      std::unique_lock lock(mutex_);
      if (stopped_.exchange(true)) return;
      upstream = TakeUpstream();
      Observer<T> observer = depth_ == 0 ? std::move(observer_) : observer_;
      if (depth_ == 0) observer_ = {};
      if constexpr (!std::is_same_v<std::decay_t<Last>, std::nullptr_t>) {
        try {
          Delivering delivering;
          last(observer);
        } catch (...) {
          lock.unlock();
          upstream.Dispose();
          UnhandledErrors::Report(std::current_exception());
          return;
        }
      }
    }
    upstream.Dispose();
  }

  Disposable TakeUpstream() {
    std::lock_guard lock(upstream_mutex_);
    upstream_closed_ = true;
    Disposable upstream = std::move(upstream_);
    upstream_ = Disposable();
    return upstream;
  }

  std::recursive_mutex mutex_;  // held through each delivery: serialises them
  std::atomic<bool> stopped_ = false;
  int depth_ = 0;  // deliveries under way on this thread (a callback may dispose its own subscription)
  Observer<T> observer_;
  std::mutex upstream_mutex_;  // guards only the two below; nothing is called while it is held
  bool upstream_closed_ = false;
  Disposable upstream_;
};

// The error handler of operators that combine subscriptions: passes the failure on, then ends them all.
template <typename T>
std::function<void(std::exception_ptr)> FailAll(Observer<T> down, std::shared_ptr<CompositeDisposable> group) {
  return [down = std::move(down), group = std::move(group)](std::exception_ptr e) {
    down.OnError(std::move(e));
    group->Dispose();
  };
}

// Subscribes to source again and again; trampolined, so streams that end at once do not grow the stack.
template <typename T>
struct ResubscribeLoop : std::enable_shared_from_this<ResubscribeLoop<T>> {
  ResubscribeLoop(Observable<T> s, Observer<T> d) : source(std::move(s)), down(std::move(d)) {}
  Observable<T> source;
  Observer<T> down;
  std::function<void(std::exception_ptr)> on_error;
  std::function<void()> on_completed;
  SerialDisposable serial;
  std::mutex mutex;
  bool subscribing = false;
  bool again = false;

  void SubscribeAgain() {
    {
      std::lock_guard lock(mutex);
      if (subscribing) {
        again = true;
        return;
      }
      subscribing = true;
    }
    for (;;) {
      auto self = this->shared_from_this();
      serial.Set(source.Subscribe(
          down.on_next, [self](std::exception_ptr e) { self->on_error(std::move(e)); },
          [self] { self->on_completed(); }));
      std::lock_guard lock(mutex);
      if (!again) {
        subscribing = false;
        return;
      }
      again = false;
    }
  }
  void Dispose() { serial.Dispose(); }
};

// Hands notifications to the main thread in order: at once when on it and none waits, else through the main
// queue.
template <typename T>
struct MainThreadHop : std::enable_shared_from_this<MainThreadHop<T>> {
  explicit MainThreadHop(Observer<T> d) : down(std::move(d)) {}
  using Notification = std::function<void(const Observer<T>&)>;
  Observer<T> down;
  std::mutex mutex;
  std::deque<Notification> pending;
  bool scheduled = false;

  void Push(Notification n) {
    {
      std::lock_guard lock(mutex);
      if (scheduled || !MainThread::IsCurrent()) {
        pending.push_back(std::move(n));
        if (scheduled) return;
        scheduled = true;
        MainThread::Queue().Post([self = this->shared_from_this()] { self->Drain(); });
        return;
      }
    }
    n(down);
  }
  void Drain() {
    for (;;) {
      Notification n;
      {
        std::lock_guard lock(mutex);
        if (pending.empty()) {
          scheduled = false;
          return;
        }
        n = std::move(pending.front());
        pending.pop_front();
      }
      n(down);
    }
  }
};

}  // namespace platform::detail
