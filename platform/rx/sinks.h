#pragma once
// The streams' internal sinks, shared by Observable and its operators: the guard between a stream and one
// subscriber, the error handler of the operators that combine subscriptions, the loop that subscribes again
// (Retry, RepeatUntil) and the hop to the main thread (ObserveOnMainThread). Not an interface of their own:
// include platform/rx/observable.h. Thread-safe where the stream contract says deliveries may come from
// workers.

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

// The guard between a stream and one subscriber: serialises deliveries, drops everything after the end or
// after Dispose, and releases the upstream subscription at either.
template <typename T>
class Sink : public std::enable_shared_from_this<Sink<T>> {
 public:
  explicit Sink(Observer<T> observer) : observer_(std::move(observer)) {}

  Observer<T> Forwarder() {
    auto self = this->shared_from_this();
    return {[self](const T& v) { self->Next(v); },
            [self](std::exception_ptr e) { self->Error(std::move(e)); }, [self] { self->Completed(); }};
  }
  void SetUpstream(Disposable upstream) {
    {
      std::lock_guard lock(mutex_);
      if (!stopped_) {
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
  void Dispose() { Stop(nullptr); }

 private:
  void Next(const T& value) {
    std::unique_lock lock(mutex_);
    if (stopped_) return;
    ++depth_;
    try {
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
      if (stopped_) return;
      stopped_ = true;
      upstream = std::move(upstream_);
      upstream_ = Disposable();
      Observer<T> observer = depth_ == 0 ? std::move(observer_) : observer_;
      if (depth_ == 0) observer_ = {};
      if constexpr (!std::is_same_v<std::decay_t<Last>, std::nullptr_t>) {
        try {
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

  std::recursive_mutex mutex_;
  bool stopped_ = false;
  int depth_ = 0;  // deliveries under way on this thread (a callback may dispose its own subscription)
  Observer<T> observer_;
  Disposable upstream_;
};

// The error handler of operators that combine subscriptions: passes the failure on, then ends them all.
template <typename T>
std::function<void(std::exception_ptr)> FailAll(Observer<T> down,
                                                std::shared_ptr<CompositeDisposable> group) {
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
