#include "platform/physics/physics2d.h"

#include <algorithm>

#include "platform/physics/world2d.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/game_object.h"

namespace platform {

using physics_detail::FindWorld2D;
using physics_detail::ObtainWorld2D;
using physics_detail::ReleaseWorld2D;
using physics_detail::World2D;

namespace {

// The world of the component's engine, if it has one.
World2D* WorldOf(const Component& component) { return FindWorld2D(component.engine()); }

b2Body* BodyOf(const Rigidbody2D& rigidbody) {
  World2D* world = WorldOf(rigidbody);
  return world ? world->BodyOf(rigidbody) : nullptr;
}

template <typename T>
void Leave(T& member) {
  if (World2D* world = WorldOf(member)) {
    world->Remove(member);
    ReleaseWorld2D(*world);
  }
}

}  // namespace

void Rigidbody2D::OnEnable() { ObtainWorld2D(*this)->Add(*this); }
void Rigidbody2D::OnDisable() { Leave(*this); }

Vec2 Rigidbody2D::Velocity() const {
  b2Body* body = BodyOf(*this);
  return body ? Vec2{body->GetLinearVelocity().x, body->GetLinearVelocity().y} : Vec2{};
}

void Rigidbody2D::SetVelocity(Vec2 velocity) {
  if (b2Body* body = BodyOf(*this)) body->SetLinearVelocity({velocity.x, velocity.y});
}

float Rigidbody2D::AngularVelocity() const {
  b2Body* body = BodyOf(*this);
  return body ? body->GetAngularVelocity() * kRad2Deg : 0;
}

void Rigidbody2D::SetAngularVelocity(float degrees_per_second) {
  if (b2Body* body = BodyOf(*this)) body->SetAngularVelocity(degrees_per_second * kDeg2Rad);
}

Vec2 Rigidbody2D::Position() const {
  b2Body* body = BodyOf(*this);
  return body ? Vec2{body->GetPosition().x, body->GetPosition().y} : gameObject().Position().xy();
}

float Rigidbody2D::Rotation() const {
  b2Body* body = BodyOf(*this);
  return body ? body->GetAngle() * kRad2Deg : gameObject().EulerAngles().z;
}

void Collider2D::OnEnable() { ObtainWorld2D(*this)->Add(*this); }
void Collider2D::OnDisable() { Leave(*this); }

Rigidbody2D* Collider2D::AttachedRigidbody() const { return GetComponent<Rigidbody2D>(); }

bool Collider2D::OverlapPoint(Vec2 point) const {
  World2D* world = WorldOf(*this);
  return world && IsActiveAndEnabled() && world->Holds(*this, point);
}

void TargetJoint2D::OnEnable() { ObtainWorld2D(*this)->Add(*this); }
void TargetJoint2D::OnDisable() { Leave(*this); }

Vec2 Physics2D::Gravity() { return physics_detail::Gravity2DSetting(); }

void Physics2D::SetGravity(Vec2 gravity) {
  physics_detail::SetGravity2DSetting(gravity);
  if (World2D* world = FindWorld2D()) world->SetGravity(gravity);
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point) {
  World2D* world = FindWorld2D();
  return world ? world->OverlapPointAll(point) : std::vector<Collider2D*>{};
}

Collider2D* Physics2D::OverlapPoint(Vec2 point) {
  const std::vector<Collider2D*> all = OverlapPointAll(point);
  return all.empty() ? nullptr : all.front();
}

void Physics2D::SyncTransforms() {
  if (World2D* world = FindWorld2D()) world->Sync();
}

void RegisterPhysics2DComponents() {
  ComponentRegistry& registry = ComponentRegistry::Shared();
  registry.Register<Rigidbody2D>("Rigidbody2D");
  registry.Register<BoxCollider2D>("BoxCollider2D");
  registry.Register<CircleCollider2D>("CircleCollider2D");
  registry.Register<PolygonCollider2D>("PolygonCollider2D");
  registry.Register<EdgeCollider2D>("EdgeCollider2D");
  registry.Register<TargetJoint2D>("TargetJoint2D");
}

}  // namespace platform
