/*
 * Runs one engine's 2D physics on Box2D, with a body per object and fixtures per collider. In each
 * physics phase Step() copies changed object poses and component fields into Box2D, advances it,
 * then writes the resulting poses back. Box2D reports contacts through Record(), which only counts
 * them per collider pair; DeliverNotices() later turns the net change into enter and exit calls,
 * so listeners do not run inside the step. Queries call Sync() first and so see current poses.
 * Bodies must be synced before joints, and collider ids fix the order of notices.
 */
#include "platform/physics/world2d.h"

#include <algorithm>
#include <cmath>

#include "platform/core/dispatcher.h"
#include "platform/core/log.h"
#include "platform/physics/per_engine.h"
#include "platform/scene/game_object.h"

namespace platform::physics_detail {
namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

// Read once, when a world is constructed; changing it leaves an existing world's gravity alone.
Vec2 gravity_setting{0, -9.81f};

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }

b2BodyType ToB2(BodyType2D type) {
  switch (type) {
    case BodyType2D::Dynamic: return b2_dynamicBody;
    case BodyType2D::Kinematic: return b2_kinematicBody;
    case BodyType2D::Static: break;
  }
  return b2_staticBody;
}

// In degrees, as the scene gives it; Box2D wants radians, so the callers multiply by kDeg2Rad.
float WorldAngle(const GameObject& object) { return object.EulerAngles().z; }

// Declared here because SyncBody() needs it before its definition further down.
bool HasTrigger(const std::vector<std::unique_ptr<World2D::ColliderEntry>>& colliders);

}  // namespace

Vec2 Gravity2DSetting() { return gravity_setting; }
void SetGravity2DSetting(Vec2 gravity) { gravity_setting = gravity; }

// The ground is a static body at the origin without fixtures, so it touches nothing and only
// serves joints as their fixed end. Both hooks capture this; their connections are the last
// members and so are released before the rest of the world.
World2D::World2D(Engine& engine) : engine_(&engine), world_(ToB2(gravity_setting)) {
  world_.SetContactListener(this);
  b2BodyDef ground;
  ground_ = world_.CreateBody(&ground);
  step_hook_ = engine.AddHook(Phase::Physics, [this] { Step(); });
  notice_hook_ = engine.AddHook(Phase::PhysicsNotices, [this] { DeliverNotices(); });
}

// The Box2D world frees its bodies itself and calls no listener while doing so.
World2D::~World2D() { world_.SetContactListener(nullptr); }

World2D::BodyEntry* World2D::Find(const GameObject& object) const {
  auto it = by_object_.find(&object);
  return it == by_object_.end() ? nullptr : it->second;
}

// Entries are held by unique_ptr so that the pointers in by_object_ stay good while bodies_ grows.
// The new body is static, as no rigidbody is set yet.
World2D::BodyEntry& World2D::Obtain(GameObject& object) {
  if (BodyEntry* entry = Find(object)) return *entry;
  auto entry = std::make_unique<BodyEntry>();
  entry->object = &object;
  BodyEntry& made = *entry;
  bodies_.push_back(std::move(entry));
  by_object_[&object] = &made;
  MakeBody(made);
  return made;
}

// When it does drop the entry, the reference passed in is dead on return. The map is erased first
// because its key is read from the entry.
void World2D::DropIfUnused(BodyEntry& entry) {
  if (entry.rigidbody || !entry.colliders.empty()) return;
  DestroyBody(entry);
  by_object_.erase(entry.object);
  std::erase_if(bodies_, [&](const auto& b) { return b.get() == &entry; });
}

// Expects entry.body to be null or already destroyed, since it is overwritten. Existing colliders
// get their fixtures again on the new body, so this also serves to swap a body when a rigidbody
// comes or goes.
void World2D::MakeBody(BodyEntry& entry) {
  b2BodyDef def;
  const Vec3 position = entry.object->Position();
  const float angle = WorldAngle(*entry.object);
  def.position = {position.x, position.y};
  def.angle = angle * kDeg2Rad;
  def.type = entry.rigidbody ? ToB2(entry.rigidbody->body_type) : b2_staticBody;
  entry.body = world_.CreateBody(&def);
  entry.synced_position = position;
  entry.synced_angle = angle;
  // moved_triggers_ outlives the entry: a trigger that moved once, was disabled and is enabled
  // again starts out dynamic rather than waiting for its next move.
  entry.moved_trigger = std::any_of(moved_triggers_.begin(), moved_triggers_.end(),
                                    [&](const Handle<GameObject>& o) { return o.Get() == entry.object; });
  if (entry.moved_trigger) MakeMovedTrigger(entry);
  entry.type = entry.rigidbody ? entry.rigidbody->body_type : BodyType2D::Static;
  entry.mass_dirty = true;
  if (entry.rigidbody) {
    // NaN differs from every number, itself included, so ApplyRigidbody() finds all three changed
    // and sets them on the new body.
    entry.gravity_scale = entry.linear_damping = entry.angular_damping = std::nanf("");  // applied below
    ApplyRigidbody(entry);
  }
  for (auto& collider : entry.colliders) Build(entry, *collider);
}

