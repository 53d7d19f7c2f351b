/*
 * Runs tweens and sequences against the engine clock. Making one registers its core with the
 * engine's TweenManager, which at each tween phase hands the core its elapsed time through Goto;
 * Goto cuts the move at loop borders and calls Pass for each stretch. A sequence's Pass moves its
 * children through their own Goto, so nested tweens are not stepped by the manager. Handles share
 * the core, and its started, completed and killed flags decide which calls still have an effect.
 * Completion callbacks must run before MarkKilled, which discards them.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/task/engine_service.h"

namespace platform {
namespace detail {
namespace {

// Elapsed times are differences of frame sums; an end that is due within a nanosecond is reached.
constexpr double kEndEpsilon = 1e-9;

// Read once in each core's constructor, so a change leaves tweens already made as they are.
std::atomic<Ease> default_ease{Ease::OutQuad};

// A start time and the time later compared with it must come from the same clock, or their
// difference means nothing.
double ClockOf(TimeKind kind) {
  Engine* engine = Engine::Current();
  if (!engine) throw std::logic_error("no engine is running");
  const FrameTime& time = engine->Time();
  return kind == TimeKind::Scaled ? time.time : time.real_time;
}

// An exception is reported here, so one failing callback does not keep the next from running.
void Guarded(const std::function<void()>& callback) {
  try {
    if (callback) callback();
  } catch (...) {
    UnhandledErrors::Report(std::current_exception());
  }
}

// The running tweens of an engine, stepped at its tween phase.
class TweenManager final : public EngineService<TweenManager> {
 public:
  explicit TweenManager(Engine& engine) {
    engine.AddHook(Phase::Tweens, [this] { Step(); });
  }
  // At shutdown the tweens left are killed: their awaiters see it, and their callbacks let go of them.
  ~TweenManager() {
    // Repeats until both lists are empty, in case a kill callback adds a tween. The lists are
    // emptied before the callbacks run, so such an addition cannot disturb the loop over left.
    while (!active_.empty() || !pending_.empty()) {
      auto left = std::move(active_);
      for (auto& core : pending_) left.push_back(std::move(core));
      active_.clear();
      pending_.clear();
      for (auto& core : left) core->MarkKilled();
    }
  }
  void Add(std::shared_ptr<TweenCore> core) { pending_.push_back(std::move(core)); }

  template <typename Match>
  int Kill(Match match, bool complete) {
    // The matches are collected first because kill callbacks may start or kill tweens. One that is
    // killed by an earlier callback still counts in the result, and its own Kill then returns at
    // once.
    std::vector<std::shared_ptr<TweenCore>> chosen;
    for (auto* list : {&active_, &pending_})
      for (auto& core : *list)
        if (Playing(*core) && match(*core)) chosen.push_back(core);
    for (auto& core : chosen) Tween(core).Kill(complete);
    return static_cast<int>(chosen.size());
  }
  int Count() const {
    int n = 0;
    for (auto* list : {&active_, &pending_})
      for (auto& core : *list) n += Playing(*core) ? 1 : 0;
    return n;
  }

 private:
  // A tween that joined a sequence may still be in the lists from its own registration. It is
  // passed over here and dropped at the end of the step, since its sequence moves it.
  static bool Playing(const TweenCore& core) { return !core.killed_ && !core.nested_; }

  void Step() {
    // What is made during the step waits for the next one.
    auto arrived = std::move(pending_);
    // A moved-from vector has no promised content, so it is cleared before use.
    pending_.clear();
    for (auto& core : arrived) active_.push_back(std::move(core));
    const size_t count = active_.size();
    for (size_t i = 0; i < count; ++i) {
      // This copy keeps the core alive while its callbacks run.
      std::shared_ptr<TweenCore> core = active_[i];
      if (!Playing(*core)) continue;
      // Tested before Goto, so that no setter is called for an owner that is gone.
      if (!core->owner_.Alive()) {
        core->MarkKilled();
        continue;
      }
      try {
        core->Goto(ClockOf(core->time_kind_) - core->start_clock_);
        // Goto snaps to the exact total, so this comparison needs no tolerance. A zero-length
        // tween has a total of 0 and completes on its first step.
        if (core->Finite() && core->time_ >= core->Total()) {
          core->RunCompleteCallbacks();
          core->MarkKilled();
        }
      } catch (...) {
        // A getter or setter that throws ends only its own tween: the kill callbacks run, and the
        // other tweens are still stepped.
        UnhandledErrors::Report(std::current_exception());
        core->MarkKilled();
      }
    }
    // Removal waits until the loop is over, so the indexes stay valid.
    std::erase_if(active_, [](const auto& core) { return !Playing(*core); });
  }

  std::vector<std::shared_ptr<TweenCore>> active_;
  std::vector<std::shared_ptr<TweenCore>> pending_;
};

}  // namespace

void Register(const std::shared_ptr<TweenCore>& core) {
  core->start_clock_ = ClockOf(core->time_kind_);
  TweenManager::OfCurrent().Add(core);
}

// A tween without length counts as finished, which also avoids dividing by zero.
double Progress(double local, double duration) { return duration > 0 ? local / duration : 1.0; }

template <>
Color Interpolate(const Color& a, const Color& b, double t) {
  // The factor is not clamped: an overshooting ease with t = 1.1 takes a channel going from 0 to 1
  // up to 1.1.
  const auto f = static_cast<float>(t);
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

template <>
Quat Interpolate(const Quat& a, const Quat& b_in, double t) {
  Quat b = b_in;
  double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (dot < 0) {  // the short way round
    // q and -q are the same rotation, so flipping one sign picks the shorter arc without changing
    // the target.
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  double wa = 1 - t, wb = t;
  // Nearly equal rotations keep the linear weights, because sin(angle) would be close to zero;
  // this also keeps a dot rounded above 1 out of acos. For a dot of 0 and t = 0.5 both weights are
  // about 0.707.
  if (dot < 0.9995) {
    const double angle = std::acos(dot);
    const double s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  Quat q{static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
         static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w)};
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Linear weights shorten the result slightly, so it is scaled back to unit length; a zero length
  // falls back to the start rotation.
  return length > 0 ? Quat{q.x / length, q.y / length, q.z / length, q.w / length} : a;
}

template <>
Color Offset(const Color& start, const Color& by) {
  return {start.r + by.r, start.g + by.g, start.b + by.b, start.a + by.a};
}

template <>
Quat Offset(const Quat& start, const Quat& by) {
  // Quaternion products depend on order: the offset goes on the right of the start.
  return start * by;
}

TweenCore::TweenCore() : ease_(default_ease.load()) {}

double TweenCore::Total() const { return Finite() ? Duration() * loops_ : std::numeric_limits<double>::infinity(); }

// Uses loop_ rather than dividing the time, because a border belongs to two loops. With d = 2 and
// time 2, loop 0 gives 2, while loop 1 gives 0, or 2 again under yoyo.
double TweenCore::Local(double time) const {
  const double d = Duration();
  double local = std::clamp(time - loop_ * d, 0.0, d);
  if (loop_type_ == LoopType::Yoyo && loop_ % 2 == 1) local = d - local;
  return local;
}

// Moves to a time over all loops, forwards or backwards, and may cross several loops in one call.
// With d = 1, three restarting loops and a move from 0.5 to 2.2, it passes 0.5 to 1, then 0 to 1,
// then 0 to 0.2, calling EnterLoop between them.
void TweenCore::Goto(double target) {
  const bool first = !started_;
  if (first) {
    // Start runs only on the first call, so start values are read when the tween's turn comes, not
    // when it is made. From here on the setters that test started_ have no effect.
    started_ = true;
    Start();
  }
  const double d = Duration();
  if (d <= 0) {  // no length: at its end at once
    if (first) Pass(0, 0);
    return;
  }
  if (target < 0) target = 0;
  // Without the snap, rounding in the clock could leave a due tween unfinished for one more frame.
  if (Finite() && target > Total() - kEndEpsilon) target = Total();
  // An empty pass at the starting time shows the start value and lets a sequence run its items at
  // time 0, even if the target is 0.
  if (first) Pass(Local(time_), Local(time_));
  const bool forward = target >= time_;
  // Comes before any movement, because a sequence's done marks hold for one direction only.
  if (forward != forward_) {
    forward_ = forward;
    Turn();
  }
  while (time_ != target) {
    if (forward) {
      const double loop_end = (loop_ + 1) * d;
      // The next loop is entered only if there is time left to travel. A move that ends exactly on
      // a border therefore shows the end of the loop, not the start of the next.
      if (time_ >= loop_end) {
        if (Finite() && loop_ + 1 >= loops_) break;
        ++loop_;
        EnterLoop(true);
        continue;
      }
      const double next = std::min(target, loop_end);
      Pass(Local(time_), Local(next));
      // Set after Pass, so a callback run inside it still sees the earlier Elapsed.
      time_ = next;
    } else {
      // Backward moves come from a parent sequence that plays back or whose ease reverses; the
      // steps mirror the forward ones and stop at the start of loop 0.
      const double loop_start = loop_ * d;
      if (time_ <= loop_start) {
        if (loop_ == 0) break;
        --loop_;
        EnterLoop(false);
        continue;
      }
      const double next = std::max(target, loop_start);
      Pass(Local(time_), Local(next));
      time_ = next;
    }
  }
}

void TweenCore::RunCompleteCallbacks() {
  // Set before the callbacks, so a Kill(true) made inside one does not complete the tween a second
  // time.
  completed_ = true;
  // Callbacks may remove themselves or others: each runs only while it is still registered.
  std::vector<Tween::CallbackId> ids;
  for (auto& [id, callback] : on_complete_) ids.push_back(id);
  for (Tween::CallbackId id : ids) {
    auto it = std::find_if(on_complete_.begin(), on_complete_.end(), [id](const auto& e) { return e.first == id; });
    if (it == on_complete_.end()) continue;
    // A copy, because the callback may erase its own entry while it runs.
    std::function<void()> callback = it->second;
    Guarded(callback);
  }
}

void TweenCore::MarkKilled() {
  if (killed_) return;
  // Set first, so a Kill from inside a callback returns at once, and an OnKill added there runs
  // immediately instead of being lost.
  killed_ = true;
  auto callbacks = std::move(on_kill_);
  on_kill_.clear();
  for (auto& callback : callbacks) Guarded(callback);
  on_complete_.clear();  // the callbacks may hold handles of this tween
}

// Linear whatever the default ease, so that items run at the times they were given.
SequenceCore::SequenceCore() { ease_ = Ease::Linear; }

// The checks come before any change, so a refused tween stays usable on its own. Times must be
// settled before the start, because Start sorts the items once.
void SequenceCore::Add(double at, std::shared_ptr<TweenCore> tween, std::function<void()> callback) {
  if (started_) throw std::logic_error("a sequence cannot change once it has started");
  double length = 0;
  if (tween) {
    if (tween.get() == this) throw std::logic_error("a sequence cannot hold itself");
    if (tween->nested_ || tween->started_ || tween->killed_)
      throw std::logic_error("only a new tween can join a sequence");
    tween->nested_ = true;
    // An endless child would have no end for later items to follow, so it plays a single loop.
    if (!tween->Finite()) tween->loops_ = 1;
    length = tween->Total();
  }
  items_.push_back({at < 0 ? 0 : at, length, std::move(tween), std::move(callback)});
  last_start_ = items_.back().start;
  // The end only grows. In an empty sequence, appending 2 s and joining 0.5 s starts both at 0 and
  // leaves the end at 2, where the next Append begins.
  end_ = std::max(end_, last_start_ + length);
}

void SequenceCore::Start() {
  // Sorting lets a forward Pass stop at the first item not yet due; a stable sort keeps items with
  // equal starts in the order they were added.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
}

// Moves a child to a time on its own scale, held within its length. Its completion callbacks run
// when it reaches its end, and moving off the end arms them again for the next arrival. The child
// is not killed here, because another loop may play it again.
void SequenceCore::Advance(Item& item, double to_local) {
  TweenCore& child = *item.tween;
  const double local = std::clamp(to_local, 0.0, item.length);
  child.Goto(local);
  if (local < item.length) {
    child.completed_ = false;
  } else if (!child.completed_) {
    child.RunCompleteCallbacks();
  }
}

void SequenceCore::Pass(double from, double to) {
  const double d = Duration();
  // The ease bends the sequence's whole timeline, so an overshooting ease can move the items
  // backwards even while real time advances.
  from = EaseValue(ease_, Progress(from, d)) * d;
  to = EaseValue(ease_, Progress(to, d)) * d;
  // Equal times count as forward, so the empty first pass runs items that start at 0.
  if (to >= from) {
    for (Item& item : items_) {
      if (item.start > to) break;
      if (item.done) continue;
      if (item.callback) {
        // Marked before the call: a callback that completes its own sequence re-enters Pass and
        // must not run again.
        item.done = true;
        Guarded(item.callback);
        continue;
      }
      // With two 1 s items placed one after the other, a pass to 1.3 first finishes the first
      // item, then takes the second to 0.3, so no time is lost between them.
      Advance(item, to - item.start);
      if (to - item.start >= item.length) item.done = true;
    }
    return;
  }
  // Goes from last to first, so that where two items move the same property the earlier one writes
  // last and its value stands. Callbacks are skipped on the way back.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    Item& item = *it;
    if (item.callback || item.done || !item.tween->started_) continue;
    if (item.start + item.length < to) continue;  // still at its end
    Advance(item, to - item.start);
    // Back at its start, the item needs no more moves in this direction.
    if (to <= item.start) item.done = true;
  }
}

// done means finished in the current direction and loop, so it must be cleared whenever either
// changes.
void SequenceCore::Reset() {
  for (Item& item : items_) item.done = false;
}

void SequenceCore::Turn() { Reset(); }

void SequenceCore::EnterLoop(bool forward) {
  // Only restarting loops need children moved: under yoyo they already stand where the next loop
  // begins.
  if (loop_type_ == LoopType::Restart) {
    if (forward) {
      // Back to the start: the earliest items are put back last, so their start values win.
      for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (it->tween && it->tween->started_) Advance(*it, 0);
    } else {
      // A loop entered backwards begins at its end, so the children are put there in start order
      // and the latest item's value stands.
      for (Item& item : items_)
        if (item.tween) Advance(item, item.length);
    }
  }
  Reset();
}

}  // namespace detail

bool TweenOwner::Alive() const {
  if (const auto* object = std::get_if<Handle<GameObject>>(&handle_)) return object->Get() != nullptr;
  if (const auto* component = std::get_if<Handle<Component>>(&handle_)) return component->Get() != nullptr;
  // A tween without an owner is bound to nothing and counts as alive.
  return true;
}

Tween& Tween::SetEase(Ease ease) {
  // Has no started_ test, so the ease can also change in mid-run, and the value may then jump at
  // the next step.
  if (core_) core_->ease_ = ease;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (core_ && !core_->started_) {
    // A negative count is stored as -1 for endless, and 0 becomes 1. The count is fixed once
    // started, because the position is tracked by loop number.
    core_->loops_ = loops < 0 ? -1 : std::max(loops, 1);
    core_->loop_type_ = type;
  }
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (core_ && !core_->started_) core_->relative_ = relative;
  return *this;
}

Tween& Tween::From() {
  if (core_ && !core_->started_) core_->from_ = true;
  return *this;
}

Tween& Tween::SetUpdate(TimeKind kind) {
  if (core_ && !core_->started_) {
    core_->time_kind_ = kind;
    // The start is taken again on the new clock; time that passed before this call is not counted.
    core_->start_clock_ = detail::ClockOf(kind);
  }
  return *this;
}

Tween& Tween::SetOwner(TweenOwner owner) {
  if (core_) core_->owner_ = std::move(owner);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  AddCompleteCallback(std::move(callback));
  return *this;
}

Tween::CallbackId Tween::AddCompleteCallback(std::function<void()> callback) {
  // Returns 0 when nothing was added; a killed tween drops the callback.
  if (!core_ || core_->killed_) return 0;
  const CallbackId id = core_->next_callback_id_++;
  core_->on_complete_.emplace_back(id, std::move(callback));
  return id;
}

bool Tween::RemoveCompleteCallback(CallbackId id) {
  if (!core_) return false;
  auto& list = core_->on_complete_;
  auto it = std::find_if(list.begin(), list.end(), [id](const auto& e) { return e.first == id; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

Tween& Tween::OnKill(std::function<void()> callback) {
  if (!core_) return *this;
  // The kill has already happened, so a late callback runs at once and a waiter cannot miss it.
  if (core_->killed_) {
    detail::Guarded(callback);
    return *this;
  }
  core_->on_kill_.push_back(std::move(callback));
  return *this;
}

void Tween::Kill(bool complete) {
  if (!core_ || core_->killed_) return;
  if (core_->nested_) {
    Log::Warning("Kill on a tween inside a sequence does nothing: kill the sequence");
    return;
  }
  auto core = core_;  // callbacks may drop this handle
  // A tween whose completion callbacks are running is already marked, so they are not run twice.
  if (complete && !core->completed_) {
    // An endless tween jumps to the end of its current loop: with a 2 s loop and loop_ at 3, that
    // is 8 s.
    const double end = core->Finite() ? core->Total() : (core->loop_ + 1) * core->Duration();
    core->Goto(end);
    core->RunCompleteCallbacks();
  }
  core->MarkKilled();
}

bool Tween::IsActive() const { return core_ && !core_->killed_; }
bool Tween::IsComplete() const { return core_ && core_->completed_; }
double Tween::Duration() const { return core_ ? core_->Duration() : 0; }
double Tween::Elapsed() const { return core_ ? core_->time_ : 0; }

Sequence::Sequence(std::shared_ptr<detail::SequenceCore> core) : Tween(std::move(core)) {}

detail::SequenceCore& Sequence::Core() const {
  // Building on an empty handle throws, while the plain tween setters ignore one.
  if (!core_) throw std::logic_error("an empty sequence handle");
  return static_cast<detail::SequenceCore&>(*core_);
}

Sequence& Sequence::Append(const Tween& tween) {
  Core().Add(Core().End(), tween.core_, {});
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  Core().Add(Core().LastStart(), tween.core_, {});
  return *this;
}

Sequence& Sequence::Insert(double at, const Tween& tween) {
  Core().Add(at, tween.core_, {});
  return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
  // Extend does not go through Add, so the check is repeated here.
  if (Core().started_) throw std::logic_error("a sequence cannot change once it has started");
  Core().Extend(seconds < 0 ? 0 : seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  Core().Add(Core().End(), nullptr, std::move(callback));
  return *this;
}

Sequence& Sequence::InsertCallback(double at, std::function<void()> callback) {
  Core().Add(at, nullptr, std::move(callback));
  return *this;
}

Sequence Tweens::Sequence(TweenOwner owner) {
  auto core = std::make_shared<detail::SequenceCore>();
  core->owner_ = std::move(owner);
  detail::Register(core);
  return platform::Sequence(core);
}

int Tweens::Kill(const TweenOwner& owner, bool complete) {
  const void* id = owner.Id();
  // An empty owner has no id and kills nothing; without this test it would match the tweens that
  // have no owner.
  if (!id) return 0;
  return detail::TweenManager::OfCurrent().Kill([id](const detail::TweenCore& c) { return c.owner_.Id() == id; },
                                                complete);
}

int Tweens::KillAll(bool complete) {
  return detail::TweenManager::OfCurrent().Kill([](const detail::TweenCore&) { return true; }, complete);
}

int Tweens::PlayingCount() { return detail::TweenManager::OfCurrent().Count(); }

void Tweens::SetDefaultEase(Ease ease) { detail::default_ease.store(ease); }
Ease Tweens::DefaultEase() { return detail::default_ease.load(); }

Task<TweenEnd> WaitForCompletion(const Tween& tween, CancellationToken token) {
  TaskSource<TweenEnd> source;
  Task<TweenEnd> task = source.GetTask();
  // An ended tween will not call back again, so the result is set straight away.
  if (!tween.IsActive()) {
    source.TrySetResult(tween.IsComplete() ? TweenEnd::Completed : TweenEnd::Killed);
    return task;
  }
  // Shared, because both callbacks are made before the token is registered and must still find
  // that registration later.
  auto registration = std::make_shared<CancellationRegistration>();
  Tween handle = tween;
  // The id is known only after the callback has been added, so the callback reads it through this
  // shared slot.
  auto id = std::make_shared<Tween::CallbackId>();
  *id = handle.AddCompleteCallback([handle, id, source, registration]() mutable {
    handle.RemoveCompleteCallback(*id);
    registration->Release();
    source.TrySetResult(TweenEnd::Completed);
  });
  // Kill callbacks also follow a completion; by then the task already has its Completed result.
  handle.OnKill([source, registration] {
    registration->Release();
    source.TrySetResult(TweenEnd::Killed);
  });
  *registration = token.Register([source] { source.TrySetCancelled(); });
  // Cancelling the token ends only the wait; the tween itself runs on.
  return task;
}

namespace {

template <typename V, typename Get, typename Set>
Tween Property(GameObject& object, Get get, Set set, V to, double duration) {
  // A plain pointer will do, because the tween is bound to this object and ends with it.
  GameObject* o = &object;
  return Tweens::To<V>([o, get] { return get(*o); }, [o, set](V v) { set(*o, v); }, to, duration, object);
}

// One axis of a vector property.
template <typename Get, typename Set>
Tween Axis(GameObject& object, Get get, Set set, float Vec3::*axis, float to, double duration) {
  return Property<float>(
      object, [get, axis](GameObject& o) { return get(o).*axis; },
      [get, set, axis](GameObject& o, float v) {
        // The whole vector is read again on each step and one axis replaced, so DOMoveX and
        // DOMoveY can run on one object together.
        Vec3 value = get(o);
        value.*axis = v;
        set(o, value);
      },
      to, duration);
}

const auto kPosition = [](GameObject& o) { return o.Position(); };
const auto kSetPosition = [](GameObject& o, Vec3 v) { o.SetPosition(v); };
const auto kLocalPosition = [](GameObject& o) { return o.LocalPosition(); };
const auto kSetLocalPosition = [](GameObject& o, Vec3 v) { o.SetLocalPosition(v); };
const auto kLocalEuler = [](GameObject& o) { return o.LocalEulerAngles(); };
const auto kSetLocalEuler = [](GameObject& o, Vec3 v) { o.SetLocalEulerAngles(v); };
const auto kLocalScale = [](GameObject& o) { return o.LocalScale(); };
const auto kSetLocalScale = [](GameObject& o, Vec3 v) { o.SetLocalScale(v); };

}  // namespace

Tween DOMove(GameObject& object, Vec3 to, double duration) {
  return Property<Vec3>(object, kPosition, kSetPosition, to, duration);
}
Tween DOMoveX(GameObject& object, float to, double duration) {
  return Axis(object, kPosition, kSetPosition, &Vec3::x, to, duration);
}
Tween DOMoveY(GameObject& object, float to, double duration) {
  return Axis(object, kPosition, kSetPosition, &Vec3::y, to, duration);
}
Tween DOLocalMove(GameObject& object, Vec3 to, double duration) {
  return Property<Vec3>(object, kLocalPosition, kSetLocalPosition, to, duration);
}
Tween DOLocalMoveX(GameObject& object, float to, double duration) {
  return Axis(object, kLocalPosition, kSetLocalPosition, &Vec3::x, to, duration);
}
Tween DOLocalMoveY(GameObject& object, float to, double duration) {
  return Axis(object, kLocalPosition, kSetLocalPosition, &Vec3::y, to, duration);
}
Tween DORotate(GameObject& object, Vec3 euler_degrees, double duration) {
  // Interpolates the angles as numbers, so a path from 0 to 270 turns through all 270 degrees.
  return Property<Vec3>(
      object, [](GameObject& o) { return o.EulerAngles(); },
      [](GameObject& o, Vec3 v) { o.SetRotation(Quat::Euler(v)); }, euler_degrees, duration);
}
Tween DOLocalRotate(GameObject& object, Vec3 euler_degrees, double duration) {
  return Property<Vec3>(object, kLocalEuler, kSetLocalEuler, euler_degrees, duration);
}
Tween DORotateQuaternion(GameObject& object, Quat to, double duration) {
  // Takes the shorter arc instead, so a target 270 degrees ahead is reached by turning back 90.
  return Property<Quat>(
      object, [](GameObject& o) { return o.Rotation(); }, [](GameObject& o, Quat q) { o.SetRotation(q); }, to,
      duration);
}
Tween DOLocalRotateQuaternion(GameObject& object, Quat to, double duration) {
  return Property<Quat>(
      object, [](GameObject& o) { return o.LocalRotation(); }, [](GameObject& o, Quat q) { o.SetLocalRotation(q); }, to,
      duration);
}
Tween DOLocalRotateZ(GameObject& object, float degrees, double duration) {
  return Axis(object, kLocalEuler, kSetLocalEuler, &Vec3::z, degrees, duration);
}
Tween DOScale(GameObject& object, Vec3 to, double duration) {
  return Property<Vec3>(object, kLocalScale, kSetLocalScale, to, duration);
}
Tween DOScale(GameObject& object, float to, double duration) { return DOScale(object, Vec3{to, to, to}, duration); }

Tween DOFadeColor(const Component& owner, Color& color, float alpha, double duration) {
  // Writes alpha alone, so changes made to the other channels meanwhile are kept.
  return Tweens::To<float>([&color] { return color.a; }, [&color](float a) { color.a = a; }, alpha, duration, owner);
}

Tween DOTweenColor(const Component& owner, Color& color, Color to, double duration) {
  return Tweens::To<Color>([&color] { return color; }, [&color](Color c) { color = c; }, to, duration, owner);
}

}  // namespace platform
