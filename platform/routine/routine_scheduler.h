#pragma once
// Runs routines for their hosts. Main thread only.
// Start runs the first step at once; Step (the engine's routine phase) resumes routines whose wait is over;
// StepEndOfFrame resumes those waiting for the end of the frame. Both resume in start order. Stopping
// destroys the coroutine (its locals are destroyed); a routine may stop itself or its host's routines from
// inside a step: it ends when it next suspends. Costs: Start, Stop and a step per due routine are constant;
// StopAll(host) is linear in that host's routines; Step is linear in the running routines, StepEndOfFrame in
// those waiting for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/routine/routine.h"

namespace platform {

// What the scheduler reads of engine time.
class RoutineClock {
 public:
  virtual ~RoutineClock() = default;
  virtual int64_t Frame() const = 0;
  virtual double ScaledTime() const = 0;  // seconds
  virtual double RealTime() const = 0;    // seconds
};

// A weak handle to a started routine: reads as not running once it ended or was stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;
  // Called once when the routine ends (finished, failed or stopped); at once if it already has.
  void OnEnded(std::function<void()> callback) const;
  bool operator==(const RoutineHandle& other) const { return state_.lock() == other.state_.lock(); }

 private:
  friend class RoutineScheduler;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
  std::weak_ptr<detail::RoutineState> state_;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const RoutineClock& clock);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(const void* host, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAll(const void* host);
  void StopEverything();
  size_t RunningCount() const;
  size_t RunningCount(const void* host) const;

  void Step();
  void StepEndOfFrame();

 private:
  using StatePtr = std::shared_ptr<detail::RoutineState>;
  void Resume(const StatePtr& state);
  void Finish(const StatePtr& state);
  void Compact();

  const RoutineClock& clock_;
  uint64_t started_ = 0;           // routines ever started: their start order
  int stepping_ = 0;               // inside Step or StepEndOfFrame: running_ keeps its indices until they return
  std::vector<StatePtr> running_;  // in start order; ended ones until the next compaction
  size_t ended_in_list_ = 0;       // ended ones in running_
  // Each host's running routines, in no order (a routine knows its place here).
  std::unordered_map<const void*, std::vector<StatePtr>> by_host_;
  std::vector<StatePtr> end_of_frame_;  // routines that suspended on WaitEndOfFrame since the last such step
};

}  // namespace platform
