/*
 * Runs scheduled callbacks from three engine phases, each with its own list. The public scheduling
 * methods wrap their work as a step that returns true when finished, and Add queues it with a
 * shared cancel flag. Run walks a list once per phase, calls the steps and then erases the entries
 * whose flag is set. The destructor empties the lists through the abandon callbacks instead.
 */
#include "platform/task/frame_scheduler.h"

#include <stdexcept>

namespace platform {
namespace {
// Frame times are sums of deltas; a time that is due within a nanosecond is due.
constexpr double kDueEpsilon = 1e-9;

Engine& RunningEngine() {
  Engine* engine = Engine::Current();
  if (!engine) throw std::logic_error("no engine is running");
  return *engine;
}
}  // namespace

bool MainThread::IsCurrent() {
  Engine* engine = Engine::Current();
  return engine && engine->MainQueue().IsMainThread();
}

void MainThread::Run(std::function<void()> job) {
  MainThreadDispatcher& queue = Queue();
  if (queue.IsMainThread()) {
    job();
    return;
  }
  queue.Post(std::move(job));
}

MainThreadDispatcher& MainThread::Queue() { return RunningEngine().MainQueue(); }

FrameScheduler::FrameScheduler(Engine& engine) : engine_(engine) {
  engine.AddHook(Phase::Timers, [this] { Run(timers_); });
  engine.AddHook(Phase::Streams, [this] { Run(frames_); });
  engine.AddHook(Phase::FixedStep, [this] { Run(fixed_); });
}

FrameScheduler::~FrameScheduler() {
  // Abandoned work may schedule more (a task that catches its cancellation); that is abandoned too.
  shutting_down_ = true;
  for (auto* list : {&timers_, &frames_, &fixed_})
    while (!list->empty()) {
      // Taken off the list before abandon runs, so the callback never meets its own entry there.
      Entry entry = std::move(list->front());
      list->pop_front();
      if (entry.abandon && !entry.cancelled->load()) entry.abandon();
    }
}

double FrameScheduler::Now(TimeKind kind) const {
  const FrameTime& time = engine_.Time();
  return kind == TimeKind::Scaled ? time.time : time.real_time;
}

ScheduledWork FrameScheduler::Add(std::deque<Entry>& list, std::function<bool()> step, std::function<void()> abandon) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  // During shutdown nothing is queued: the work is abandoned on the spot and the returned handle
  // already reads as cancelled.
  if (shutting_down_) {
    if (abandon) abandon();
    cancelled->store(true);
    return ScheduledWork(cancelled);
  }
  list.push_back({cancelled, std::move(step), std::move(abandon)});
  return ScheduledWork(std::move(cancelled));
}

ScheduledWork FrameScheduler::At(double due, double period, TimeKind kind, std::function<void()> callback,
                                 std::function<void()> abandon) {
  auto step = [this, due, period, kind, callback = std::move(callback)]() mutable {
    const double now = Now(kind);
    if (now + kDueEpsilon < due) return false;
    if (period <= 0) {
      callback();
      return true;
    }
    // Catches up on missed periods: with due 1.0, period 0.5 and now 2.2, the callback runs for
    // 1.0, 1.5 and 2.0, and due ends at 2.5.
    while (due <= now + kDueEpsilon) {
      due += period;
      callback();
    }
    return false;
  };
  return Add(timers_, std::move(step), std::move(abandon));
}

ScheduledWork FrameScheduler::EachTimerPhase(std::function<bool()> step, std::function<void()> abandon) {
  return Add(timers_, std::move(step), std::move(abandon));
}

ScheduledWork FrameScheduler::EachFrame(std::function<bool()> step, std::function<void()> abandon) {
  return Add(frames_, std::move(step), std::move(abandon));
}

ScheduledWork FrameScheduler::EachFixedStep(std::function<bool()> step, std::function<void()> abandon) {
  return Add(fixed_, std::move(step), std::move(abandon));
}

void FrameScheduler::Run(std::deque<Entry>& list) {
  // Steps may schedule more (appended: references to earlier entries stay valid in a deque) or cancel any.
  const size_t count = list.size();
  bool finished_any = false;
  for (size_t i = 0; i < count; ++i) {
    Entry& entry = list[i];
    if (entry.cancelled->load()) {
      finished_any = true;
      continue;
    }
    bool done = false;
    try {
      done = entry.step();
    } catch (...) {
      done = true;
      // A throwing step is reported and dropped, so the later entries still run in this phase.
      UnhandledErrors::Report(std::current_exception());
    }
    if (done) {
      // The cancel flag also marks finished work, so the caller's ScheduledWork reads as cancelled
      // afterwards.
      list[i].cancelled->store(true);
      finished_any = true;
    }
  }
  // Erasing waits until the loop is over, because removing entries earlier would shift the indices
  // it uses.
  if (finished_any) std::erase_if(list, [](const Entry& e) { return e.cancelled->load(); });
}

}  // namespace platform
