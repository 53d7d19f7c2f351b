#include "platform/physics/physics3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/physics/per_engine.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace platform {
namespace physics_detail {

// The 3D trigger volumes of one engine: every pair tested at each fixed step, changes announced after it.
class World3D {
 public:
  explicit World3D(Engine& engine) : engine_(&engine) {
    step_hook_ = engine.AddHook(Phase::Physics, [this] { Step(); });
    notice_hook_ = engine.AddHook(Phase::PhysicsNotices, [this] { DeliverNotices(); });
  }
  Engine& GetEngine() const { return *engine_; }
  bool Attached() const { return step_hook_.Connected(); }
  bool Empty() const { return !delivering_ && members_.empty() && overlapping_.empty() && notices_.empty(); }

  void Add(Collider3D& collider) { members_.push_back({&collider, collider.HandleAs<Collider3D>(), next_id_++}); }
  void Remove(Collider3D& collider) {
    std::erase_if(members_, [&](const Member& m) { return m.collider == &collider; });
  }

 private:
  struct Member {
    Collider3D* collider;
    Handle<Collider3D> handle;
    uint64_t id;  // enable order, never reused
  };
  using Volume = std::variant<OrientedBox, Capsule>;
  struct Placed {
    const Member* member;
    Volume volume;
    Vec3 low, high;  // world bounds
  };
  using PairKey = std::pair<uint64_t, uint64_t>;
  struct Pair {
    Handle<Collider3D> first, second;
  };
  struct Notice {
    Handle<Collider3D> first, second;
    bool enter;
  };

  static Placed Place(const Member& member) {
    Placed placed{&member, {}, {}, {}};
    if (const auto* box = dynamic_cast<const BoxCollider3D*>(member.collider)) {
      const OrientedBox b = box->WorldBox();
      Vec3 reach;
      const float halves[3] = {b.half.x, b.half.y, b.half.z};
      for (int i = 0; i < 3; ++i) {
        const Vec3 axis = b.axes[i];
        reach += Vec3(std::abs(axis.x), std::abs(axis.y), std::abs(axis.z)) * halves[i];
      }
      placed.volume = b;
      placed.low = b.center - reach;
      placed.high = b.center + reach;
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider3D*>(member.collider)) {
      const Capsule c = capsule->WorldCapsule();
      const Vec3 r{c.radius, c.radius, c.radius};
      placed.volume = c;
      placed.low = Vec3(std::min(c.a.x, c.b.x), std::min(c.a.y, c.b.y), std::min(c.a.z, c.b.z)) - r;
      placed.high = Vec3(std::max(c.a.x, c.b.x), std::max(c.a.y, c.b.y), std::max(c.a.z, c.b.z)) + r;
    }
    return placed;
  }

  static bool BoundsMeet(const Placed& a, const Placed& b) {
    // A little slack, as the exact tests count touching volumes.
    const float slack = 1e-4f * (1 + std::abs(a.high.x) + std::abs(a.high.y) + std::abs(a.high.z));
    return a.low.x <= b.high.x + slack && b.low.x <= a.high.x + slack && a.low.y <= b.high.y + slack &&
           b.low.y <= a.high.y + slack && a.low.z <= b.high.z + slack && b.low.z <= a.high.z + slack;
  }

  static bool Meet(const Volume& a, const Volume& b) {
    return std::visit(
        [](const auto& x, const auto& y) {
          using X = std::decay_t<decltype(x)>;
          using Y = std::decay_t<decltype(y)>;
          if constexpr (std::is_same_v<X, Capsule> && std::is_same_v<Y, OrientedBox>) return Overlaps(y, x);
          else return Overlaps(x, y);
        },
        a, b);
  }

