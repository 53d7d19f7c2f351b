/*
 * Turns the engine's frame scheduler into streams that may be subscribed to from another thread.
 * Each time-based source passes a small scheduling function to ScheduleOnMainThread, which runs it
 * on the main thread and ties the resulting work to the returned Disposable through a shared,
 * locked Link. Counters are created inside that function, so every subscription counts from 0 on
 * its own.
 */
#include "platform/rx/sources.h"

namespace platform::detail {

Disposable ScheduleOnMainThread(std::function<ScheduledWork()> schedule) {
  struct Link {
    std::mutex mutex;
    bool disposed = false;
    ScheduledWork work;
  };
  auto link = std::make_shared<Link>();
  MainThread::Run([link, schedule = std::move(schedule)] {
    {
      // Disposed before the main thread got here: schedule is not called at all.
      std::lock_guard lock(link->mutex);
      if (link->disposed) return;
    }
    // Runs without the lock, because std::mutex is not recursive and a disposal during schedule()
    // would need it. Hence the second look at disposed below: a disposal in between found
    // link->work still empty, so the new work has to be cancelled here.
    ScheduledWork work = schedule();
    std::lock_guard lock(link->mutex);
    if (link->disposed) work.Cancel();
    else link->work = work;
  });
  return Disposable::Create([link] {
    std::lock_guard lock(link->mutex);
    link->disposed = true;
    link->work.Cancel();
  });
}

Observable<int64_t> ObservableSources::Timer(double seconds, TimeKind kind) {
  return Observable<int64_t>([seconds, kind](const Observer<int64_t>& down) {
    return ScheduleOnMainThread([seconds, kind, down] {
      return FrameScheduler::OfCurrent().After(seconds, kind, [down] {
        down.OnNext(0);
        down.OnCompleted();
      });
    });
  });
}

Observable<int64_t> ObservableSources::Interval(double period, TimeKind kind) {
  return Observable<int64_t>([period, kind](const Observer<int64_t>& down) {
    return ScheduleOnMainThread([period, kind, down] {
      FrameScheduler& scheduler = FrameScheduler::OfCurrent();
      auto count = std::make_shared<int64_t>(0);
      if (period <= 0)  // no period to count: every timer phase
        return scheduler.EachTimerPhase([down, count] {
          down.OnNext((*count)++);
          return false;
        });
      // The first value comes one full period after subscribing: at time 10 with period 0.5, the
      // value 0 is due at 10.5.
      return scheduler.At(scheduler.Now(kind) + period, period, kind, [down, count] { down.OnNext((*count)++); });
    });
  });
}

namespace {
// The member pointer picks the engine loop to count; the rest is the same for both callers.
Observable<int64_t> Counting(ScheduledWork (FrameScheduler::*each)(std::function<bool()>, std::function<void()>)) {
  return Observable<int64_t>([each](const Observer<int64_t>& down) {
    return ScheduleOnMainThread([each, down] {
      auto count = std::make_shared<int64_t>(0);
      return (FrameScheduler::OfCurrent().*each)(
          [down, count] {
            down.OnNext((*count)++);
            return false;
          },
          {});
    });
  });
}
}  // namespace

Observable<int64_t> ObservableSources::EveryUpdate() { return Counting(&FrameScheduler::EachFrame); }

Observable<int64_t> ObservableSources::EveryFixedUpdate() { return Counting(&FrameScheduler::EachFixedStep); }

Observable<Unit> ObservableSources::WhenAll(std::vector<Observable<Unit>> sources) {
  // Merge supplies the error path, the disposal and the wait for the last source. The sources' own
  // values are dropped, and an empty list gives its Unit at once because Merge completes at once.
  return Observable<Unit>([merged = Merge(std::move(sources))](const Observer<Unit>& down) {
    return merged.Subscribe({}, down.on_error, [down] {
      down.OnNext(Unit{});
      down.OnCompleted();
    });
  });
}

}  // namespace platform::detail