// Box2D makes contacts only where at least one body is dynamic, so a static trigger moved onto a
// static collider would go unnoticed. Without gravity and sleep the body stays where its object
// puts it and keeps being tested.
void World2D::MakeMovedTrigger(BodyEntry& entry) {
  entry.body->SetType(b2_dynamicBody);
  entry.body->SetGravityScale(0);
  entry.body->SetSleepingAllowed(false);
  entry.mass_dirty = true;
}

// Joints go first: Box2D destroys the joints and fixtures of a body along with it, which would
// leave dangling pointers in joints_ and in the collider entries. A null body returns at once, so
// a second call through DropIfUnused() does no harm.
void World2D::DestroyBody(BodyEntry& entry) {
  if (!entry.body) return;
  for (JointEntry& joint : joints_)
    if (joint.body == entry.body) DropJoint(joint);
  for (auto& collider : entry.colliders) DestroyFixtures(entry, *collider);
  world_.DestroyBody(entry.body);
  entry.body = nullptr;
}

void World2D::DestroyFixtures(BodyEntry& entry, ColliderEntry& collider) {
  for (b2Fixture* fixture : collider.fixtures) entry.body->DestroyFixture(fixture);  // ends its contacts
  collider.fixtures.clear();
  collider.built = false;
  entry.mass_dirty = true;
}

// Replaces the collider's fixtures and stores the parameters and scale they were made from;
// SyncBody() compares against these to decide on the next rebuild.
void World2D::Build(BodyEntry& entry, ColliderEntry& collider) {
  DestroyFixtures(entry, collider);
  const Vec3 scale3 = entry.object->LossyScale();
  const Vec2 scale{scale3.x, scale3.y};
  collider.collider->Parameters(collider.built_parameters);
  collider.built_scale = scale;
  collider.built = true;
  scratch_pieces_.clear();
  collider.collider->Pieces(scale, scratch_pieces_);
  for (const ShapePiece2D& piece : scratch_pieces_) {
    b2FixtureDef def;
    def.isSensor = collider.collider->is_trigger;
    def.density = 1;
    def.friction = 0.4f;
    // Record() and PointQuery get from a fixture back to its collider through this address, so a
    // ColliderEntry must not move while it has fixtures.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    // The shapes are declared outside the switch because def.shape points at one of them until
    // CreateFixture() has copied it.
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    switch (piece.kind) {
      case ShapePiece2D::Kind::Circle:
        circle.m_p = ToB2(piece.center);
        circle.m_radius = piece.radius;
        def.shape = &circle;
        break;
      case ShapePiece2D::Kind::Polygon: {
        b2Vec2 corners[b2_maxPolygonVertices];
        // Corners beyond Box2D's limit are cut off, as the array has room for no more.
        const auto count = static_cast<int32>(std::min<size_t>(piece.points.size(), b2_maxPolygonVertices));
        for (int32 i = 0; i < count; ++i) corners[i] = ToB2(piece.points[static_cast<size_t>(i)]);
        polygon.Set(corners, count);
        def.shape = &polygon;
        break;
      }
      case ShapePiece2D::Kind::Segment:
        edge.SetTwoSided(ToB2(piece.points[0]), ToB2(piece.points[1]));
        def.shape = &edge;
        break;
    }
    collider.fixtures.push_back(entry.body->CreateFixture(&def));
  }
  entry.mass_dirty = true;
}

