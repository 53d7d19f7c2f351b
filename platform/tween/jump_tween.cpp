/*
 * Places a hopping object afresh on each pass from the time within the loop: a point on the eased
 * line plus a parabola on y, with nothing accumulated. DOJump binds the core to the object and
 * registers it, after which the tween phase drives Start once and then Pass.
 */
#include "platform/tween/jump_tween.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {
namespace {

class JumpTween final : public detail::TweenCore {
 public:
  JumpTween(GameObject& object, Vec3 end, float power, int jumps, double duration)
      : object_(object.SelfHandle()),
        end_(end),
        power_(power),
        jumps_(std::max(1, jumps)),
        duration_(std::max(0.0, duration)) {}
  double Duration() const override { return duration_; }

 private:
  void Start() override {
    if (GameObject* object = object_.Get()) start_ = object->Position();
  }
  void Pass(double, double to) override {
    GameObject* object = object_.Get();
    if (!object) return;
    const double t = std::clamp(detail::Progress(to, duration_), 0.0, 1.0);
    Vec3 position = detail::Interpolate(start_, end_, EaseValue(ease_, t));
    const double arcs = t * jumps_;
    // At t = 1 floor would open an arc too many; the cap gives u = 1 and no lift. With 2 jumps, t
    // = 0.75 gives arcs 1.5 and u 0.5, the top of the second arc.
    const double arc = std::min(std::floor(arcs), static_cast<double>(jumps_ - 1));
    const double u = arcs - arc;  // 0 to 1 within the current arc
    position.y += static_cast<float>(power_ * 4.0 * u * (1.0 - u));
    object->SetPosition(position);
  }

  Handle<GameObject> object_;
  Vec3 start_;
  Vec3 end_;
  float power_;
  int jumps_;
  double duration_;
};

}  // namespace

Tween DOJump(GameObject& object, Vec3 end_value, float jump_power, int num_jumps, double duration) {
  auto core = std::make_shared<JumpTween>(object, end_value, jump_power, num_jumps, duration);
  core->owner_ = TweenOwner(object);
  detail::Register(core);
  return Tween(core);
}

}  // namespace platform
