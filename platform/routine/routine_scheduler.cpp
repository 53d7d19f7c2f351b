#include "platform/routine/routine_scheduler.h"

#include <algorithm>

#include "platform/core/dispatcher.h"

namespace platform {
namespace detail {

enum class WaitKind { None, NextFrame, Frames, Seconds, RealSeconds, Until, EndOfFrame };

struct RoutineState {
  const RoutineClock* clock = nullptr;
  const void* host = nullptr;
  Routine top;
  std::coroutine_handle<> leaf;
  WaitKind wait = WaitKind::None;
  int64_t wait_frame = 0;    // frame in which the wait began
  int64_t target_frame = 0;  // WaitFrames
  double target_time = 0;    // WaitSeconds / WaitRealSeconds
  std::function<bool()> condition;
  bool resuming = false;
  bool stop_requested = false;
  bool ended = false;
  std::vector<std::function<void()>> on_ended;
};

namespace {
thread_local RoutineState* current_state = nullptr;

void BeginWait(RoutineState* s, std::coroutine_handle<> leaf, WaitKind kind) {
  s->leaf = leaf;
  s->wait = kind;
  s->wait_frame = s->clock->Frame();
}
}  // namespace

RoutineState* CurrentRoutineState() { return current_state; }
void SetCurrentRoutineState(RoutineState* state) { current_state = state; }
void SetLeaf(RoutineState* state, std::coroutine_handle<> leaf) { state->leaf = leaf; }

void SuspendOn(RoutineState* s, std::coroutine_handle<> leaf, const NextFrame&) {
  BeginWait(s, leaf, WaitKind::NextFrame);
}
void SuspendOn(RoutineState* s, std::coroutine_handle<> leaf, const WaitFrames& w) {
  BeginWait(s, leaf, WaitKind::Frames);
  s->target_frame = s->wait_frame + w.count;
}
void SuspendOn(RoutineState* s, std::coroutine_handle<> leaf, const WaitSeconds& w) {
  BeginWait(s, leaf, WaitKind::Seconds);
  s->target_time = s->clock->ScaledTime() + w.seconds;
}
void SuspendOn(RoutineState* s, std::coroutine_handle<> leaf, const WaitRealSeconds& w) {
  BeginWait(s, leaf, WaitKind::RealSeconds);
  s->target_time = s->clock->RealTime() + w.seconds;
}
void SuspendOn(RoutineState* s, std::coroutine_handle<> leaf, WaitUntil&& w) {
  BeginWait(s, leaf, WaitKind::Until);
  s->condition = std::move(w.condition);
}
void SuspendOn(RoutineState* s, std::coroutine_handle<> leaf, const WaitEndOfFrame&) {
  BeginWait(s, leaf, WaitKind::EndOfFrame);
}

}  // namespace detail

using detail::RoutineState;
using detail::WaitKind;

namespace {
// Accumulated frame times carry rounding; a wait that is due within a nanosecond is due.
constexpr double kTimeEpsilon = 1e-9;

bool IsDue(const RoutineState& s, const RoutineClock& clock) {
  const int64_t frame = clock.Frame();
  switch (s.wait) {
    case WaitKind::None: return false;
    case WaitKind::NextFrame: return frame > s.wait_frame;
    case WaitKind::Frames: return frame >= s.target_frame;
    case WaitKind::Seconds: return frame > s.wait_frame && clock.ScaledTime() + kTimeEpsilon >= s.target_time;
    case WaitKind::RealSeconds: return frame > s.wait_frame && clock.RealTime() + kTimeEpsilon >= s.target_time;
    case WaitKind::Until: return frame > s.wait_frame && s.condition && s.condition();
    case WaitKind::EndOfFrame: return false;
  }
  return false;
}
}  // namespace

bool RoutineHandle::IsRunning() const {
  auto s = state_.lock();
  return s && !s->ended && !s->stop_requested;
}

void RoutineHandle::OnEnded(std::function<void()> callback) const {
  auto s = state_.lock();
  if (!s || s->ended) {
    callback();
    return;
  }
  s->on_ended.push_back(std::move(callback));
}

RoutineScheduler::RoutineScheduler(const RoutineClock& clock) : clock_(clock) {}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(const void* host, Routine routine) {
  if (!routine.Valid()) return {};
  auto state = std::make_shared<RoutineState>();
  state->clock = &clock_;
  state->host = host;
  state->top = std::move(routine);
  state->top.handle().promise().state = state.get();
  state->leaf = state->top.handle();
  running_.push_back(state);
  ++per_host_[host];
  Resume(state);
  return RoutineHandle(state);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
  state->wait = WaitKind::None;
  state->condition = nullptr;
  state->resuming = true;
  RoutineState* outer = detail::CurrentRoutineState();
  detail::SetCurrentRoutineState(state.get());
  state->leaf.resume();
  detail::SetCurrentRoutineState(outer);
  state->resuming = false;
  if (state->top.handle().done() || state->stop_requested) Finish(state);
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& state) {
  if (state->ended) return;
  state->ended = true;
  std::exception_ptr error;
  if (state->top.handle().done()) error = state->top.handle().promise().error;
  state->top = Routine();  // destroys the frames
  if (auto it = per_host_.find(state->host); it != per_host_.end() && --it->second == 0) per_host_.erase(it);
  if (error) UnhandledErrors::Report(error);
  auto callbacks = std::move(state->on_ended);
  for (auto& cb : callbacks) cb();
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  auto state = handle.state_.lock();
  if (!state || state->ended) return;
  state->stop_requested = true;
  if (!state->resuming) Finish(state);
}

void RoutineScheduler::StopAll(const void* host) {
  if (!per_host_.contains(host)) return;
  for (auto state : std::vector(running_)) {
    if (state->host != host || state->ended) continue;
    state->stop_requested = true;
    if (!state->resuming) Finish(state);
  }
}

void RoutineScheduler::StopEverything() {
  for (auto state : std::vector(running_)) {
    state->stop_requested = true;
    if (!state->resuming) Finish(state);
  }
  Compact();
}

size_t RoutineScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(running_.begin(), running_.end(), [](const auto& s) { return !s->ended; }));
}

size_t RoutineScheduler::RunningCount(const void* host) const {
  auto it = per_host_.find(host);
  return it == per_host_.end() ? 0 : it->second;
}

void RoutineScheduler::Step() {
  const auto snapshot = running_;  // routines started during the step wait for the next one
  for (const auto& state : snapshot)
    if (!state->ended && !state->resuming && IsDue(*state, clock_)) Resume(state);
  Compact();
}

void RoutineScheduler::StepEndOfFrame() {
  const auto snapshot = running_;
  const int64_t frame = clock_.Frame();
  for (const auto& state : snapshot)
    if (!state->ended && !state->resuming && state->wait == WaitKind::EndOfFrame && state->wait_frame <= frame)
      Resume(state);
  Compact();
}

void RoutineScheduler::Compact() {
  std::erase_if(running_, [](const auto& s) { return s->ended; });
}

}  // namespace platform