// Sets only what differs from the values last applied. Mass and fixed rotation are merely marked
// here; ApplyMass() handles them once the fixtures are up to date.
void World2D::ApplyRigidbody(BodyEntry& entry) {
  const Rigidbody2D& rb = *entry.rigidbody;
  if (!entry.moved_trigger && entry.type != rb.body_type) {
    entry.type = rb.body_type;
    entry.body->SetType(ToB2(rb.body_type));
    entry.mass_dirty = true;
  }
  if (entry.gravity_scale != rb.gravity_scale) entry.body->SetGravityScale(entry.gravity_scale = rb.gravity_scale);
  if (entry.linear_damping != rb.linear_damping) entry.body->SetLinearDamping(entry.linear_damping = rb.linear_damping);
  if (entry.angular_damping != rb.angular_damping)
    entry.body->SetAngularDamping(entry.angular_damping = rb.angular_damping);
  if (entry.fixed_rotation != rb.fixed_rotation || entry.mass != rb.mass) entry.mass_dirty = true;
}

void World2D::ApplyMass(BodyEntry& entry) {
  entry.mass_dirty = false;
  entry.body->SetFixedRotation(entry.rigidbody && entry.rigidbody->fixed_rotation);
  // Also undoes an earlier SetMassData(); otherwise the mass read below would be the last override
  // and not the shapes' own.
  entry.body->ResetMassData();  // from the shapes at density 1
  if (!entry.rigidbody || entry.body->GetType() != b2_dynamicBody) return;
  entry.fixed_rotation = entry.rigidbody->fixed_rotation;
  entry.mass = entry.rigidbody->mass;
  if (!(entry.mass > 0) || !std::isfinite(entry.mass)) return;  // the engine's own unit mass
  b2MassData data;
  entry.body->GetMassData(&data);
  const float area_mass = data.mass;
  if (area_mass > 0) {
    // GetMassData gives the inertia about the body origin; scale the part about the centre.
    const float about_center = data.I - area_mass * b2Dot(data.center, data.center);
    // For example, area mass 2 centred at (1, 0) with I = 3 has 3 - 2 = 1 about its centre; for a
    // wanted mass of 4 this gives 1 * 2 + 4 * 1 = 6.
    data.I = about_center * (entry.mass / area_mass) + entry.mass * b2Dot(data.center, data.center);
  } else {
    // Without area there is nothing to scale, and with zero inertia Box2D does not turn the body
    // under torque.
    data.I = 0;
  }
  data.mass = entry.mass;
  entry.body->SetMassData(&data);
}

void World2D::Add(Collider2D& collider) {
  BodyEntry& entry = Obtain(collider.gameObject());
  auto made = std::make_unique<ColliderEntry>();
  made->collider = &collider;
  made->handle = collider.HandleAs<Collider2D>();
  // Each enabling takes a new id, so a collider that is disabled and enabled again moves behind
  // the others in notice order.
  made->id = next_collider_id_++;
  ColliderEntry& added = *made;
  entry.colliders.push_back(std::move(made));
  Build(entry, added);
}

void World2D::Remove(Collider2D& collider) {
  BodyEntry* entry = Find(collider.gameObject());
  if (!entry) return;
  auto it = std::find_if(entry->colliders.begin(), entry->colliders.end(),
                         [&](const auto& c) { return c->collider == &collider; });
  if (it == entry->colliders.end()) return;
  // Must come before the erase: ending the contacts calls Record(), which reads this ColliderEntry
  // through the fixtures' user data.
  DestroyFixtures(*entry, **it);
  entry->colliders.erase(it);
  DropIfUnused(*entry);
}

void World2D::Add(Rigidbody2D& rigidbody) {
  BodyEntry* entry = Find(rigidbody.gameObject());
  if (entry && entry->rigidbody) return;  // the object's first rigidbody counts
  if (!entry) entry = &Obtain(rigidbody.gameObject());
  // The body is made anew with the rigidbody's type and settings, and MakeBody() puts the
  // colliders already there back on it.
  DestroyBody(*entry);
  entry->rigidbody = &rigidbody;
  MakeBody(*entry);
}

void World2D::Remove(Rigidbody2D& rigidbody) {
  BodyEntry* entry = Find(rigidbody.gameObject());
  if (!entry || entry->rigidbody != &rigidbody) return;
  DestroyBody(*entry);
  entry->rigidbody = nullptr;
  if (entry->colliders.empty()) {
    DropIfUnused(*entry);
    return;
  }
  MakeBody(*entry);
}

// Only notes the joint; SyncJoint() makes the Box2D one, so it does not matter whether joint or
// rigidbody is enabled first.
void World2D::Add(TargetJoint2D& joint) {
  JointEntry entry;
  entry.joint = &joint;
  joints_.push_back(entry);
}

