/*
 * Builds each operator as a new stream whose subscribe function subscribes to a copy of the source
 * and passes the notifications on to down. The copy is needed because the new stream may outlive
 * the object the operator was called on. Counters, flags and handles are created inside the
 * subscribe function, so two subscriptions of one stream never share them. down is the guarded
 * forwarder made by Subscribe: it serialises deliveries, ignores whatever follows the end and
 * releases the upstream then, which is why operators can end down early without unsubscribing
 * themselves. ToTask is the exception, as it subscribes at once.
 */
#pragma once
// The operators of Observable<T>, apart from the class that declares them with their contracts. Reached
// through platform/rx/observable.h; include that one.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/rx/observable.h"

namespace platform {

template <typename T>
template <typename F>
auto Observable<T>::Select(F selector) const -> Observable<std::decay_t<std::invoke_result_t<F, const T&>>> {
  using R = std::decay_t<std::invoke_result_t<F, const T&>>;
  auto source = *this;
  return Observable<R>([source, selector](const Observer<R>& down) {
    return source.Subscribe(
        [down, selector](const T& v) {
          // An optional because R may have no default constructor and the result must outlive the
          // try block, which covers the selector alone.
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

template <typename T>
Observable<T> Observable<T>::Where(std::function<bool(const T&)> predicate) const {
  auto source = *this;
  return Observable([source, predicate](const Observer<T>& down) {
    return source.Subscribe(
        [down, predicate](const T& v) {
          bool pass = false;
          try {
            // An empty predicate throws std::bad_function_call here, so it too reaches the
            // subscriber as the stream's error.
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

template <typename T>
template <typename F>
auto Observable<T>::SelectMany(F selector) const -> std::invoke_result_t<F, const T&> {
  using Inner = std::invoke_result_t<F, const T&>;
  static_assert(detail::IsObservable<Inner>::value, "SelectMany's selector returns an Observable");
  using R = typename Inner::ValueType;
  auto source = *this;
  return Inner([source, selector](const Observer<R>& down) {
    struct State {
      std::mutex mutex;
      // Completion is due when this reaches 0. With one value whose inner stream outlasts the
      // source it goes 1, 2 (value), 1 (source ends), 0 (inner ends). Counting the source keeps a
      // gap between inner streams from completing the result.
      int active = 1;  // the outer stream counts as one
      CompositeDisposable subscriptions;
    };
    auto state = std::make_shared<State>();
    auto finish_one = [state, down] {
      std::unique_lock lock(state->mutex);
      if (--state->active == 0) {
        // Released first so that the subscriber's callback does not run under this mutex.
        lock.unlock();
        down.OnCompleted();
      }
    };
    // The aliasing pointer refers to subscriptions but owns the whole State, so the group stays
    // valid for as long as the handler exists.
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
            // Must precede the inner Subscribe: an inner stream that ends during that call would
            // otherwise take the count from 1 to 0 and complete the result while the source is
            // still running.
            ++state->active;
          }
          state->subscriptions.Add(inner.Subscribe(down.on_next, fail, finish_one));
        },
        fail, finish_one);
    // The source may already have failed inside Subscribe. The group is disposed by then, and Add
    // disposes this late handle at once.
    state->subscriptions.Add(outer);
    return Disposable::Create([state] { state->subscriptions.Dispose(); });
  });
}

template <typename T>
Observable<T> Observable<T>::Take(int count) const {
  auto source = *this;
  return Observable([source, count](const Observer<T>& down) {
    if (count <= 0) {
      down.OnCompleted();
      return Disposable();
    }
    auto left = std::make_shared<std::atomic<int>>(count);
    return source.Subscribe(
        [down, left](const T& v) {
          // fetch_sub returns the count before the decrement. With count 2 the first value sees 2
          // and passes, the second sees 1, passes and completes, and later ones see 0 or less and
          // are dropped, including one emitted from within the last OnNext.
          const int remaining = left->fetch_sub(1);
          if (remaining <= 0) return;
          down.OnNext(v);
          if (remaining == 1) down.OnCompleted();
        },
        down.on_error, down.on_completed);
  });
}

template <typename T>
Observable<T> Observable<T>::First() const {
  auto source = *this;
  return Observable([source](const Observer<T>& down) {
    return source.Take(1).Subscribe(Observer<T>{[down](const T& v) {
                                                  down.OnNext(v);
                                                  // Ends down before Take's own completion can arrive.
                                                  // That completion would report SequenceEmpty, which
                                                  // down then ignores; only a source without a value
                                                  // gets the error through.
                                                  down.OnCompleted();
                                                },
                                                down.on_error,
                                                [down] { down.OnError(std::make_exception_ptr(SequenceEmpty())); }});
  });
}

template <typename T>
Observable<T> Observable<T>::Do(std::function<void(const T&)> on_next, std::function<void(std::exception_ptr)> on_error,
                                std::function<void()> on_completed) const {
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
            // The effect's exception replaces the original error e; a throwing completion effect
            // likewise turns completion into an error.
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

template <typename T>
Observable<T> Observable<T>::Catch(std::function<Observable(std::exception_ptr)> handler) const {
  auto source = *this;
  return Observable([source, handler](const Observer<T>& down) {
    auto serial = std::make_shared<SerialDisposable>();
    serial->Set(source.Subscribe(
        down.on_next,
        [down, handler, serial](std::exception_ptr e) {
          Observable next;
          try {
            next = handler(e);
          } catch (...) {
            down.OnError(std::current_exception());
            return;
          }
          // The replacement reports straight to down, so its own error is not handled again:
          // handler runs at most once per subscription.
          serial->Set(next.Subscribe(down));
        },
        down.on_completed));
    return Disposable::Create([serial] { serial->Dispose(); });
  });
}

template <typename T>
template <typename E, typename F>
Observable<T> Observable<T>::Catch(F handler) const {
  // Rethrowing is how the type of the stored exception is tested; classes derived from E match
  // too. If handler itself throws, the exception leaves this lambda and the untyped Catch delivers
  // it as the stream's error. Any other type falls through to Throw with the same exception_ptr.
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

template <typename T>
Observable<T> Observable<T>::RepeatUntil(std::function<bool()> stop) const {
  auto source = *this;
  return Observable([source, stop](const Observer<T>& down) {
    auto loop = std::make_shared<detail::ResubscribeLoop<T>>(source, down);
    // Weak because loop owns this callback, and a strong pointer would be a cycle. The returned
    // Disposable and the callbacks of the running subscription keep loop alive. stop is asked only
    // on completion, so the source is subscribed at least once.
    loop->on_completed = [loop_weak = std::weak_ptr<detail::ResubscribeLoop<T>>(loop), stop, down] {
      auto l = loop_weak.lock();
      if (!l) return;
      bool done = false;
      try {
        done = stop();
      } catch (...) {
        down.OnError(std::current_exception());
        return;
      }
      if (done) down.OnCompleted();
      else l->SubscribeAgain();
    };
    loop->on_error = down.on_error;
    // Both callbacks must be set by now, since the source may end during this call.
    loop->SubscribeAgain();
    return Disposable::Create([loop] { loop->Dispose(); });
  });
}

template <typename T>
Observable<T> Observable<T>::ObserveOnMainThread() const {
  auto source = *this;
  return Observable([source](const Observer<T>& down) {
    // Values, errors and completion share one queue, so an end cannot overtake values still
    // waiting. Each value is copied into its notification because the reference need not outlive
    // the callback. Notifications still queued after a Dispose are ignored by down.
    auto hop = std::make_shared<detail::MainThreadHop<T>>(down);
    return source.Subscribe([hop](const T& v) { hop->Push([v](const Observer<T>& o) { o.OnNext(v); }); },
                            [hop](std::exception_ptr e) { hop->Push([e](const Observer<T>& o) { o.OnError(e); }); },
                            [hop] { hop->Push([](const Observer<T>& o) { o.OnCompleted(); }); });
  });
}

template <typename T>
Observable<T> Observable<T>::SubscribeOnThreadPool() const {
  auto source = *this;
  return Observable([source](const Observer<T>& down) {
    auto serial = std::make_shared<SerialDisposable>();
    WorkerPool::Shared().Post([source, down, serial] {
      // The check spares a subscription nobody wants any more. If Dispose comes between it and
      // Set, Set disposes the new handle at once.
      if (!serial->IsDisposed()) serial->Set(source.Subscribe(down));
    });
    return Disposable::Create([serial] { serial->Dispose(); });
  });
}

template <typename T>
Task<T> Observable<T>::ToTask(CancellationToken token) const {
  TaskSource<T> source;
  Task<T> task = source.GetTask();
  auto serial = std::make_shared<SerialDisposable>();
  auto registration = std::make_shared<CancellationRegistration>(token.Register([source, serial] {
    serial->Dispose();
    source.TrySetCancelled();
  }));
  // If the cancellation callback has already run, the stream is never subscribed.
  if (source.IsDone()) return task;
  serial->Set(Subscribe(
      [source, serial, registration](const T& v) {
        registration->Release();
        source.TrySetResult(v);
        // When the value arrives during Subscribe, serial is still empty; marking it disposed
        // makes the later Set end the subscription.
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

template <typename T>
Observable<T> Observable<T>::Resubscribing(int attempts, double delay) const {
  auto source = *this;
  return Observable([source, attempts, delay](const Observer<T>& down) {
    auto loop = std::make_shared<detail::ResubscribeLoop<T>>(source, down);
    // Counts subscriptions made, the first included. With attempts 3, errors one and two find 1
    // and 2 and try again; the third finds 3 and goes to down. Values 0 and 1 both give a single
    // subscription.
    auto made = std::make_shared<std::atomic<int>>(1);
    auto timer = std::make_shared<SerialDisposable>();
    loop->on_completed = down.on_completed;
    loop->on_error = [loop_weak = std::weak_ptr<detail::ResubscribeLoop<T>>(loop), attempts, delay, made, timer,
                      down](std::exception_ptr e) {
      auto l = loop_weak.lock();
      if (!l || (attempts >= 0 && made->load() >= attempts)) {
        down.OnError(std::move(e));
        return;
      }
      // Counted before subscribing, because the new attempt may fail during that call and read the
      // count again.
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
    // The wait and the attempt are held separately, so both must be ended. An attempt that a timer
    // is just starting is disposed when loop stores its handle.
    return Disposable::Create([loop, timer] {
      timer->Dispose();
      loop->Dispose();
    });
  });
}

}  // namespace platform
