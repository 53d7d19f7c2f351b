#pragma once
// Work on engine time: timed callbacks (scaled or unscaled seconds), callbacks at every timer phase, every frame
// and every fixed step. The one clock behind task delays and frame waits, stream timers and frame streams.
//
// Where each kind runs in the frame (see engine.h): timed callbacks and timer-phase callbacks at Phase::Timers,
// in the order they were scheduled; every-frame callbacks at Phase::Streams; fixed-step callbacks at
// Phase::FixedStep. Work scheduled while its phase runs first runs at the next one.
//
// Threads: schedule on the main thread only (MainThread::Run hands work over from other threads). Cancel a
// ScheduledWork from any thread: it does not run again once Cancel returned, unless it is running right now on
// the main thread.
//
// Shutdown: when the engine shuts down, scheduled work is dropped; its `abandon` callback (when given) runs once,
// on the main thread, instead of the work.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/scene/engine.h"
#include "platform/task/engine_service.h"

namespace platform {

// Which engine clock a wait, timer or tween follows: the scaled frame time (stopped by a time scale of 0) or the
// real time.
enum class TimeKind { Scaled, Unscaled };

class ScheduledWork {
 public:
  ScheduledWork() = default;
  explicit ScheduledWork(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
  void Cancel() const {
    if (cancelled_) cancelled_->store(true);
  }
  bool IsCancelled() const { return !cancelled_ || cancelled_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

// Hand-over to the main thread of the running engine.
class MainThread {
 public:
  static bool IsCurrent();  // on the running engine's main thread
  // Runs job now when on the main thread, else posts it to the engine's main queue (run at the next drain).
  // Throws std::logic_error when no engine runs.
  static void Run(std::function<void()> job);
  static MainThreadDispatcher& Queue();  // throws std::logic_error when no engine runs
};

class FrameScheduler final : public EngineService<FrameScheduler> {
 public:
  explicit FrameScheduler(Engine& engine);
  ~FrameScheduler();
  FrameScheduler(const FrameScheduler&) = delete;
  FrameScheduler& operator=(const FrameScheduler&) = delete;

  double Now(TimeKind kind) const;

  // Runs callback at the first timer phase at which the clock reads at least `due` seconds; with period > 0 again
  // every period seconds after that (as many times as periods passed, so no time is lost to frame boundaries).
  ScheduledWork At(double due, double period, TimeKind kind, std::function<void()> callback,
                   std::function<void()> abandon = {});
  ScheduledWork After(double seconds, TimeKind kind, std::function<void()> callback,
                      std::function<void()> abandon = {}) {
    return At(Now(kind) + seconds, 0, kind, std::move(callback), std::move(abandon));
  }
  // Runs step at every timer phase until it returns true.
  ScheduledWork EachTimerPhase(std::function<bool()> step, std::function<void()> abandon = {});
  // Runs step at every frame's stream phase, or at every fixed step, until it returns true.
  ScheduledWork EachFrame(std::function<bool()> step, std::function<void()> abandon = {});
  ScheduledWork EachFixedStep(std::function<bool()> step, std::function<void()> abandon = {});

  size_t PendingCount() const { return timers_.size() + frames_.size() + fixed_.size(); }

 private:
  struct Entry {
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::function<bool()> step;
    std::function<void()> abandon;
  };
  ScheduledWork Add(std::deque<Entry>& list, std::function<bool()> step, std::function<void()> abandon);
  void Run(std::deque<Entry>& list);

  Engine& engine_;
  std::deque<Entry> timers_;
  std::deque<Entry> frames_;
  std::deque<Entry> fixed_;
  bool shutting_down_ = false;
};

}  // namespace platform
