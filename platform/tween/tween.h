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
  TweenOwner(const GameObject& object) : handle_(object.SelfHandle()), id_(&object) {}          // NOLINT: implicit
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

}  // namespace platform

// The tweens' internals, which Tweens::To needs.
#include "platform/tween/tween_core.h"
