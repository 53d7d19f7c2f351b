#pragma once
// Tweens: properties moved over engine time, and sequences of them. Main thread only.
//
//   DOLocalMove(*card, {600, 660, 0}, 0.4f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   Sequence s = Tweens::Sequence(*this);              // owned by a component: dies with it
//   s.Append(DOScale(*button, 1.2f, 0.3f)).Append(DOScale(*button, 1.0f, 0.1f)).AppendInterval(1.0f);
//   s.AppendCallback([] { ... });
//   TweenEnd end = co_await WaitForCompletion(s);      // in a task
//
// Time: a tween starts at the engine time when it is made (scaled time by default, real time after
// SetUpdate(TimeKind::Unscaled)) and is stepped at Phase::Tweens, where it shows its value at the time elapsed
// since then. A time scale of 0 freezes scaled tweens. Elapsed time is measured, not summed per frame, so nothing
// is lost at frame boundaries: sequences pass from one step to the next exactly. A tween made while the tween
// phase runs is first stepped in the next frame.
//
// Values: from the current value (read when the tween starts, or when its place in a sequence is reached) to the
// end value; From() swaps the two; SetRelative() makes the end value an offset from the start. Floats, Vec2, Vec3
// and Color interpolate per component; Quat rotations slerp; Euler angles (DORotate, DOLocalRotate) interpolate
// as numbers, so pass the angles to travel to (0 to -90 turns back by 90 degrees).
//
// Owners: a tween may be bound to a scene object or a component (the transform shortcuts bind to their object).
// It dies with its owner (killed without completing) and is never applied to a destroyed owner, also inside a
// sequence; Tweens::Kill(owner) kills the owner's tweens.
//
// End: a tween completes when its last loop ends (infinite loops never do): its completion callbacks run in the
// order they were added, then it is killed and its kill callbacks run. Kill(true) first jumps to the end and
// completes; Kill(false) stops it where it is. WaitForCompletion tells which of the two happened.
//
// Sequences: Append places a tween after everything so far, Join at the start of the last added item, Insert at a
// given time; AppendInterval and AppendCallback add a pause and a callback. A tween or sequence added to a
// sequence belongs to it (it is stepped by it; Kill on it does nothing; its infinite loops count as one); add
// items before the sequence's first step. Sequence loops restart or play back and forth (yoyo); callbacks run when
// passed forwards.
//
// Widget shortcuts: the UI and animation layers add them (platform/ui/ui_tweens.h, platform/anim/anim_tweens.h) as
// free functions on Tweens::To, bound to the widget:
//
//   Tween DOFillAmount(Image& image, float to, double duration) {
//     return Tweens::To<float>([&image] { return image.fill_amount; },
//                              [&image](float f) { image.SetFillAmount(f); }, to, duration, image);
//   }
//
// The getter and setter may hold the widget by reference: they are not called once the owner is destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

#include "platform/core/math.h"
#include "platform/scene/game_object.h"
#include "platform/task/task.h"
#include "platform/tween/ease.h"

namespace platform {

enum class LoopType { Restart, Yoyo };
enum class TweenEnd { Completed, Killed };

// What a tween belongs to: nothing, a scene object or a component.
class TweenOwner {
 public:
  TweenOwner() = default;
  TweenOwner(const GameObject& object) : handle_(object.SelfHandle()), id_(&object) {}  // NOLINT: implicit
  TweenOwner(const Component& component) : handle_(component.SelfHandle()), id_(&component) {}  // NOLINT
  bool Alive() const;
  const void* Id() const { return id_; }

