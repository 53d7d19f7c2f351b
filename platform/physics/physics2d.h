#pragma once
// 2D physics of the scene's world objects: rigid bodies, colliders, point queries, trigger notices and a
// target joint. Main thread only. Units: world units (taken as metres), seconds, kilograms; angles in
// degrees.
//
// A world of bodies exists per running engine while any 2D component is enabled. It steps at the engine's
// fixed step (Phase::Physics), in this order:
//   1. every body follows its object: a body whose object was moved (by code, a tween, a drag) since the last
//   step
//      is placed there; colliders whose fields or object scale changed are rebuilt;
//   2. joints whose target is configured automatically take the world point of their anchor;
//   3. the step itself; contacts are only recorded during it;
//   4. dynamic and kinematic bodies write their new position and rotation back to their objects.
// Trigger notices follow in Phase::PhysicsNotices: for each pair of colliders (at least one a trigger) that
// began or stopped overlapping, OnTriggerEnter2D / OnTriggerExit2D of every enabled TriggerListener2D
// component on the first collider's object (with the second collider), then on the second's (with the first).
// The first of a pair is the one enabled earlier; pairs are told in that order. One notice per pair and
// change, however many pieces of the two shapes touch; a pair that stopped and began touching again before
// the notices (its body made anew) gives none. Disabling a touching collider gives the exit; a destroyed
// collider gives none.
//
// A collider on an object without a Rigidbody2D stands on a body of its own: static, except that a trigger's
// body becomes dynamic without gravity once its object moves (the engine underneath makes contacts only where
// a dynamic body takes part), so moved triggers meet static colliders; the object stays such a trigger for
// the world's life. A collider uses the Rigidbody2D of its own object only. Shapes are given in the object's
// space (the object's scale applies; rotation and position come from the body).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/describe.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace platform {

enum class BodyType2D { Dynamic, Kinematic, Static };

template <>
struct EnumNames<BodyType2D> {
  static constexpr std::array<std::pair<BodyType2D, std::string_view>, 3> kValues{{
      {BodyType2D::Dynamic, "Dynamic"},
      {BodyType2D::Kinematic, "Kinematic"},
      {BodyType2D::Static, "Static"},
  }};
};

class Collider2D;

// Implemented by components that hear the trigger notices of their object's colliders (see above). `other` is
// the collider of the other object; it lives at least until the call returns.
class TriggerListener2D {
 public:
  virtual ~TriggerListener2D() = default;
  virtual void OnTriggerEnter2D(Collider2D& other) = 0;
  virtual void OnTriggerExit2D(Collider2D& other) = 0;
};

// The body of its object. Fields are read at every step; a change of body_type, mass or fixed_rotation takes
// effect at the next step or query.
class Rigidbody2D : public Component {
 public:
  BodyType2D body_type = BodyType2D::Dynamic;
  float gravity_scale = 1;
  float mass = 1;  // kilograms, for dynamic bodies; spread over the shapes by their areas
  float linear_damping = 0;
  float angular_damping = 0.05f;
  bool fixed_rotation = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("body_type", body_type);
    v.Field("gravity_scale", gravity_scale);
    v.Field("mass", mass);
    v.Field("linear_damping", linear_damping);
    v.Field("angular_damping", angular_damping);
    v.Field("fixed_rotation", fixed_rotation);
  }
  std::string TypeName() const override { return "Rigidbody2D"; }

  // World units per second, degrees per second; zero while the body is not in a world (disabled).
  Vec2 Velocity() const;
  void SetVelocity(Vec2 velocity);
  float AngularVelocity() const;
  void SetAngularVelocity(float degrees_per_second);
  // The body's pose as of the last step or query: world position and rotation in degrees.
  Vec2 Position() const;
  float Rotation() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// One piece of a collider's shape in its body's space, as the world builds it.
struct ShapePiece2D {
  enum class Kind { Circle, Polygon, Segment };
  Kind kind = Kind::Polygon;
  std::vector<Vec2> points;  // polygon corners (convex, counter-clockwise, 3 to 8) or the segment's two ends
  Vec2 center;               // circles
  float radius = 0;          // circles
  bool operator==(const ShapePiece2D&) const = default;
};

// A collider. The component's enabled switch takes it in and out of the world. Fields are read at every step
// and query: a change rebuilds the collider.
class Collider2D : public Component {
 public:
  bool is_trigger = false;
  Vec2 offset;  // of the shape in the object's space