void World2D::Remove(TargetJoint2D& joint) {
  auto it = std::find_if(joints_.begin(), joints_.end(), [&](const JointEntry& j) { return j.joint == &joint; });
  if (it == joints_.end()) return;
  DropJoint(*it);
  joints_.erase(it);
}

// The cleared pointers make the next SyncJoint() create the joint again if a body is there.
void World2D::DropJoint(JointEntry& entry) {
  if (entry.b2joint) world_.DestroyJoint(entry.b2joint);
  entry.b2joint = nullptr;
  entry.body = nullptr;
}

// A second rigidbody on the same object gets nullptr, because the body belongs to the first.
b2Body* World2D::BodyOf(const Rigidbody2D& rigidbody) const {
  BodyEntry* entry = Find(rigidbody.gameObject());
  return entry && entry->rigidbody == &rigidbody ? entry->body : nullptr;
}

// Brings one body in line with its object. Fields and fixtures come first, as both can mark the
// mass dirty, then mass, then pose.
void World2D::SyncBody(BodyEntry& entry) {
  GameObject& object = *entry.object;
  if (entry.rigidbody) ApplyRigidbody(entry);
  const Vec3 scale3 = object.LossyScale();
  const Vec2 scale{scale3.x, scale3.y};
  for (auto& collider : entry.colliders) {
    collider->collider->Parameters(scratch_parameters_);
    if (!collider->built || scale != collider->built_scale || scratch_parameters_ != collider->built_parameters)
      Build(entry, *collider);
  }
  const Vec3 position = object.Position();
  const float angle = WorldAngle(object);
  // WriteBack() stores the pose it wrote, so motion from the simulation does not count here; only
  // a change made from outside does.
  const bool moved = position != entry.synced_position || angle != entry.synced_angle;
  if (moved && !entry.rigidbody && !entry.moved_trigger && HasTrigger(entry.colliders)) {
    entry.moved_trigger = true;
    std::erase_if(moved_triggers_, [](const Handle<GameObject>& o) { return !o; });
    moved_triggers_.push_back(object.SelfHandle());
    MakeMovedTrigger(entry);
  }
  // Done once after all that can mark it, so several rebuilt colliders cost one computation.
  if (entry.mass_dirty) ApplyMass(entry);
  // A moved trigger's body is placed every step: nothing but its object moves it.
  const b2Vec2 target{position.x, position.y};
  const bool displaced =
      entry.moved_trigger && (entry.body->GetPosition() != target || entry.body->GetAngle() != angle * kDeg2Rad);
  if (moved || displaced) {
    entry.body->SetTransform(target, angle * kDeg2Rad);
    // Box2D does not wake a body when its transform is set, and a sleeping one would hang at its
    // new place.
    if (entry.body->GetType() != b2_staticBody) entry.body->SetAwake(true);
  }
  if (entry.moved_trigger) {
    entry.body->SetLinearVelocity({0, 0});
    entry.body->SetAngularVelocity(0);
  }
  entry.synced_position = position;
  entry.synced_angle = angle;
}

void World2D::SyncJoint(JointEntry& entry) {
  TargetJoint2D& joint = *entry.joint;
  BodyEntry* body_entry = Find(joint.gameObject());
  b2Body* body = body_entry && body_entry->rigidbody ? body_entry->body : nullptr;
  if (!body) {
    if (!entry.warned)
      Log::Warning("TargetJoint2D on \"" + joint.gameObject().Name() + "\" needs an enabled Rigidbody2D on its object");
    entry.warned = true;
    DropJoint(entry);
    return;
  }
  // The anchor is in the object's space; the body's has no scale.
  const Vec3 scale = joint.gameObject().LossyScale();
  // For example, anchor (0.5, 1) on an object scaled by (2, 3) becomes (1, 3) on the body.
  const Vec2 anchor{joint.anchor.x * scale.x, joint.anchor.y * scale.y};
  if (!entry.b2joint || entry.body != body || entry.anchor != anchor) {
    DropJoint(entry);
    b2MouseJointDef def;
    def.bodyA = ground_;
    def.bodyB = body;
    def.target = body->GetWorldPoint(ToB2(anchor));  // fixes the anchor on the body
    entry.b2joint = static_cast<b2MouseJoint*>(world_.CreateJoint(&def));
    entry.body = body;
    entry.anchor = anchor;
  }
  if (joint.auto_configure_target) {
    const b2Vec2 world_anchor = body->GetWorldPoint(ToB2(anchor));
    // The target follows the anchor's present place, so the joint has nothing to pull towards.
    joint.target = {world_anchor.x, world_anchor.y};
  }
  float stiffness = 0, damping = 0;
  // Stiffness depends on the body's mass, as the static ground has none: mass 1 at frequency 1
  // gives about 39.5. Computing it in each sync follows changes of mass, which SyncBody() has
  // applied by now.
  b2LinearStiffness(stiffness, damping, std::max(joint.frequency, 0.0f), std::max(joint.damping_ratio, 0.0f), ground_,
                    body);
  entry.b2joint->SetStiffness(stiffness);
  entry.b2joint->SetDamping(damping);
  entry.b2joint->SetMaxForce(std::max(joint.max_force, 0.0f));
  entry.b2joint->SetTarget(ToB2(joint.target));
}