 private:
  std::variant<std::monostate, Handle<GameObject>, Handle<Component>> handle_;
  const void* id_ = nullptr;
};

namespace detail {
class TweenCore;
class SequenceCore;
}  // namespace detail

// A handle to a tween or sequence; copies refer to the same one. An empty handle does nothing.
class Tween {
 public:
  using CallbackId = uint64_t;

  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  Tween& SetEase(Ease ease);
  // loops < 0: without end.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetRelative(bool relative = true);
  // Goes from the given end value to the current one instead.
  Tween& From();
  Tween& SetUpdate(TimeKind kind);
  Tween& SetOwner(TweenOwner owner);
  // Appends a completion callback (runs after those added before it).
  Tween& OnComplete(std::function<void()> callback);
  CallbackId AddCompleteCallback(std::function<void()> callback);
  bool RemoveCompleteCallback(CallbackId id);
  // Appends a callback that runs when the tween is killed (also after completing).
  Tween& OnKill(std::function<void()> callback);

  void Kill(bool complete = false);
  bool IsActive() const;    // not killed yet
  bool IsComplete() const;  // reached its end
  double Duration() const;  // of one loop, seconds
  double Elapsed() const;   // seconds since it started, over all loops
  bool operator==(const Tween& other) const { return core_ == other.core_; }

 protected:
  friend class Sequence;
  std::shared_ptr<detail::TweenCore> core_;
};

class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::SequenceCore> core);

  Sequence& Append(const Tween& tween);
  Sequence& Join(const Tween& tween);
  Sequence& Insert(double at, const Tween& tween);
  Sequence& AppendInterval(double seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(double at, std::function<void()> callback);

 private:
  detail::SequenceCore& Core() const;
};

class Tweens {
 public:
  template <typename V>
  using Getter = std::function<V()>;
  template <typename V>
  using Setter = std::function<void(V)>;

  // Any property of the value kinds float, Vec2, Vec3, Color and Quat, through a getter and a setter.
  template <typename V>
  static Tween To(Getter<V> getter, Setter<V> setter, V end, double duration, TweenOwner owner = {});
  static platform::Sequence Sequence(TweenOwner owner = {});

  // Kills the running tweens and sequences of an owner, or all of them; returns how many.
  static int Kill(const TweenOwner& owner, bool complete = false);
  static int KillAll(bool complete = false);
  // Running tweens and sequences (not counting those inside sequences).
  static int PlayingCount();
  // The ease of tweens made from now on (sequences are linear unless told). Starts as OutQuad.
  static void SetDefaultEase(Ease ease);
  static Ease DefaultEase();
};

// A task that ends when the tween completes or is killed (at once when it already has), telling which.
Task<TweenEnd> WaitForCompletion(const Tween& tween, CancellationToken token = {});

// Transform shortcuts, bound to the object.
Tween DOMove(GameObject& object, Vec3 to, double duration);
Tween DOMoveX(GameObject& object, float to, double duration);
Tween DOMoveY(GameObject& object, float to, double duration);
Tween DOLocalMove(GameObject& object, Vec3 to, double duration);
Tween DOLocalMoveX(GameObject& object, float to, double duration);
Tween DOLocalMoveY(GameObject& object, float to, double duration);
Tween DORotate(GameObject& object, Vec3 euler_degrees, double duration);       // world rotation
Tween DOLocalRotate(GameObject& object, Vec3 euler_degrees, double duration);  // local rotation
Tween DORotateQuaternion(GameObject& object, Quat to, double duration);
Tween DOLocalRotateQuaternion(GameObject& object, Quat to, double duration);
Tween DOLocalRotateZ(GameObject& object, float degrees, double duration);
Tween DOScale(GameObject& object, Vec3 to, double duration);  // local scale
Tween DOScale(GameObject& object, float to, double duration);

// For the widget shortcuts: a colour kept in a member of its component (which owns the tween), its alpha or the
// whole colour. `color` must live as long as `owner`.
Tween DOFadeColor(const Component& owner, Color& color, float alpha, double duration);
Tween DOTweenColor(const Component& owner, Color& color, Color to, double duration);

namespace detail {

class TweenCore : public std::enable_shared_from_this<TweenCore> {
 public:
  TweenCore();
  virtual ~TweenCore() = default;

  virtual double Duration() const = 0;
  double Total() const;  // over all loops; infinity without end
  bool Finite() const { return loops_ >= 0; }

