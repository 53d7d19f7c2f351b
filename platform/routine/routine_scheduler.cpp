#include "platform/routine/routine_scheduler.h"

#include <algorithm>

#include "platform/core/dispatcher.h"

namespace platform {
namespace detail {

enum class WaitKind { None, NextFrame, Frames, Seconds, RealSeconds, Until, EndOfFrame };

// What a step reads of every routine comes first, in the cache line it shares with the shared pointer's
// counts.
struct RoutineState {
  WaitKind wait = WaitKind::None;
  bool resuming = false;
  bool stop_requested = false;
  bool ended = false;
  int64_t wait_frame = 0;    // frame in which the wait began
  int64_t target_frame = 0;  // WaitFrames
  double target_time = 0;    // WaitSeconds / WaitRealSeconds
  std::coroutine_handle<> leaf;
  Routine top;
  const RoutineClock* clock = nullptr;
  const void* host = nullptr;
  uint64_t order = 0;     // start order
  size_t host_index = 0;  // place in the scheduler's list of the host's routines
  std::function<bool()> condition;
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
  state->order = started_++;
  state->top = std::move(routine);
  state->top.handle().promise().state = state.get();
  state->leaf = state->top.handle();
  auto& mine = by_host_[host];
  state->host_index = mine.size();
  mine.push_back(state);
  running_.push_back(state);
  Resume(state);
  return RoutineHandle(state);
}

void RoutineScheduler::Resume(const StatePtr& state) {
  state->wait = WaitKind::None;
  if (state->condition) state->condition = nullptr;
  state->resuming = true;
  RoutineState* outer = detail::CurrentRoutineState();
  detail::SetCurrentRoutineState(state.get());
  state->leaf.resume();
  detail::SetCurrentRoutineState(outer);
  state->resuming = false;
  if (state->top.handle().done() || state->stop_requested) Finish(state);
  else if (state->wait == WaitKind::EndOfFrame) end_of_frame_.push_back(state);
}

void RoutineScheduler::Finish(const StatePtr& state) {
  if (state->ended) return;
  state->ended = true;
  ++ended_in_list_;
  std::exception_ptr error;
  if (state->top.handle().done()) error = state->top.handle().promise().error;
  state->top = Routine();  // destroys the frames
  if (auto it = by_host_.find(state->host); it != by_host_.end()) {
    auto& mine = it->second;
    mine.back()->host_index = state->host_index;
    mine[state->host_index] = std::move(mine.back());
    mine.pop_back();
    if (mine.empty()) by_host_.erase(it);
  }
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
  auto it = by_host_.find(host);
  if (it == by_host_.end()) return;
  // Routines that end meanwhile (their end callbacks may start or stop others) leave the host's list; take
  // the ones running now, in start order, and keep them alive while they stop.
  std::vector<StatePtr> stopping = it->second;
  std::sort(stopping.begin(), stopping.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
  for (const auto& state : stopping) {
    if (state->ended) continue;
    state->stop_requested = true;
    if (!state->resuming) Finish(state);
  }
}

void RoutineScheduler::StopEverything() {
  // End callbacks may start more routines: those are left running (and running_ keeps its indices meanwhile).
  ++stepping_;
  const size_t count = running_.size();
  for (size_t i = 0; i < count; ++i) {
    const StatePtr state = running_[i];
    state->stop_requested = true;
    if (!state->resuming) Finish(state);
  }
  --stepping_;
  Compact();
}

size_t RoutineScheduler::RunningCount() const {
  size_t count = 0;
  for (const auto& [host, mine] : by_host_) count += mine.size();
  return count;
}

size_t RoutineScheduler::RunningCount(const void* host) const {
  auto it = by_host_.find(host);
  return it == by_host_.end() ? 0 : it->second.size();
}

void RoutineScheduler::Step() {
  // Routines started during the step are appended past `count`: they wait for the next one.
  ++stepping_;
  const size_t count = running_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineState& s = *running_[i];
    if (!s.ended && !s.resuming && IsDue(s, clock_)) Resume(StatePtr(running_[i]));
  }
  --stepping_;
  Compact();
}

void RoutineScheduler::StepEndOfFrame() {
  if (end_of_frame_.empty()) return;
  // Those that wait for the end of the frame again (or start to) during this step wait for the next one.
  auto waiting = std::move(end_of_frame_);
  end_of_frame_.clear();
  std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
  const int64_t frame = clock_.Frame();
  for (const auto& state : waiting) {
    if (state->ended || state->wait != WaitKind::EndOfFrame) continue;
    if (state->resuming || state->wait_frame > frame) end_of_frame_.push_back(state);
    else Resume(state);
  }
  Compact();
}

void RoutineScheduler::Compact() {
  if (stepping_ > 0 || ended_in_list_ == 0) return;
  std::erase_if(running_, [](const auto& s) { return s->ended; });
  ended_in_list_ = 0;
}

}  // namespace platform