void World2D::Sync() {
  for (auto& entry : bodies_) SyncBody(*entry);
  for (JointEntry& joint : joints_) SyncJoint(joint);
}

namespace {

class PointQuery final : public b2QueryCallback {
 public:
  explicit PointQuery(b2Vec2 point) : point_(point) {}
  bool ReportFixture(b2Fixture* fixture) override {
    auto* entry = reinterpret_cast<World2D::ColliderEntry*>(fixture->GetUserData().pointer);
    // A collider built of several pieces can be hit through more than one fixture but is listed
    // once.
    if (entry && fixture->TestPoint(point_) && std::find(found.begin(), found.end(), entry) == found.end())
      found.push_back(entry);
    // True tells Box2D to go on with the query; false would end it at the first hit.
    return true;
  }
  std::vector<World2D::ColliderEntry*> found;

 private:
  b2Vec2 point_;
};

}  // namespace

std::vector<Collider2D*> World2D::OverlapPointAll(Vec2 point) {
  Sync();
  PointQuery query(ToB2(point));
  b2AABB box;
  // The box only picks candidates; TestPoint() decides on the exact shape.
  box.lowerBound = {point.x - b2_epsilon, point.y - b2_epsilon};
  box.upperBound = {point.x + b2_epsilon, point.y + b2_epsilon};
  world_.QueryAABB(&query, box);
  std::vector<std::pair<ColliderEntry*, float>> hits;
  for (ColliderEntry* entry : query.found) hits.emplace_back(entry, entry->collider->gameObject().Position().z);
  // Lowest z first, then the earlier enabled: (z 1, id 3), (z -1, id 5), (z 1, id 2) come out as
  // ids 5, 2, 3.
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first->id < b.first->id;
  });
  std::vector<Collider2D*> out;
  for (const auto& hit : hits) out.push_back(hit.first->collider);
  return out;
}

// True when any piece contains the point; a collider that is not registered, such as a disabled
// one, gives false.
bool World2D::Holds(const Collider2D& collider, Vec2 point) {
  Sync();
  BodyEntry* entry = Find(collider.gameObject());
  if (!entry) return false;
  for (const auto& c : entry->colliders)
    if (c->collider == &collider)
      return std::any_of(c->fixtures.begin(), c->fixtures.end(),
                         [&](b2Fixture* f) { return f->TestPoint(ToB2(point)); });
  return false;
}

void World2D::WriteBack(BodyEntry& entry) {
  if (!entry.rigidbody || entry.body->GetType() == b2_staticBody || !entry.body->IsAwake()) return;
  GameObject& object = *entry.object;
  const b2Vec2 p = entry.body->GetPosition();
  // Box2D knows no depth, so the object keeps its own z. With fixed rotation the object's rotation
  // is left untouched, tilt about x and y included.
  object.SetPosition({p.x, p.y, object.Position().z});
  if (!entry.rigidbody->fixed_rotation) object.SetRotation(Quat::Euler({0, 0, entry.body->GetAngle() * kRad2Deg}));
  // Read back from the object, not taken from the body: SyncBody() compares exactly, and a
  // rounding difference would look like a move.
  entry.synced_position = object.Position();
  entry.synced_angle = WorldAngle(object);
}

void World2D::Step() {
  Sync();
  world_.Step(static_cast<float>(engine_->Time().fixed_delta), kVelocityIterations, kPositionIterations);
  for (auto& entry : bodies_) WriteBack(*entry);
}

