#pragma once
// 3D trigger volumes: box and capsule colliders in their object's space (position, rotation and scale of the
// object apply; UI objects work in their canvas units). Main thread only.
//
// While any is enabled, the engine's fixed step (Phase::Physics) tests every pair of enabled colliders on
// different objects of which at least one is a trigger; pairs that began or stopped overlapping are announced
// in Phase::PhysicsNotices: OnTriggerEnter / OnTriggerExit of every enabled TriggerListener3D component on
// the first collider's object (with the second collider), then on the second's (with the first), once per
// pair and change. The first of a pair is the one enabled earlier; pairs are told in that order. Touching
// counts as overlapping. Disabling a collider that overlaps another gives the exit at the next step; a
// destroyed collider gives none.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/physics/overlap3d.h"
#include "platform/scene/component.h"

namespace platform {

class Collider3D;

// `other` lives at least until the call returns; its object's tag and name tell what was met.
class TriggerListener3D {
 public:
  virtual ~TriggerListener3D() = default;
  virtual void OnTriggerEnter(Collider3D& other) = 0;
  virtual void OnTriggerExit(Collider3D& other) = 0;
};

class Collider3D : public Component {
 public:
  bool is_trigger = false;
  Vec3 center;  // in the object's space

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class BoxCollider3D : public Collider3D {
 public:
  Vec3 size{1, 1, 1};

  template <typename V>
  void Describe(V& v) {
    v.Field("is_trigger", is_trigger);
    v.Field("center", center);
    v.Field("size", size);
  }
  std::string TypeName() const override { return "BoxCollider3D"; }
  // The box in world space now.
  OrientedBox WorldBox() const;
};

enum class CapsuleAxis { X, Y, Z };

template <>
struct EnumNames<CapsuleAxis> {
  static constexpr std::array<std::pair<CapsuleAxis, std::string_view>, 3> kValues{{
      {CapsuleAxis::X, "X"},
      {CapsuleAxis::Y, "Y"},
      {CapsuleAxis::Z, "Z"},
  }};
};

// A capsule along one axis of its object: height end to end (caps included, never less than the diameter),
// radius scaled by the larger scale of the two other axes.
class CapsuleCollider3D : public Collider3D {
 public:
  float radius = 0.5f;
  float height = 2;
  CapsuleAxis direction = CapsuleAxis::Y;

  template <typename V>
  void Describe(V& v) {
    v.Field("is_trigger", is_trigger);
    v.Field("center", center);
    v.Field("radius", radius);
    v.Field("height", height);
    v.Field("direction", direction);
  }
  std::string TypeName() const override { return "CapsuleCollider3D"; }
  // The capsule in world space now.
  Capsule WorldCapsule() const;
};

// Makes the 3D colliders nameable in scene documents under their TypeName() forms.
void RegisterPhysics3DComponents();

}  // namespace platform
