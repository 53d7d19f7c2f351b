#pragma once
// The internals of tweens and sequences behind the handles of platform/tween/tween.h: the state every tween
// keeps, the property tween that Tweens::To makes, and the sequence's timeline. Reached through tween.h;
// include that one. Main thread only.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace platform {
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
  void Extend(double seconds) {
    end_ += seconds;
    last_start_ = end_ - seconds;
  }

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
