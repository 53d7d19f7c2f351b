/*
 * Pins 3D physics at three levels: bare shape tests, colliders turned into world shapes, and
 * trigger notices from a running engine. The shape tests sit a hair on either side of contact, so
 * they fix both the geometry and its tolerance. The trigger test moves objects by hand, steps the
 * fixture and compares the notices of just those frames, because each step hands over its log and
 * empties it.
 */
#include <gtest/gtest.h>

#include "tests/platform/physics/physics_fixture.h"

namespace platform::testing {
namespace {

// The turn goes into the axes alone. The half sizes stay 0.5 at any angle, measured along the
// turned axes.
OrientedBox UnitBox(Vec3 center, float z_degrees = 0) {
  OrientedBox box;
  box.center = center;
  const Quat q = Quat::Euler({0, 0, z_degrees});
  box.axes[0] = q.Rotate({1, 0, 0});
  box.axes[1] = q.Rotate({0, 1, 0});
  box.axes[2] = q.Rotate({0, 0, 1});
  box.half = {0.5f, 0.5f, 0.5f};
  return box;
}

// Upright: from y - half_segment to y + half_segment.
Capsule Upright(Vec3 center, float half_segment, float radius) {
  // The radius adds to both ends, so the full height is 2 * (half_segment + radius). A
  // half_segment of 0 makes a ball.
  return {center - Vec3(0, half_segment, 0), center + Vec3(0, half_segment, 0), radius};
}

// A box turned 45 degrees reaches half its diagonal, so contact comes at 0.5 + 0.7071 = 1.2071.
// The ball at (0.8, 0.8) is 0.3 * sqrt(2) = 0.424 from the corner at (0.5, 0.5), between the radii
// 0.43 and 0.42. A test that merely widened the box by the radius would take both.
TEST(Overlap3D, VolumesThatTouchOverlapAndAHairApartDoNot) {
  const OrientedBox box = UnitBox({0, 0, 0});
  const struct {
    const char* what;
    bool overlaps;
  } results[] = {
      {"box side by side, touching", Overlaps(box, UnitBox({1, 0, 0}))},
      {"box side by side, apart", !Overlaps(box, UnitBox({1.001f, 0, 0}))},
      {"box turned 45 degrees, corner touching", Overlaps(box, UnitBox({1.2071f, 0, 0}, 45))},
      {"box turned 45 degrees, corner apart", !Overlaps(box, UnitBox({1.2111f, 0, 0}, 45))},
      {"box inside box", Overlaps(box, UnitBox({0.1f, 0.1f, 0.1f}))},
      {"capsule's side touching the box", Overlaps(box, Upright({1, 0, 0}, 0.5f, 0.5f))},
      {"capsule's side apart", !Overlaps(box, Upright({1.001f, 0, 0}, 0.5f, 0.5f))},
      {"capsule's cap touching the top", Overlaps(box, Upright({0.2f, 1.5f, 0}, 0.5f, 0.5f))},
      {"capsule's cap apart", !Overlaps(box, Upright({0.2f, 1.501f, 0}, 0.5f, 0.5f))},
      {"ball near the corner, reaching it", Overlaps(box, Upright({0.8f, 0.8f, 0}, 0, 0.43f))},
      {"ball near the corner, short of it", !Overlaps(box, Upright({0.8f, 0.8f, 0}, 0, 0.42f))},
      {"capsule through the box", Overlaps(box, Capsule{{-3, 0, 0}, {3, 0, 0}, 0.01f})},
      {"capsules side by side, touching", Overlaps(Upright({0, 0, 0}, 1, 0.5f), Upright({1, 0.3f, 0}, 1, 0.5f))},
      {"capsules side by side, apart", !Overlaps(Upright({0, 0, 0}, 1, 0.5f), Upright({1.002f, 0, 0}, 1, 0.5f))},
      {"capsules end to end, touching", Overlaps(Upright({0, 0, 0}, 1, 0.5f), Upright({0, 3, 0}, 1, 0.5f))},
      {"capsules crossed", Overlaps(Capsule{{-2, 0, 0}, {2, 0, 0}, 0.1f}, Capsule{{0, -2, 0.2f}, {0, 2, 0.2f}, 0.1f})},
      {"capsules crossed, apart",
       !Overlaps(Capsule{{-2, 0, 0}, {2, 0, 0}, 0.1f}, Capsule{{0, -2, 0.21f}, {0, 2, 0.21f}, 0.1f})},
  };
  for (const auto& r : results) EXPECT_TRUE(r.overlaps) << r.what;
  // Both segments have shrunk to points, so neither has a direction to project on.
  EXPECT_FLOAT_EQ(SegmentDistance({0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 0}), 5);
  // The nearest point lies inside the segment, at x = 2 against the face at 0.5. Both ends are
  // farther away.
  EXPECT_FLOAT_EQ(SegmentBoxDistance({2, -5, 0}, {2, 5, 0}, box), 1.5f);
}

TEST(Colliders3D, VolumesTakeTheirObjectsPlaceTurnAndScale) {
  HeadlessEngine h;
  GameObject* tile = h.engine().CreateObject("Tile");
  tile->SetPosition({100, 50, 0});
  tile->SetLocalScale({100, 100, 1});  // a UI tile: layout units are pixels
  GameObject* rock = h.engine().CreateObject("Rock", tile);
  rock->SetLocalPosition({2, 0, 0});
  rock->SetLocalEulerAngles({0, 0, 90});
  auto* box = rock->AddComponent<BoxCollider3D>();
  box->size = {2, 1, 1};
  box->center = {0.5f, 0, 0};
  // The rock stands at (100 + 2 * 100, 50). The box's offset of 0.5 becomes 50 units and the 90
  // degree turn sends it from x to y, giving (300, 100).
  const OrientedBox b = box->WorldBox();
  EXPECT_NEAR(b.center.x, 300, 1e-3f);
  EXPECT_NEAR(b.center.y, 100, 1e-3f) << "the centre turns with the object";
  EXPECT_EQ(b.half, Vec3(100, 50, 0.5f));
  EXPECT_NEAR(b.axes[0].y, 1, 1e-6f);

  auto* river = rock->AddComponent<CapsuleCollider3D>();
  river->direction = CapsuleAxis::X;
  river->radius = 0.25f;
  river->height = 3;
  const Capsule c = river->WorldCapsule();
  EXPECT_FLOAT_EQ(c.radius, 25);
  // The height includes the caps: 3 * 100 - 2 * 25 = 250 between the segment's ends.
  EXPECT_NEAR(Vec3::Distance(c.a, c.b), 250, 1e-3f) << "3 units long, less the two caps";
  river->height = 0.1f;
  // A height of 10 is below the diameter of 50, so the segment stops at zero length instead of
  // turning negative.
  const Capsule ball = river->WorldCapsule();
  EXPECT_EQ(ball.a, ball.b) << "a capsule shorter than its diameter is a ball";
}

TEST(Triggers3D, EnterAndExitOncePerPairWithTheOthersTagAndName) {
  PhysicsFixture f;
  GameObject* runner = f.Make("Runner", {0, 0, 0});
  runner->SetTag("Player");
  runner->AddComponent<BoxCollider3D>()->size = {1, 2, 1};
  GameObject* rock = f.Make("Rock", {5, 0, 0});
  rock->SetTag("Obstacle");
  auto* rock_box = rock->AddComponent<BoxCollider3D>();
  rock_box->is_trigger = true;
  GameObject* river = f.Make("river", {10, 0, 0});
  river->SetTag("River");
  auto* water = river->AddComponent<CapsuleCollider3D>();
  water->is_trigger = true;
  water->direction = CapsuleAxis::Z;
  water->radius = 1;
  water->height = 6;
  GameObject* scenery = f.Make("Hill", {0, 0, 0});
  scenery->AddComponent<BoxCollider3D>();  // not a trigger, nor is the runner: that pair is never told
  EXPECT_EQ(f.Step(), Notices{});

  runner->SetPosition({4.2f, 0, 0});
  EXPECT_EQ(f.Step(), (Notices{"Runner enter Rock #Obstacle", "Rock enter Runner #Player"}));
  runner->SetPosition({4.5f, 0.5f, 0});
  // The pair still overlaps in its new place, and an enter is not repeated while contact lasts.
  EXPECT_EQ(f.Step(4), Notices{});
  runner->SetPosition({8.5f, 0, 0});  // off the rock, touching the river's side (8.5 + 0.5 = 10 - 1)
  // Within one step the exits come before the enters.
  EXPECT_EQ(f.Step(), (Notices{"Runner exit Rock #Obstacle", "Rock exit Runner #Player", "Runner enter river #River",
                               "river enter Runner #Player"}));

  water->SetEnabled(false);
  EXPECT_EQ(f.Step(), (Notices{"Runner exit river #River", "river exit Runner #Player"}));
  EXPECT_EQ(f.Step(2), Notices{}) << "a disabled capsule is not there";
  water->SetEnabled(true);
  EXPECT_EQ(f.Step(), (Notices{"Runner enter river #River", "river enter Runner #Player"})) << "re-enabled, met anew";

  rock_box->SetEnabled(false);
  // The runner now stands where the rock is, but a disabled box gives no enter.
  runner->SetPosition({5, 0, 0});
  EXPECT_EQ(f.Step(), (Notices{"Runner exit river #River", "river exit Runner #Player"}));
  f.h.engine().DestroyImmediate(river);
  // The river's contact had already ended, so destroying it leaves no second exit to tell.
  EXPECT_EQ(f.Step(), Notices{});
}

}  // namespace
}  // namespace platform::testing
