#pragma once
// Reactive streams: Observable<T>, cold and typed.
//
//   Observable<>::Timer(3.0)                                    // engine time, main thread
//       .SelectMany([](int64_t) { return CheckNewVersion(); })
//       .ObserveOnMainThread()
//       .Subscribe([](const std::string& notice) { ... }, [](std::exception_ptr e) { ... })
//       .AddTo(*this);                                          // disposed with the component
//
// Contract:
// - Cold: nothing runs before Subscribe; every subscription runs the stream anew.
// - Notifications: any number of values, then at most one of error or completion. A subscriber's callbacks never
//   run concurrently with each other. The error is the original failure, never wrapped.
// - Dispose: ends the subscription and releases what it holds upstream (timers, routines, tasks are cancelled).
//   Once Dispose has returned no callback of that subscription runs, also when a worker delivers late: a delivery
//   already under way on another thread finishes first (Dispose waits for it). Callbacks may dispose their own
//   subscription. Do not block a callback on the main thread.
// - A subscription whose stream ends releases its upstream by itself; dropping the handle does not dispose it.
// - An error that reaches a subscriber without an error callback, or an exception thrown by a subscriber's
//   callback, goes to the unhandled-error sink (logged on the main loop) and ends that subscription.
// - Threads: each source says where it delivers. Engine-time sources (Timer, Interval, EveryUpdate,
//   EveryFixedUpdate, FromCoroutine) run on the main thread and must be subscribed there or are handed over to it
//   (their clock starts when the main thread takes them over). FromTask delivers on a worker thread.
//   ObserveOnMainThread moves delivery to the main thread (at once when already there, in order);
//   SubscribeOnThreadPool subscribes upstream from a worker.
//
// Sources are static members of Observable<> (Unit streams carry no value): Return, Throw, Empty, Defer,
// FromCoroutine, FromTask, Timer, Interval, EveryUpdate, EveryFixedUpdate, Zip, WhenAll, Merge.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/routine/routine.h"
#include "platform/rx/disposable.h"
#include "platform/task/task.h"

namespace platform {

// The failure of First, of awaiting a stream and of WhenAll when a stream ends without a value.
class SequenceEmpty : public std::runtime_error {
 public:
  SequenceEmpty() : std::runtime_error("sequence contains no elements") {}
};

template <typename T>
struct Observer {
  std::function<void(const T&)> on_next;
  std::function<void(std::exception_ptr)> on_error;
  std::function<void()> on_completed;