  // Moves to `time` (seconds since the start, over all loops), passing every loop boundary on the way.
  void Goto(double time);
  void RunCompleteCallbacks();  // marks it complete
  void MarkKilled();            // runs the kill callbacks once

  // configuration (before the first step)
  Ease ease_;
  int loops_ = 1;
  LoopType loop_type_ = LoopType::Restart;
  TimeKind time_kind_ = TimeKind::Scaled;
  double start_clock_ = 0;  // the engine clock when it was made
  TweenOwner owner_;
  bool relative_ = false;  // value tweens only
  bool from_ = false;

  // state
  bool started_ = false;
  bool completed_ = false;
  bool killed_ = false;
  bool nested_ = false;
  double time_ = 0;
  int loop_ = 0;

  std::vector<std::pair<Tween::CallbackId, std::function<void()>>> on_complete_;
  std::vector<std::function<void()>> on_kill_;
  Tween::CallbackId next_callback_id_ = 1;

 protected:
  virtual void Start() = 0;
  // Within the current loop, from one local time to another (both in [0, Duration()]).
  virtual void Pass(double from, double to) = 0;
  // Entering a loop from the previous one (forward) or the next one (backward).
  virtual void EnterLoop(bool /*forward*/) {}
  virtual void Turn() {}  // the direction of travel changed

 private:
  double Local(double time) const;
  bool forward_ = true;
};

double Progress(double local, double duration);

template <typename V>
V Interpolate(const V& a, const V& b, double t) {
  return a + (b - a) * static_cast<float>(t);
}
template <>
Color Interpolate(const Color& a, const Color& b, double t);
template <>
Quat Interpolate(const Quat& a, const Quat& b, double t);

template <typename V>
V Offset(const V& start, const V& by) {
  return start + by;
}
template <>
Color Offset(const Color& start, const Color& by);
template <>
Quat Offset(const Quat& start, const Quat& by);

template <typename V>
class PropertyTween final : public TweenCore {
 public:
  PropertyTween(Tweens::Getter<V> getter, Tweens::Setter<V> setter, V end, double duration)
      : getter_(std::move(getter)), setter_(std::move(setter)), end_(end), duration_(duration < 0 ? 0 : duration) {}
  double Duration() const override { return duration_; }

 private:
  void Start() override {
    if (!owner_.Alive()) return;
    const V current = getter_();
    const V given = relative_ ? Offset(current, end_) : end_;
    start_ = from_ ? given : current;
    end_ = from_ ? current : given;
  }
  void Pass(double, double to) override {
    if (!owner_.Alive()) return;
    setter_(Interpolate(start_, end_, EaseValue(ease_, Progress(to, duration_))));
  }
  Tweens::Getter<V> getter_;
  Tweens::Setter<V> setter_;
  V start_{};
  V end_;
  double duration_;
};

class SequenceCore final : public TweenCore {
 public:
  SequenceCore();
  double Duration() const override { return end_; }
  void Add(double at, std::shared_ptr<TweenCore> tween, std::function<void()> callback);
  double End() const { return end_; }
  double LastStart() const { return last_start_; }
  void Extend(double seconds) { end_ += seconds; last_start_ = end_ - seconds; }

 private:
  struct Item {
    double start;
    double length;
    std::shared_ptr<TweenCore> tween;
    std::function<void()> callback;
    bool done = false;  // passed entirely in the current direction (a callback: ran in this loop)
  };
  void Start() override;
  void Pass(double from, double to) override;
  void EnterLoop(bool forward) override;
  void Turn() override;
  void Reset();
  void Advance(Item& item, double to_local);

  std::vector<Item> items_;
  double end_ = 0;
  double last_start_ = 0;
};

void Register(const std::shared_ptr<TweenCore>& core);

}  // namespace detail

template <typename V>
Tween Tweens::To(Getter<V> getter, Setter<V> setter, V end, double duration, TweenOwner owner) {
  auto core = std::make_shared<detail::PropertyTween<V>>(std::move(getter), std::move(setter), end, duration);
  core->owner_ = std::move(owner);
  detail::Register(core);
  return Tween(core);
}

}  // namespace platform