  // The Rigidbody2D of the collider's object; nullptr when it stands alone.
  Rigidbody2D* AttachedRigidbody() const;
  // Whether the world point lies inside the shape (never for edges, which have no inside); false while
  // disabled.
  bool OverlapPoint(Vec2 point) const;

  // The shape's pieces in the object's space scaled by `scale` (the object's lossy scale), offset applied.
  // Shapes that cannot be built (too few or repeated points, zero sizes) give no pieces, logged once.
  virtual void Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const = 0;
  // The fields that make the shape, flattened; a change of them rebuilds it.
  virtual void Parameters(std::vector<float>& out) const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Once per collider: why its shape could not be built.
  void ReportBadShape(std::string_view reason) const;

 private:
  mutable bool reported_ = false;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};

  template <typename V>
  void Describe(V& v) {
    v.Field("is_trigger", is_trigger);
    v.Field("offset", offset);
    v.Field("size", size);
  }
  std::string TypeName() const override { return "BoxCollider2D"; }
  void Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const override;
  void Parameters(std::vector<float>& out) const override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;  // scaled by the larger of the object's x and y scale

  template <typename V>
  void Describe(V& v) {
    v.Field("is_trigger", is_trigger);
    v.Field("offset", offset);
    v.Field("radius", radius);
  }
  std::string TypeName() const override { return "CircleCollider2D"; }
  void Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const override;
  void Parameters(std::vector<float>& out) const override;
};

// A simple polygon (convex or not, without crossing sides), its corners in order either way round.
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

  template <typename V>
  void Describe(V& v) {
    v.Field("is_trigger", is_trigger);
    v.Field("offset", offset);
    v.Field("points", points);
  }
  std::string TypeName() const override { return "PolygonCollider2D"; }
  void Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const override;
  void Parameters(std::vector<float>& out) const override;
};

// An open polyline of at least two points in the object's space; segments of zero length take no part in
// contacts but stay among the points.
class EdgeCollider2D : public Collider2D {
 public:
  template <typename V>
  void Describe(V& v) {
    v.Field("is_trigger", is_trigger);
    v.Field("offset", offset);
    v.Field("points", points_);
  }
  std::string TypeName() const override { return "EdgeCollider2D"; }

  const std::vector<Vec2>& GetPoints() const { return points_; }
  int PointCount() const { return static_cast<int>(points_.size()); }
  // False (logged, nothing changed) for fewer than two points or points that are not finite.
  bool SetPoints(std::vector<Vec2> points);

  void Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const override;
  void Parameters(std::vector<float>& out) const override;

 private:
  std::vector<Vec2> points_{{-0.5f, 0}, {0.5f, 0}};
};

// Pulls a point of its object's body (anchor, in the object's space) towards a world point (target) with a
// spring of the given frequency and damping ratio, never with more than max_force newtons. With
// auto_configure_target the target follows the anchor's world point before each step, so the joint holds
// nothing until that is switched off. The component's enabled switch turns the joint on and off. Needs a
// Rigidbody2D on its object (logged once otherwise).
class TargetJoint2D : public Component {
 public:
  Vec2 anchor;
  Vec2 target;
  bool auto_configure_target = true;
  float max_force = 1000;
  float frequency = 5;  // hertz
  float damping_ratio = 1;

  template <typename V>
  void Describe(V& v) {
    v.Field("anchor", anchor);
    v.Field("target", target);
    v.Field("auto_configure_target", auto_configure_target);
    v.Field("max_force", max_force);
    v.Field("frequency", frequency);
    v.Field("damping_ratio", damping_ratio);
  }
  std::string TypeName() const override { return "TargetJoint2D"; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Queries and settings of the running engine's 2D world. Queries first bring every body to its object (step 1
// above), so they see objects where they are now.
class Physics2D {
 public:
  static Vec2 Gravity();
  static void SetGravity(Vec2 gravity);  // world units per second squared; default (0, -9.81)

  // The colliders whose shapes hold the point: ordered by their objects' world z, the smallest (nearest the
  // camera) first, then by the order in which they were enabled. Triggers included; edges never hold a point.
  static std::vector<Collider2D*> OverlapPointAll(Vec2 point);
  // The first of OverlapPointAll; nullptr when none.
  static Collider2D* OverlapPoint(Vec2 point);
  // Step 1 above, now.
  static void SyncTransforms();
};

// Makes the 2D components nameable in scene documents under their TypeName() forms.
void RegisterPhysics2DComponents();

}  // namespace platform
