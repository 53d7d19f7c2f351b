/*
 * Builds the engine waits on one pattern: a shared WaitLink joins a task source to scheduled work
 * and a token registration. StartWait creates the link, moves to the main thread and lets the
 * given function schedule the work, whose step later completes the source. Completion,
 * cancellation and engine shutdown may compete, and the first to reach the source decides the
 * result. ResumeOn then brings the awaiting coroutine back to its home.
 */
#include "platform/task/task.h"

namespace platform {
namespace detail {
namespace {

// One wait: its task, its place in the frame scheduler and its token registration.
struct WaitLink {
  TaskSource<> source;
  ScheduledWork work;
  CancellationRegistration registration;

  void Finish() {
    // Comes before the source is completed, since completing it can resume the awaiting coroutine
    // at once, inside that call.
    registration.Release();
    source.TrySetResult();
  }
  void Fail(std::exception_ptr error) {
    registration.Release();
    source.TrySetException(std::move(error));
  }
};

using Scheduling = std::function<ScheduledWork(const std::shared_ptr<WaitLink>&)>;

// Hands the wait to the main thread, where schedule places it; the token ends it from any thread.
Task<> StartWait(const CancellationToken& token, Scheduling schedule) {
  auto link = std::make_shared<WaitLink>();
  Task<> task = link->source.GetTask();
  if (token.IsCancellationRequested()) {
    link->source.TrySetCancelled();
    return task;
  }
  MainThread::Run([link, token, schedule = std::move(schedule)] {
    try {
      link->work = schedule(link);
    } catch (...) {
      link->Fail(std::current_exception());
      return;
    }
    // Scheduling may already have ended the wait, as when WaitUntil finds its condition true; the
    // token then has nothing to cancel.
    if (link->source.IsDone()) return;
    // The weak pointer keeps a long-lived token from holding the link alive through its callback.
    link->registration = token.Register([weak = std::weak_ptr<WaitLink>(link)] {
      if (auto l = weak.lock()) {
        l->work.Cancel();
        l->source.TrySetCancelled();
      }
    });
  });
  return task;
}

std::function<void()> AbandonOf(const std::shared_ptr<WaitLink>& link) {
  return [link] { link->Fail(std::make_exception_ptr(OperationCancelled())); };
}

}  // namespace

void ResumeOn(Dispatcher* home, std::coroutine_handle<> handle) {
  if (home) {
    if (Dispatcher::Current() == home) handle.resume();
    else home->Post([handle] { handle.resume(); });
    return;
  }
  WorkerPool& pool = WorkerPool::Shared();
  if (pool.IsWorkerThread()) handle.resume();
  else pool.Post([handle] { handle.resume(); });
}

void ReportUnobserved(const std::exception_ptr& error) {
  if (!IsCancellation(error)) UnhandledErrors::Report(error);
}

Task<void> TaskWaits::Delay(double seconds, TimeKind kind, CancellationToken token) {
  return StartWait(token, [seconds, kind](const std::shared_ptr<WaitLink>& link) {
    return FrameScheduler::OfCurrent().After(
        seconds, kind, [link] { link->Finish(); }, AbandonOf(link));
  });
}

Task<void> TaskWaits::NextFrame(CancellationToken token) {
  return StartWait(token, [](const std::shared_ptr<WaitLink>& link) {
    Engine& engine = *Engine::Current();
    const int64_t frame = engine.Time().frame;
    return FrameScheduler::Of(engine).EachTimerPhase(
        [link, frame, &engine] {
          // A wait begun in frame 7 before its timer phase still sees 7 there and stays; it ends
          // when the phase reads 8.
          if (engine.Time().frame <= frame) return false;
          link->Finish();
          return true;
        },
        AbandonOf(link));
  });
}

Task<void> TaskWaits::WaitUntil(std::function<bool()> condition, CancellationToken token) {
  return StartWait(token, [condition = std::move(condition)](const std::shared_ptr<WaitLink>& link) {
    // A throw from this first check is caught in StartWait, one from a later check by the step
    // below.
    if (condition()) {
      link->Finish();
      return ScheduledWork();
    }
    return FrameScheduler::OfCurrent().EachTimerPhase(
        [link, condition] {
          try {
            if (!condition()) return false;
            link->Finish();
          } catch (...) {
            link->Fail(std::current_exception());
          }
          return true;
        },
        AbandonOf(link));
  });
}

Task<void> TaskWaits::WaitRoutine(const RoutineHandle& routine, CancellationToken token) {
  return StartWait(token, [routine](const std::shared_ptr<WaitLink>& link) {
    routine.OnEnded([link] { link->Finish(); });
    // There is no scheduled work to cancel: a cancelled token ends the wait but leaves the routine
    // running.
    return ScheduledWork();
  });
}

Task<void> TaskWaits::WhenAll(std::vector<Task<void>> tasks) {
  TaskSource<> source;
  Task<> all = source.GetTask();
  if (tasks.empty()) {
    source.TrySetResult();
    return all;
  }
  auto remaining = std::make_shared<std::atomic<size_t>>(tasks.size());
  for (auto& task : tasks) {
    auto state = task.state_;
    state->OnDone([state, source, remaining] {
      try {
        state->TakeResult();
      } catch (...) {
        source.TrySetException(std::current_exception());
      }
      // With three tasks fetch_sub returns 3, 2 and 1, so the last to end completes the source.
      // After a failure this has no effect, because the source keeps its first result.
      if (remaining->fetch_sub(1) == 1) source.TrySetResult();
    });
  }
  return all;
}

}  // namespace detail
}  // namespace platform