void World2D::Record(b2Contact* contact, int change) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  if (!a->IsSensor() && !b->IsSensor()) return;
  auto* ca = reinterpret_cast<ColliderEntry*>(a->GetUserData().pointer);
  auto* cb = reinterpret_cast<ColliderEntry*>(b->GetUserData().pointer);
  if (!ca || !cb || ca == cb) return;
  // Orders the pair by id, so both fixture orders reach the same key and the earlier enabled
  // collider is first.
  if (ca->id > cb->id) std::swap(ca, cb);
  const PairKey key{ca->id, cb->id};
  PairState& pair = pairs_[key];
  if (!pair.first) {
    pair.first = ca->handle;
    pair.second = cb->handle;
  }
  // Counts pieces, not colliders: with two pieces touching, one leaving gives 2 - 1 = 1 and no
  // exit. A rebuild inside Step() may drop the count to 0 and raise it again in the same step,
  // which announces nothing. The floor keeps an end that meets a fresh pair from giving -1.
  pair.touching = std::max(0, pair.touching + change);
  if (!pair.changed) {
    pair.changed = true;
    changed_pairs_.push_back(key);
  }
}

namespace {

void Tell(const Handle<Collider2D>& self, const Handle<Collider2D>& other, bool enter) {
  if (!self || !other) return;
  for (TriggerListener2D* listener : self->gameObject().GetComponents<TriggerListener2D>()) {
    // The listener interface is no Component itself, so the cast is needed to ask whether it is
    // enabled. `other` is tested again for each listener because an earlier one may have destroyed
    // it.
    auto* component = dynamic_cast<Component*>(listener);
    if (!component || !component->IsActiveAndEnabled() || !other) continue;
    try {
      if (enter) listener->OnTriggerEnter2D(*other);
      else listener->OnTriggerExit2D(*other);
    } catch (...) {
      // Reported and passed over, so one throwing listener does not keep the rest from their
      // notices.
      UnhandledErrors::Report(std::current_exception());
    }
  }
}

bool HasTrigger(const std::vector<std::unique_ptr<World2D::ColliderEntry>>& colliders) {
  return std::any_of(colliders.begin(), colliders.end(), [](const auto& c) { return c->collider->is_trigger; });
}

}  // namespace

// Collects all notices before the first call, because listeners can change pairs_ and
// changed_pairs_. Changes they cause are recorded for the next delivery.
void World2D::DeliverNotices() {
  struct Notice {
    Handle<Collider2D> first, second;
    bool enter;
  };
  std::vector<Notice> notices;
  auto changed = std::move(changed_pairs_);
  changed_pairs_.clear();
  std::sort(changed.begin(), changed.end());  // pairs in the order their colliders were enabled
  for (const PairKey& key : changed) {
    auto it = pairs_.find(key);
    if (it == pairs_.end()) continue;
    PairState& pair = it->second;
    pair.changed = false;
    const bool touching = pair.touching > 0;
    const bool alive = pair.first && pair.second;
    // Compares with what was last announced: a pair that met and parted since then is 0 against
    // false and stays silent.
    if (alive && touching != pair.reported) {
      pair.reported = touching;
      notices.push_back({pair.first, pair.second, touching});
    }
    // Only living pairs that still touch are kept, as their later exit needs the reported state.
    if (!touching || !alive) pairs_.erase(it);
  }
  // Listeners may add or remove colliders, even the last ones; the world stays until the notices are out.
  delivering_ = true;
  for (const Notice& n : notices) {
    Tell(n.first, n.second, n.enter);
    Tell(n.second, n.first, n.enter);
  }
  delivering_ = false;
  // When the last collider is removed while overlapping, its pending exit keeps Empty() false, so
  // the world can be dropped only after this delivery.
  ReleaseWorld2D(*this);  // this world may be gone from here on
}

World2D* FindWorld2D() {
  Engine* engine = Engine::Current();
  return engine ? PerEngine<World2D>::Find(*engine) : nullptr;
}

World2D* FindWorld2D(const Engine& engine) { return PerEngine<World2D>::Find(engine); }

World2D* ObtainWorld2D(Component& component) { return &PerEngine<World2D>::Get(component.engine()); }

void ReleaseWorld2D(World2D& world) { PerEngine<World2D>::DropIfEmpty(world); }

}  // namespace platform::physics_detail
