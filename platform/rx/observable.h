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
// - Notifications: any number of values, then at most one of error or completion. A subscriber's callbacks
// never
//   run concurrently with each other. The error is the original failure, never wrapped.
// - Dispose: ends the subscription and releases what it holds upstream (timers, routines, tasks are
// cancelled).
//   Once Dispose has returned no callback of that subscription runs, also when a worker delivers late: a
//   delivery already under way on another thread finishes first (Dispose waits for it). Callbacks may dispose
//   their own subscription. Do not block a callback on the main thread.
// - A subscription whose stream ends releases its upstream by itself; dropping the handle does not dispose
// it.
// - An error that reaches a subscriber without an error callback, or an exception thrown by a subscriber's
//   callback, goes to the unhandled-error sink (logged on the main loop) and ends that subscription.
// - Threads: each source says where it delivers. Engine-time sources (Timer, Interval, EveryUpdate,
//   EveryFixedUpdate, FromCoroutine) run on the main thread and must be subscribed there or are handed over
//   to it (their clock starts when the main thread takes them over). FromTask delivers on a worker thread.
//   ObserveOnMainThread moves delivery to the main thread (at once when already there, in order);
//   SubscribeOnThreadPool subscribes upstream from a worker.
//
// Sources are static members of Observable<> (Unit streams carry no value): Return, Throw, Empty, Defer,
// FromCoroutine, FromTask, Timer, Interval, EveryUpdate, EveryFixedUpdate, Zip, WhenAll, Merge.
//
// This header declares the stream and its operators and sources; their definitions follow in operators.h and
// sources.h (included at its end), the internal sinks they share are in sinks.h and the observer in
// observer.h.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/routine/routine.h"
#include "platform/rx/disposable.h"
#include "platform/rx/observer.h"
#include "platform/rx/sinks.h"
#include "platform/task/task.h"

namespace platform {
namespace detail {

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
  // Calls factory at each subscription and subscribes to the stream it returns; a factory that throws fails
  // the subscription with its failure.
  template <typename F>
  static auto Defer(F factory) -> std::invoke_result_t<F>;
  // Runs the routine on the main thread for each subscription; a Unit and completion when it ends, its
  // failure as the error. Disposing stops it; the token tells it.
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
  // The last value of each stream, once all have completed (SequenceEmpty when one had none); the first
  // error.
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
class Observable
    : public std::conditional_t<std::is_same_v<T, Unit>, detail::ObservableSources, detail::NoObservableSources> {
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
  Disposable Subscribe(std::function<void(const T&)> on_next = {},
                       std::function<void(std::exception_ptr)> on_error = {},
                       std::function<void()> on_completed = {}) const {
    return Subscribe(Observer<T>{std::move(on_next), std::move(on_error), std::move(on_completed)});
  }

  // ---- operators (defined in platform/rx/operators.h)
  template <typename F>
  auto Select(F selector) const -> Observable<std::decay_t<std::invoke_result_t<F, const T&>>>;
  Observable<Unit> AsUnitObservable() const {
    return Select([](const T&) { return Unit{}; });
  }

  Observable Where(std::function<bool(const T&)> predicate) const;

  // Flat-map: each value's stream, merged; ends when this stream and every inner one have ended.
  template <typename F>
  auto SelectMany(F selector) const -> std::invoke_result_t<F, const T&>;
  // The first count values, then completion.
  Observable Take(int count) const;
  // The first value, then completion; SequenceEmpty when the stream ends without one.
  Observable First() const;
  // Side effects before each notification passes on; an effect that throws turns into the stream's error.
  Observable Do(std::function<void(const T&)> on_next, std::function<void(std::exception_ptr)> on_error = {},
                std::function<void()> on_completed = {}) const;
  // On an error, continues with the stream that handler returns for it.
  Observable Catch(std::function<Observable(std::exception_ptr)> handler) const;
  // Only errors of type E are caught; others pass on unchanged.
  template <typename E, typename F>
  Observable Catch(F handler) const;

  // Subscribes again after an error, for at most `attempts` subscriptions in all (negative: without limit);
  // the error of the last attempt is the stream's. Values of failed attempts stay delivered.
  Observable Retry(int attempts = -1) const { return Resubscribing(attempts, 0); }
  // The same, waiting `delay` seconds on a main-thread timer before each new attempt.
  Observable RetryWithDelay(int attempts, double delay) const { return Resubscribing(attempts, delay); }

  // Subscribes again each time the stream completes, until stop() holds when it completes.
  Observable RepeatUntil(std::function<bool()> stop) const;
  // Delivers on the main thread: at once when the notification comes on it and none is waiting, otherwise
  // through the main queue, in order.
  Observable ObserveOnMainThread() const;
  // Subscribes upstream from a worker thread.
  Observable SubscribeOnThreadPool() const;
  // The first value as a task; SequenceEmpty when the stream ends without one; OperationCancelled when the
  // token is cancelled first (the subscription is disposed then).
  Task<T> ToTask(CancellationToken token = {}) const;
  // Awaiting a stream awaits its first value (see ToTask).
  detail::TaskAwaiter<T> operator co_await() const { return ToTask().operator co_await(); }

 private:
  Observable Resubscribing(int attempts, double delay) const;

  std::shared_ptr<const SubscribeFunction> subscribe_;
};

}  // namespace platform

#include "platform/rx/operators.h"
#include "platform/rx/sources.h"
