/*
 * Builds cold streams: each one stores a subscribe function, and nothing runs until an observer
 * subscribes. The simple sources call the observer during Subscribe and return an empty
 * Disposable. Routines and tasks are started per subscription, with a cancellation source that the
 * returned Disposable triggers. The combining sources share a State per subscription between the
 * callbacks of their inputs; it also holds the input subscriptions, so that disposing the result
 * disposes them all.
 */
#pragma once
// The sources of Observable<> (Return, Throw, Empty, Defer, FromCoroutine, FromTask, Zip, WhenAll, Merge; the
// engine-time ones are in sources.cpp), apart from the class that declares them with their contracts. Reached
// through platform/rx/observable.h; include that one.

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "platform/routine/routine.h"
#include "platform/rx/observable.h"

namespace platform::detail {

// Runs schedule on the main thread; the returned handle cancels what it scheduled, from any thread.
Disposable ScheduleOnMainThread(std::function<ScheduledWork()> schedule);

template <typename V>
Observable<std::decay_t<V>> ObservableSources::Return(V&& value) {
  using R = std::decay_t<V>;
  // The value is decayed and stored in the stream, so each subscriber gets the same stored value,
  // however long after the call it subscribes.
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
  // The factory runs again for each subscription, so state it creates is not shared between
  // subscribers.
  return S([factory](const Observer<V>& down) { return factory().Subscribe(down); });
}

// Runs body; hands its failure (or, with finish, a Unit and completion at its end) to the observer.
template <typename V>
Routine GuardedRoutine(Routine body, Observer<V> observer, bool finish) {
  // The observer is called after the try block, not in it: an exception thrown by its OnCompleted
  // is therefore not caught here and sent back to it as OnError.
  std::exception_ptr error;
  try {
    co_await std::move(body);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    observer.OnError(error);
  } else if (finish) {
    // Other value types get no value here, just the completion.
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
    // Disposed before the main thread got to the start: the routine is not even created.
    if (run->cancel.IsCancellationRequested()) return;
    Engine* engine = Engine::Current();
    RoutineHandle handle =
        engine->Routines().Start(run.get(), GuardedRoutine<V>(make(down, run->cancel.Token()), down, finish));
    std::lock_guard lock(run->mutex);
    run->handle = handle;
  });
  return Disposable::Create([run] {
    // The token is cancelled first, from the disposing thread, so a start still waiting for the
    // main thread sees it and returns. Stopping a routine that already runs is left to the main
    // thread.
    run->cancel.Cancel();
    MainThread::Run([run] {
      // Copied out under the lock, so that Stop runs with the mutex free.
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
    // The routine takes no observer, so finish is true and GuardedRoutine sends the Unit and the
    // completion when the body ends.
    return StartRoutineStream<Unit>([routine](const Observer<Unit>&, CancellationToken t) { return routine(t); }, down,
                                    true);
  });
}

template <typename V>
Observable<V> ObservableSources::FromCoroutine(std::function<Routine(Observer<V>, CancellationToken)> routine) {
  return Observable<V>([routine](const Observer<V>& down) {
    // Here the routine itself sends values and completion to its observer. With finish false,
    // returning without OnCompleted leaves the stream open; an exception still arrives as OnError.
    return StartRoutineStream<V>([routine](const Observer<V>& o, CancellationToken t) { return routine(o, t); }, down,
                                 false);
  });
}

template <typename F>
auto ObservableSources::FromTask(F creator)
    -> Observable<typename std::invoke_result_t<F, CancellationToken>::ValueType> {
  using V = typename std::invoke_result_t<F, CancellationToken>::ValueType;
  return Observable<V>([creator](const Observer<V>& down) {
    auto cancel = std::make_shared<CancellationSource>();
    // The task is created on the subscribing thread, once per subscription.
    auto task = creator(cancel->Token());
    std::move(task).ContinueWith([down](Task<V> finished) {
      // Held through a shared_ptr, so that the posted closure can be copied without copying the
      // task.
      auto shared = std::make_shared<Task<V>>(std::move(finished));
      // The result is read and the observer called on a worker thread, not on the thread that
      // finished the task.
      WorkerPool::Shared().Post([down, shared] {
        try {
          if constexpr (std::is_void_v<V>) {
            shared->GetResult();
          } else {
            // An exception thrown by the observer's own OnNext is caught below as well and comes
            // back to it as OnError.
            down.OnNext(shared->GetResult());
          }
        } catch (...) {
          down.OnError(std::current_exception());
          return;
        }
        down.OnCompleted();
      });
    });
    // Disposal only requests cancellation through the token; how soon the task ends depends on how
    // it watches that token.
    return Disposable::Create([cancel] { cancel->Cancel(); });
  });
}

template <typename V>
Observable<std::vector<V>> ObservableSources::Zip(std::vector<Observable<V>> sources) {
  using R = std::vector<V>;
  // Pairs the n-th values of all sources. Each source has a queue, and a row is taken when none is
  // empty. With A sending 1, 2 and ending, then B sending 10, 20, the rows are (1, 10) and (2,
  // 20); the second empties the ended A's queue, so the stream completes there without waiting for
  // B to end.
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
    // The aliasing shared_ptr points at the subscriptions but owns the whole State, which
    // therefore lives as long as a copy of fail does.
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
                  // A source that has ended with nothing left queued can fill no further row.
                  finished = finished || (state->ended[k] && state->queues[k].empty());
                }
              }
            }
            // The observer is called with the mutex released, since its code may lead back into a
            // source of this Zip.
            if (row) down.OnNext(*row);
            if (finished) down.OnCompleted();
          },
          fail,
          [state, down, i] {
            bool finished;
            {
              std::lock_guard lock(state->mutex);
              state->ended[i] = true;
              // Values still queued can yet pair with later ones of the other sources; then the
              // value callback completes the stream when it takes the last of them.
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
  // Keeps the last value of each source and sends them as one row when all have completed. The row
  // is in source order, whatever order they finish in. A source that completes without a value
  // fails the whole stream with SequenceEmpty.
  return Observable<R>([sources](const Observer<R>& down) {
    struct State {
      std::mutex mutex;
      // An optional tells "no value yet" from a value, and V needs no default constructor.
      std::vector<std::optional<V>> last;
      size_t remaining;
      CompositeDisposable subscriptions;
    };
    auto state = std::make_shared<State>();
    state->last.resize(sources.size());
    // Set before the first Subscribe: a source may complete inside it, and the count must already
    // include those not subscribed yet.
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
    // Values go straight to the observer as they arrive, with no queue or lock in between.
    for (auto& source : sources)
      state->subscriptions.Add(source.Subscribe(
          down.on_next, FailAll(down, std::shared_ptr<CompositeDisposable>(state, &state->subscriptions)),
          [state, down] {
            // fetch_sub returns the count before the subtraction, so 1 marks the last source. With
            // three sources the calls return 3, 2 and 1, and just the third completes the stream,
            // even when they end on different threads.
            if (state->remaining.fetch_sub(1) == 1) down.OnCompleted();
          }));
    return Disposable::Create([state] { state->subscriptions.Dispose(); });
  });
}

}  // namespace platform::detail