  void Step() {
    std::vector<Placed> placed;
    placed.reserve(members_.size());
    for (const Member& m : members_) placed.push_back(Place(m));
    std::map<PairKey, Pair> now;
    for (size_t i = 0; i < placed.size(); ++i)
      for (size_t j = i + 1; j < placed.size(); ++j) {
        const Member& a = *placed[i].member;
        const Member& b = *placed[j].member;
        if (!a.collider->is_trigger && !b.collider->is_trigger) continue;
        if (a.collider->Object() == b.collider->Object()) continue;
        if (!BoundsMeet(placed[i], placed[j]) || !Meet(placed[i].volume, placed[j].volume)) continue;
        const bool a_first = a.id < b.id;
        const Member& first = a_first ? a : b;
        const Member& second = a_first ? b : a;
        now[{first.id, second.id}] = {first.handle, second.handle};
      }
    // Changes in the order of the pairs (their colliders' enable order).
    std::map<PairKey, Notice> changes;
    for (const auto& [key, pair] : overlapping_)
      if (!now.count(key)) changes[key] = {pair.first, pair.second, false};
    for (const auto& [key, pair] : now)
      if (!overlapping_.count(key)) changes[key] = {pair.first, pair.second, true};
    for (auto& [key, notice] : changes) notices_.push_back(std::move(notice));
    overlapping_ = std::move(now);
  }

  static void Tell(const Handle<Collider3D>& self, const Handle<Collider3D>& other, bool enter) {
    if (!self || !other) return;
    for (TriggerListener3D* listener : self->gameObject().GetComponents<TriggerListener3D>()) {
      auto* component = dynamic_cast<Component*>(listener);
      if (!component || !component->IsActiveAndEnabled() || !other) continue;
      try {
        if (enter) listener->OnTriggerEnter(*other);
        else listener->OnTriggerExit(*other);
      } catch (...) {
        UnhandledErrors::Report(std::current_exception());
      }
    }
  }

  void DeliverNotices() {
    const auto notices = std::move(notices_);
    notices_.clear();
    delivering_ = true;
    for (const Notice& n : notices) {
      Tell(n.first, n.second, n.enter);
      Tell(n.second, n.first, n.enter);
    }
    delivering_ = false;
    PerEngine<World3D>::DropIfEmpty(*this);  // this world may be gone from here on
  }

  Engine* engine_;
  std::vector<Member> members_;
  uint64_t next_id_ = 1;
  std::map<PairKey, Pair> overlapping_;
  std::vector<Notice> notices_;
  bool delivering_ = false;
  ScopedConnection step_hook_, notice_hook_;
};

}  // namespace physics_detail

using physics_detail::PerEngine;
using physics_detail::World3D;

void Collider3D::OnEnable() { PerEngine<World3D>::Get(engine()).Add(*this); }

void Collider3D::OnDisable() {
  if (World3D* world = PerEngine<World3D>::Find(engine())) {
    world->Remove(*this);
    PerEngine<World3D>::DropIfEmpty(*world);
  }
}

OrientedBox BoxCollider3D::WorldBox() const {
  const GameObject& object = gameObject();
  const Quat rotation = object.Rotation();
  const Vec3 scale = object.LossyScale();
  OrientedBox box;
  box.center = object.TransformPoint(center);
  box.axes[0] = rotation.Rotate({1, 0, 0});
  box.axes[1] = rotation.Rotate({0, 1, 0});
  box.axes[2] = rotation.Rotate({0, 0, 1});
  box.half = {std::abs(size.x * scale.x) / 2, std::abs(size.y * scale.y) / 2, std::abs(size.z * scale.z) / 2};
  return box;
}

Capsule CapsuleCollider3D::WorldCapsule() const {
  const GameObject& object = gameObject();
  const Vec3 scale = object.LossyScale();
  const float sx = std::abs(scale.x), sy = std::abs(scale.y), sz = std::abs(scale.z);
  Vec3 axis;
  float along = 0, across = 0;
  switch (direction) {
    case CapsuleAxis::X: axis = {1, 0, 0}, along = sx, across = std::max(sy, sz); break;
    case CapsuleAxis::Y: axis = {0, 1, 0}, along = sy, across = std::max(sx, sz); break;
    case CapsuleAxis::Z: axis = {0, 0, 1}, along = sz, across = std::max(sx, sy); break;
  }
  const float r = std::abs(radius) * across;
  const float half_segment = std::max(0.0f, std::abs(height) * along / 2 - r);
  const Vec3 c = object.TransformPoint(center);
  const Vec3 d = object.Rotation().Rotate(axis) * half_segment;
  return {c - d, c + d, r};
}

void RegisterPhysics3DComponents() {
  ComponentRegistry& registry = ComponentRegistry::Shared();
  registry.Register<BoxCollider3D>("BoxCollider3D");
  registry.Register<CapsuleCollider3D>("CapsuleCollider3D");
}

}  // namespace platform
