#pragma once
// Internal to platform/physics: the 2D world of one engine on Box2D (see physics2d.h for what it does). The
// components register while enabled; the world keeps one body per object and one entry per collider. Main
// thread only.

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/signal.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/engine.h"
#include "platform/scene/handle.h"

namespace platform::physics_detail {

class World2D final : private b2ContactListener {
 public:
  explicit World2D(Engine& engine);
  ~World2D() override;
  World2D(const World2D&) = delete;
  World2D& operator=(const World2D&) = delete;

  Engine& GetEngine() const { return *engine_; }
  bool Attached() const { return step_hook_.Connected(); }
  bool Empty() const { return !delivering_ && bodies_.empty() && joints_.empty() && changed_pairs_.empty(); }

  void Add(Collider2D& collider);
  void Remove(Collider2D& collider);
  void Add(Rigidbody2D& rigidbody);
  void Remove(Rigidbody2D& rigidbody);
  void Add(TargetJoint2D& joint);
  void Remove(TargetJoint2D& joint);

  // Step 1 of physics2d.h: bodies to their objects, changed colliders rebuilt, joints brought up to date.
  void Sync();
  std::vector<Collider2D*> OverlapPointAll(Vec2 point);
  bool Holds(const Collider2D& collider, Vec2 point);
  // The Box2D body of the rigidbody's object; nullptr when it has none.
  b2Body* BodyOf(const Rigidbody2D& rigidbody) const;
  void SetGravity(Vec2 gravity) { world_.SetGravity({gravity.x, gravity.y}); }

  // The world's record of one collider (public for the helpers of world2d.cpp).
  struct ColliderEntry {
    Collider2D* collider = nullptr;
    Handle<Collider2D> handle;
    uint64_t id = 0;  // enable order, never reused
    std::vector<b2Fixture*> fixtures;
    std::vector<float> built_parameters;
    Vec2 built_scale;
    bool built = false;
  };

 private:
  struct BodyEntry {
    GameObject* object = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    b2Body* body = nullptr;
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    Vec3 synced_position;  // the object's pose when last read
    float synced_angle = 0;
    bool moved_trigger = false;  // a stand-alone body made dynamic because its trigger moved
    // The rigidbody's fields as last applied.
    BodyType2D type = BodyType2D::Static;
    float mass = 0, gravity_scale = 0, linear_damping = 0, angular_damping = 0;
    bool fixed_rotation = false;
    bool mass_dirty = true;
  };
  struct JointEntry {
    TargetJoint2D* joint = nullptr;
    b2MouseJoint* b2joint = nullptr;
    b2Body* body = nullptr;  // the body it was made on
    Vec2 anchor;             // the anchor it was made with
    bool warned = false;
  };
  struct PairState {
    Handle<Collider2D> first, second;  // first: the one enabled earlier
    int touching = 0;                  // touching pieces
    bool reported = false;             // touching as last announced
    bool changed = false;              // in changed_pairs_
  };
  using PairKey = std::pair<uint64_t, uint64_t>;

  // b2ContactListener: runs inside the step and when fixtures go; only records.
  void BeginContact(b2Contact* contact) override { Record(contact, +1); }
  void EndContact(b2Contact* contact) override { Record(contact, -1); }
  void Record(b2Contact* contact, int change);

  void Step();
  void DeliverNotices();
  BodyEntry* Find(const GameObject& object) const;
  BodyEntry& Obtain(GameObject& object);
  void DropIfUnused(BodyEntry& entry);
  void MakeBody(BodyEntry& entry);
  void DestroyBody(BodyEntry& entry);
  void MakeMovedTrigger(BodyEntry& entry);
  void Build(BodyEntry& entry, ColliderEntry& collider);
  void DestroyFixtures(BodyEntry& entry, ColliderEntry& collider);
  void ApplyRigidbody(BodyEntry& entry);
  void ApplyMass(BodyEntry& entry);
  void SyncBody(BodyEntry& entry);
  void SyncJoint(JointEntry& entry);
  void WriteBack(BodyEntry& entry);
  void DropJoint(JointEntry& entry);

  Engine* engine_;
  b2World world_;
  b2Body* ground_ = nullptr;  // the fixed end of target joints
  std::vector<std::unique_ptr<BodyEntry>> bodies_;
  std::unordered_map<const GameObject*, BodyEntry*> by_object_;
  std::vector<JointEntry> joints_;
  // Stand-alone objects whose trigger moved: their bodies stay dynamic when made again.
  std::vector<Handle<GameObject>> moved_triggers_;
  uint64_t next_collider_id_ = 1;
  std::map<PairKey, PairState> pairs_;
  std::vector<PairKey> changed_pairs_;
  std::vector<float> scratch_parameters_;
  std::vector<ShapePiece2D> scratch_pieces_;
  bool delivering_ = false;
  ScopedConnection step_hook_, notice_hook_;
};

// The gravity new worlds start with (Physics2D::SetGravity also changes the running one's).
Vec2 Gravity2DSetting();
void SetGravity2DSetting(Vec2 gravity);

World2D* FindWorld2D();  // the running engine's, nullptr when none
World2D* FindWorld2D(const Engine& engine);
World2D* ObtainWorld2D(Component& component);  // the world of the component's engine, made when missing
void ReleaseWorld2D(World2D& world);           // drops it when it holds nothing

}  // namespace platform::physics_detail