  void OnNext(const T& value) const {
    if (on_next) on_next(value);
  }
  void OnError(std::exception_ptr error) const {
    if (on_error)
      on_error(std::move(error));
    else
      UnhandledErrors::Report(std::move(error));
  }
  void OnCompleted() const {
    if (on_completed) on_completed();
  }
};

template <typename T = Unit>
class Observable;

namespace detail {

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

// Runs schedule on the main thread; the returned handle cancels what it scheduled, from any thread.
Disposable ScheduleOnMainThread(std::function<ScheduledWork()> schedule);

template <typename T>
struct IsObservable : std::false_type {};
template <typename T>
struct IsObservable<Observable<T>> : std::true_type {};

class NoObservableSources {};

// Sources of Observable<> (Unit).
class ObservableSources {
 public:
  template <typename V>
  static Observable<std::decay_t<V>> Return(V&& value);
  template <typename V = Unit>
  static Observable<V> Throw(std::exception_ptr error);
  template <typename V = Unit>
  static Observable<V> Empty();
  // Calls factory at each subscription and subscribes to the stream it returns; a factory that throws fails the
  // subscription with its failure.
  template <typename F>
  static auto Defer(F factory) -> std::invoke_result_t<F>;
  // Runs the routine on the main thread for each subscription; a Unit and completion when it ends, its failure
  // as the error. Disposing stops it; the token tells it.
  static Observable<Unit> FromCoroutine(std::function<Routine(CancellationToken)> routine);
  // The routine drives the observer itself (values, error, completion); its failure becomes the error.
  template <typename V>
  static Observable<V> FromCoroutine(std::function<Routine(Observer<V>, CancellationToken)> routine);
  // Starts the task for each subscription; its value and completion, or its failure (OperationCancelled when
  // cancelled), are delivered on a worker thread. Disposing cancels the token.
  template <typename F>
  static auto FromTask(F creator) -> Observable<typename std::invoke_result_t<F, CancellationToken>::ValueType>;
  // 0 once, at the first timer phase `seconds` after the subscription, then completion. Main thread.
  static Observable<int64_t> Timer(double seconds, TimeKind kind = TimeKind::Scaled);
  // 0, 1, 2, ... every period seconds (every due tick is delivered, also several in one frame). Main thread.
  static Observable<int64_t> Interval(double period, TimeKind kind = TimeKind::Scaled);
  // 0, 1, 2, ... at every frame's stream phase / at every fixed step. Main thread.
  static Observable<int64_t> EveryUpdate();
  static Observable<int64_t> EveryFixedUpdate();
  // The n-th values of all streams together; ends when a stream has ended and has no value left to pair.
  template <typename V>
  static Observable<std::vector<V>> Zip(std::vector<Observable<V>> sources);
  template <typename A, typename B, typename F>
  static auto Zip(Observable<A> a, Observable<B> b, F selector)
      -> Observable<std::invoke_result_t<F, const A&, const B&>>;
  // The last value of each stream, once all have completed (SequenceEmpty when one had none); the first error.
  template <typename V>
  static Observable<std::vector<V>> WhenAll(std::vector<Observable<V>> sources);
  // Unit streams: one Unit when all have completed.
  static Observable<Unit> WhenAll(std::vector<Observable<Unit>> sources);
  // All values of all streams as they come; completes when all have.
  template <typename V>
  static Observable<V> Merge(std::vector<Observable<V>> sources);
};
}  // namespace detail

template <typename T>
class Observable : public std::conditional_t<std::is_same_v<T, Unit>, detail::ObservableSources,
                                             detail::NoObservableSources> {
 public:
  using ValueType = T;
  using SubscribeFunction = std::function<Disposable(const Observer<T>&)>;

  Observable() = default;  // no stream: Subscribe throws std::logic_error
  // subscribe runs for each subscription with the subscriber's (guarded) observer and returns what ends it.
  explicit Observable(SubscribeFunction subscribe)
      : subscribe_(std::make_shared<const SubscribeFunction>(std::move(subscribe))) {}
  static Observable Create(SubscribeFunction subscribe) { return Observable(std::move(subscribe)); }

  bool Valid() const { return subscribe_ != nullptr; }

  Disposable Subscribe(Observer<T> observer) const {
    if (!subscribe_) throw std::logic_error("subscribe to an empty Observable");
    auto sink = std::make_shared<detail::Sink<T>>(std::move(observer));
    Disposable handle = sink->Handle();
    try {
      sink->SetUpstream((*subscribe_)(sink->Forwarder()));
    } catch (...) {
      sink->Forwarder().OnError(std::current_exception());
    }
    return handle;
  }
  Disposable Subscribe(std::function<void(const T&)> on_next = {}, std::function<void(std::exception_ptr)> on_error = {},
                       std::function<void()> on_completed = {}) const {
    return Subscribe(Observer<T>{std::move(on_next), std::move(on_error), std::move(on_completed)});
  }

  // ---- operators
  template <typename F>
  auto Select(F selector) const -> Observable<std::decay_t<std::invoke_result_t<F, const T&>>> {
    using R = std::decay_t<std::invoke_result_t<F, const T&>>;
    auto source = *this;
    return Observable<R>([source, selector](const Observer<R>& down) {
      return source.Subscribe(
          [down, selector](const T& v) {
            std::optional<R> mapped;
            try {
              mapped.emplace(selector(v));
            } catch (...) {
              down.OnError(std::current_exception());
              return;
            }
            down.OnNext(*mapped);
          },
          down.on_error, down.on_completed);
    });
  }
  Observable<Unit> AsUnitObservable() const {
    return Select([](const T&) { return Unit{}; });
  }

  Observable Where(std::function<bool(const T&)> predicate) const {
    auto source = *this;
    return Observable([source, predicate](const Observer<T>& down) {
      return source.Subscribe(
          [down, predicate](const T& v) {
            bool pass = false;
            try {
              pass = predicate(v);
            } catch (...) {
              down.OnError(std::current_exception());
              return;
            }
            if (pass) down.OnNext(v);
          },
          down.on_error, down.on_completed);
    });
  }

  // Flat-map: each value's stream, merged; ends when this stream and every inner one have ended.
  template <typename F>
  auto SelectMany(F selector) const -> std::invoke_result_t<F, const T&> {
    using Inner = std::invoke_result_t<F, const T&>;
    static_assert(detail::IsObservable<Inner>::value, "SelectMany's selector returns an Observable");
    using R = typename Inner::ValueType;
    auto source = *this;
    return Inner([source, selector](const Observer<R>& down) {
      struct State {
        std::mutex mutex;
        int active = 1;  // the outer stream counts as one
        CompositeDisposable subscriptions;
      };
      auto state = std::make_shared<State>();
      auto finish_one = [state, down] {
        std::unique_lock lock(state->mutex);
        if (--state->active == 0) {
          lock.unlock();
          down.OnCompleted();
        }
      };
      auto fail = detail::FailAll(down, std::shared_ptr<CompositeDisposable>(state, &state->subscriptions));
      Disposable outer = source.Subscribe(
          [state, selector, down, finish_one, fail](const T& v) {
            Inner inner;
            try {
              inner = selector(v);
            } catch (...) {
              fail(std::current_exception());
              return;
            }
            {
              std::lock_guard lock(state->mutex);
              ++state->active;
            }
            state->subscriptions.Add(inner.Subscribe(down.on_next, fail, finish_one));
          },
          fail, finish_one);
      state->subscriptions.Add(outer);
      return Disposable::Create([state] { state->subscriptions.Dispose(); });
    });
  }

  // The first count values, then completion.
  Observable Take(int count) const {
    auto source = *this;
    return Observable([source, count](const Observer<T>& down) {
      if (count <= 0) {
        down.OnCompleted();
        return Disposable();
      }
      auto left = std::make_shared<std::atomic<int>>(count);
      return source.Subscribe(
          [down, left](const T& v) {
            const int remaining = left->fetch_sub(1);
            if (remaining <= 0) return;
            down.OnNext(v);
            if (remaining == 1) down.OnCompleted();
          },
          down.on_error, down.on_completed);
    });
  }

  // The first value, then completion; SequenceEmpty when the stream ends without one.
  Observable First() const {
    auto source = *this;
    return Observable([source](const Observer<T>& down) {
      return source.Take(1).Subscribe(Observer<T>{
          [down](const T& v) {
            down.OnNext(v);
            down.OnCompleted();
          },
          down.on_error, [down] { down.OnError(std::make_exception_ptr(SequenceEmpty())); }});
    });
  }

  // Side effects before each notification passes on; an effect that throws turns into the stream's error.
  Observable Do(std::function<void(const T&)> on_next, std::function<void(std::exception_ptr)> on_error = {},
                std::function<void()> on_completed = {}) const {
    auto source = *this;
    return Observable([source, on_next, on_error, on_completed](const Observer<T>& down) {
      return source.Subscribe(
          [down, on_next](const T& v) {
            try {
              if (on_next) on_next(v);
            } catch (...) {
              down.OnError(std::current_exception());
              return;
            }
            down.OnNext(v);
          },
          [down, on_error](std::exception_ptr e) {
            try {
              if (on_error) on_error(e);
            } catch (...) {
              down.OnError(std::current_exception());
              return;
            }
            down.OnError(e);
          },
          [down, on_completed] {
            try {
              if (on_completed) on_completed();
            } catch (...) {
              down.OnError(std::current_exception());
              return;
            }
            down.OnCompleted();
          });
    });
  }

  // On an error, continues with the stream that handler returns for it.
  Observable Catch(std::function<Observable(std::exception_ptr)> handler) const {
    auto source = *this;
    return Observable([source, handler](const Observer<T>& down) {
      auto serial = std::make_shared<SerialDisposable>();
      serial->Set(source.Subscribe(down.on_next,
                                   [down, handler, serial](std::exception_ptr e) {
                                     Observable next;
                                     try {
                                       next = handler(e);
                                     } catch (...) {
                                       down.OnError(std::current_exception());
                                       return;
                                     }
                                     serial->Set(next.Subscribe(down));
                                   },
                                   down.on_completed));
      return Disposable::Create([serial] { serial->Dispose(); });
    });
  }
  // Only errors of type E are caught; others pass on unchanged.
  template <typename E, typename F>
  Observable Catch(F handler) const {
    return Catch([handler](std::exception_ptr e) -> Observable {
      try {
        std::rethrow_exception(e);
      } catch (const E& typed) {
        return handler(typed);
      } catch (...) {
      }
      return Observable<>::template Throw<T>(e);
    });
  }

  // Subscribes again after an error, for at most `attempts` subscriptions in all (negative: without limit); the
  // error of the last attempt is the stream's. Values of failed attempts stay delivered.
  Observable Retry(int attempts = -1) const { return Resubscribing(attempts, 0); }
  // The same, waiting `delay` seconds on a main-thread timer before each new attempt.
  Observable RetryWithDelay(int attempts, double delay) const { return Resubscribing(attempts, delay); }

  // Subscribes again each time the stream completes, until stop() holds when it completes.
  Observable RepeatUntil(std::function<bool()> stop) const {
    auto source = *this;
    return Observable([source, stop](const Observer<T>& down) {
      auto loop = std::make_shared<Loop>(source, down);
      loop->on_completed = [loop_weak = std::weak_ptr<Loop>(loop), stop, down] {
        auto l = loop_weak.lock();
        if (!l) return;
        bool done = false;
        try {
          done = stop();
        } catch (...) {
          down.OnError(std::current_exception());
          return;
        }
        if (done)
          down.OnCompleted();
        else
          l->SubscribeAgain();
      };
      loop->on_error = down.on_error;
      loop->SubscribeAgain();
      return Disposable::Create([loop] { loop->Dispose(); });
    });
  }

  // Delivers on the main thread: at once when the notification comes on it and none is waiting, otherwise
  // through the main queue, in order.
  Observable ObserveOnMainThread() const {
    auto source = *this;
    return Observable([source](const Observer<T>& down) {
      auto hop = std::make_shared<MainHop>(down);
      return source.Subscribe([hop](const T& v) { hop->Push([v](const Observer<T>& o) { o.OnNext(v); }); },
                              [hop](std::exception_ptr e) { hop->Push([e](const Observer<T>& o) { o.OnError(e); }); },
                              [hop] { hop->Push([](const Observer<T>& o) { o.OnCompleted(); }); });
    });
  }

  // Subscribes upstream from a worker thread.
  Observable SubscribeOnThreadPool() const {
    auto source = *this;
    return Observable([source](const Observer<T>& down) {
      auto serial = std::make_shared<SerialDisposable>();
      WorkerPool::Shared().Post([source, down, serial] {
        if (!serial->IsDisposed()) serial->Set(source.Subscribe(down));
      });
      return Disposable::Create([serial] { serial->Dispose(); });
    });
  }

  // The first value as a task; SequenceEmpty when the stream ends without one; OperationCancelled when the token
  // is cancelled first (the subscription is disposed then).
  Task<T> ToTask(CancellationToken token = {}) const {
    TaskSource<T> source;
    Task<T> task = source.GetTask();
    auto serial = std::make_shared<SerialDisposable>();
    auto registration = std::make_shared<CancellationRegistration>(token.Register([source, serial] {
      serial->Dispose();
      source.TrySetCancelled();
    }));
    if (source.IsDone()) return task;
    serial->Set(Subscribe(
        [source, serial, registration](const T& v) {
          registration->Release();
          source.TrySetResult(v);
          serial->Dispose();
        },
        [source, registration](std::exception_ptr e) {
          registration->Release();
          source.TrySetException(std::move(e));
        },
        [source, registration] {
          registration->Release();
          source.TrySetException(std::make_exception_ptr(SequenceEmpty()));
        }));
    return task;
  }
  // Awaiting a stream awaits its first value (see ToTask).
  detail::TaskAwaiter<T> operator co_await() const { return ToTask().operator co_await(); }

 private:
  // Subscribes to source again and again; trampolined, so streams that end at once do not grow the stack.
  struct Loop : std::enable_shared_from_this<Loop> {
    Loop(Observable s, Observer<T> d) : source(std::move(s)), down(std::move(d)) {}
    Observable source;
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
        serial.Set(source.Subscribe(down.on_next, [self](std::exception_ptr e) { self->on_error(std::move(e)); },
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

  Observable Resubscribing(int attempts, double delay) const {
    auto source = *this;
    return Observable([source, attempts, delay](const Observer<T>& down) {
      auto loop = std::make_shared<Loop>(source, down);
      auto made = std::make_shared<std::atomic<int>>(1);
      auto timer = std::make_shared<SerialDisposable>();
      loop->on_completed = down.on_completed;
      loop->on_error = [loop_weak = std::weak_ptr<Loop>(loop), attempts, delay, made, timer,
                        down](std::exception_ptr e) {
        auto l = loop_weak.lock();
        if (!l || (attempts >= 0 && made->load() >= attempts)) {
          down.OnError(std::move(e));
          return;
        }
        made->fetch_add(1);
        if (delay <= 0) {
          l->SubscribeAgain();
          return;
        }
        timer->Set(Observable<>::Timer(delay).Subscribe(
            [loop_weak](const int64_t&) {
              if (auto again = loop_weak.lock()) again->SubscribeAgain();
            },
            [down](std::exception_ptr timer_error) { down.OnError(std::move(timer_error)); }));
      };
      loop->SubscribeAgain();
      return Disposable::Create([loop, timer] {
        timer->Dispose();
        loop->Dispose();
      });
    });
  }

  struct MainHop : std::enable_shared_from_this<MainHop> {
    explicit MainHop(Observer<T> d) : down(std::move(d)) {}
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

  std::shared_ptr<const SubscribeFunction> subscribe_;
};

// ---- sources

namespace detail {

template <typename V>
Observable<std::decay_t<V>> ObservableSources::Return(V&& value) {
  using R = std::decay_t<V>;
  return Observable<R>([value = R(std::forward<V>(value))](const Observer<R>& down) {
    down.OnNext(value);
    down.OnCompleted();
    return Disposable();
  });
}

template <typename V>
Observable<V> ObservableSources::Throw(std::exception_ptr error) {
  return Observable<V>([error](const Observer<V>& down) {
    down.OnError(error);
    return Disposable();
  });
}

template <typename V>
Observable<V> ObservableSources::Empty() {
  return Observable<V>([](const Observer<V>& down) {
    down.OnCompleted();
    return Disposable();
  });
}

template <typename F>
auto ObservableSources::Defer(F factory) -> std::invoke_result_t<F> {
  using S = std::invoke_result_t<F>;
  static_assert(IsObservable<S>::value, "Defer's factory returns an Observable");
  using V = typename S::ValueType;
  return S([factory](const Observer<V>& down) { return factory().Subscribe(down); });
}

// Runs body; hands its failure (or, with finish, a Unit and completion at its end) to the observer.
template <typename V>
Routine GuardedRoutine(Routine body, Observer<V> observer, bool finish) {
  std::exception_ptr error;
  try {
    co_await std::move(body);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    observer.OnError(error);
  } else if (finish) {
    if constexpr (std::is_same_v<V, Unit>) observer.OnNext(Unit{});
    observer.OnCompleted();
  }
}

// Starts the routine on the main thread with a host of its own; the handle stops it.
template <typename V>
Disposable StartRoutineStream(std::function<Routine(const Observer<V>&, CancellationToken)> make,
                              const Observer<V>& down, bool finish) {
  struct Run {
    CancellationSource cancel;
    std::mutex mutex;
    bool disposed = false;
    RoutineHandle handle;
  };
  auto run = std::make_shared<Run>();
  MainThread::Run([run, make, down, finish] {
    if (run->cancel.IsCancellationRequested()) return;
    Engine* engine = Engine::Current();
    RoutineHandle handle =
        engine->Routines().Start(run.get(), GuardedRoutine<V>(make(down, run->cancel.Token()), down, finish));
    std::lock_guard lock(run->mutex);
    run->handle = handle;
  });
  return Disposable::Create([run] {
    run->cancel.Cancel();
    MainThread::Run([run] {
      RoutineHandle handle;
      {
        std::lock_guard lock(run->mutex);
        handle = run->handle;
      }
      if (Engine* engine = Engine::Current()) engine->Routines().Stop(handle);
    });
  });
}

inline Observable<Unit> ObservableSources::FromCoroutine(std::function<Routine(CancellationToken)> routine) {
  return Observable<Unit>([routine](const Observer<Unit>& down) {
    return StartRoutineStream<Unit>([routine](const Observer<Unit>&, CancellationToken t) { return routine(t); },
                                    down, true);
  });
}

template <typename V>
Observable<V> ObservableSources::FromCoroutine(std::function<Routine(Observer<V>, CancellationToken)> routine) {
  return Observable<V>([routine](const Observer<V>& down) {
    return StartRoutineStream<V>([routine](const Observer<V>& o, CancellationToken t) { return routine(o, t); },
                                 down, false);
  });
}

template <typename F>
auto ObservableSources::FromTask(F creator)
    -> Observable<typename std::invoke_result_t<F, CancellationToken>::ValueType> {
  using V = typename std::invoke_result_t<F, CancellationToken>::ValueType;
  return Observable<V>([creator](const Observer<V>& down) {
    auto cancel = std::make_shared<CancellationSource>();
    auto task = creator(cancel->Token());
    std::move(task).ContinueWith([down](Task<V> finished) {
      auto shared = std::make_shared<Task<V>>(std::move(finished));
      WorkerPool::Shared().Post([down, shared] {
        try {
          if constexpr (std::is_void_v<V>) {
            shared->GetResult();
          } else {
            down.OnNext(shared->GetResult());
          }
        } catch (...) {
          down.OnError(std::current_exception());
          return;
        }
        down.OnCompleted();
      });
    });
    return Disposable::Create([cancel] { cancel->Cancel(); });
  });
}

template <typename V>
Observable<std::vector<V>> ObservableSources::Zip(std::vector<Observable<V>> sources) {
  using R = std::vector<V>;
  return Observable<R>([sources](const Observer<R>& down) {
    struct State {
      std::mutex mutex;
      std::vector<std::deque<V>> queues;
      std::vector<bool> ended;
      CompositeDisposable subscriptions;
    };
    auto state = std::make_shared<State>();
    state->queues.resize(sources.size());
    state->ended.resize(sources.size(), false);
    if (sources.empty()) {
      down.OnCompleted();
      return Disposable();
    }
    auto fail = FailAll(down, std::shared_ptr<CompositeDisposable>(state, &state->subscriptions));
    for (size_t i = 0; i < sources.size(); ++i) {
      state->subscriptions.Add(sources[i].Subscribe(
          [state, down, i](const V& v) {
            std::optional<R> row;
            bool finished = false;
            {
              std::lock_guard lock(state->mutex);
              state->queues[i].push_back(v);
              bool full = true;
              for (auto& q : state->queues) full = full && !q.empty();
              if (full) {
                row.emplace();
                for (size_t k = 0; k < state->queues.size(); ++k) {
                  row->push_back(std::move(state->queues[k].front()));
                  state->queues[k].pop_front();
                  finished = finished || (state->ended[k] && state->queues[k].empty());
                }
              }
            }
            if (row) down.OnNext(*row);
            if (finished) down.OnCompleted();
          },
          fail,
          [state, down, i] {
            bool finished;
            {
              std::lock_guard lock(state->mutex);
              state->ended[i] = true;
              finished = state->queues[i].empty();
            }
            if (finished) down.OnCompleted();
          }));
    }
    return Disposable::Create([state] { state->subscriptions.Dispose(); });
  });
}

template <typename A, typename B, typename F>
auto ObservableSources::Zip(Observable<A> a, Observable<B> b, F selector)
    -> Observable<std::invoke_result_t<F, const A&, const B&>> {
  using Either = std::variant<A, B>;
  std::vector<Observable<Either>> both{a.Select([](const A& v) { return Either(std::in_place_index<0>, v); }),
                                       b.Select([](const B& v) { return Either(std::in_place_index<1>, v); })};
  return Zip(std::move(both)).Select([selector](const std::vector<Either>& row) {
    return selector(std::get<0>(row[0]), std::get<1>(row[1]));
  });
}

template <typename V>
Observable<std::vector<V>> ObservableSources::WhenAll(std::vector<Observable<V>> sources) {
  using R = std::vector<V>;
  return Observable<R>([sources](const Observer<R>& down) {
    struct State {
      std::mutex mutex;
      std::vector<std::optional<V>> last;
      size_t remaining;
      CompositeDisposable subscriptions;
    };
    auto state = std::make_shared<State>();
    state->last.resize(sources.size());
    state->remaining = sources.size();
    if (sources.empty()) {
      down.OnNext(R{});
      down.OnCompleted();
      return Disposable();
    }
    auto fail = FailAll(down, std::shared_ptr<CompositeDisposable>(state, &state->subscriptions));
    for (size_t i = 0; i < sources.size(); ++i) {
      state->subscriptions.Add(sources[i].Subscribe(
          [state, i](const V& v) {
            std::lock_guard lock(state->mutex);
            state->last[i] = v;
          },
          fail,
          [state, down, fail, i] {
            std::optional<R> values;
            bool empty_source = false;
            {
              std::lock_guard lock(state->mutex);
              if (!state->last[i]) {
                empty_source = true;
              } else if (--state->remaining == 0) {
                values.emplace();
                for (auto& v : state->last) values->push_back(std::move(*v));
              }
            }
            if (empty_source) {
              fail(std::make_exception_ptr(SequenceEmpty()));
              return;
            }
            if (values) {
              down.OnNext(*values);
              down.OnCompleted();
            }
          }));
    }
    return Disposable::Create([state] { state->subscriptions.Dispose(); });
  });
}

template <typename V>
Observable<V> ObservableSources::Merge(std::vector<Observable<V>> sources) {
  return Observable<V>([sources](const Observer<V>& down) {
    struct State {
      std::atomic<size_t> remaining;
      CompositeDisposable subscriptions;
    };
    auto state = std::make_shared<State>();
    state->remaining = sources.size();
    if (sources.empty()) {
      down.OnCompleted();
      return Disposable();
    }
    for (auto& source : sources)
      state->subscriptions.Add(source.Subscribe(
          down.on_next,
          FailAll(down, std::shared_ptr<CompositeDisposable>(state, &state->subscriptions)),
          [state, down] {
            if (state->remaining.fetch_sub(1) == 1) down.OnCompleted();
          }));
    return Disposable::Create([state] { state->subscriptions.Dispose(); });
  });
}

}  // namespace detail
}  // namespace platform
