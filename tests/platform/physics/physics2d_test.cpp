/*
 * Builds small 2D scenes in a PhysicsFixture, steps them and checks trigger notices, body motion,
 * point queries, collider shapes and target joints. Trigger tests usually step once to settle the
 * scene, then move or switch something and compare the whole list that Step returns, so the order
 * and number of notices count as well as their content. A notice names the hearer first and the
 * other object second; objects made with a false last argument never appear as hearers in the
 * expected lists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/physics/physics_fixture.h"

namespace platform::testing {
namespace {

// Sets size and trigger flag before the caller's next step, and returns the collider so that a
// test can switch it off later.
BoxCollider2D* Box(GameObject* o, Vec2 size, bool trigger) {
  auto* box = o->AddComponent<BoxCollider2D>();
  box->size = size;
  box->is_trigger = trigger;
  return box;
}

TEST(Triggers2D, AMovedTriggerEntersAndLeavesAStaticColliderOnceEach) {
  PhysicsFixture f;
  GameObject* wall = f.Make("Wall", {5, 0, 0});
  Box(wall, {1, 1}, false);
  GameObject* probe = f.Make("Probe", {0, 0, 0});
  Box(probe, {1, 1}, true);
  // The probe ends at x 0.5 and the wall begins at 4.5, so nothing touches.
  EXPECT_EQ(f.Step(3), Notices{});

  // The probe now spans x 4 to 5 and the wall 4.5 to 5.5. Neither object has a Rigidbody2D; moving
  // the trigger is enough to start the pair.
  probe->SetPosition({4.5f, 0, 0});  // overlapping half the wall
  EXPECT_EQ(f.Step(), (Notices{"Wall enter Probe", "Probe enter Wall"})) << "both objects hear, each of the other";
  probe->SetPosition({5.2f, 0.1f, 0});
  EXPECT_EQ(f.Step(5), Notices{}) << "staying inside gives no more notices";

  // The probe's left side is now at 7.5, clear of the wall's right side at 5.5.
  probe->SetPosition({8, 0, 0});
  EXPECT_EQ(f.Step(), (Notices{"Wall exit Probe", "Probe exit Wall"}));
  EXPECT_EQ(f.Step(3), Notices{});
  EXPECT_EQ(probe->Position(), Vec3(8, 0, 0)) << "physics never moves a moved trigger by itself";
}

TEST(Triggers2D, NoticesComeAfterTheStepAndRebuildingATouchingBodyGivesNone) {
  PhysicsFixture f;
  GameObject* zone = f.Make("Zone", {0, 0, 0});
  Box(zone, {2, 2}, true);
  GameObject* ball = f.Make("Ball", {0, 5, 0});
  ball->AddComponent<CircleCollider2D>()->radius = 0.5f;
  ball->AddComponent<Rigidbody2D>()->gravity_scale = 0;
  f.Step();

  std::vector<std::string> order;
  {
    // Runs in the physics phase, where the notice list must still be empty although the overlap
    // already exists. The second hook, in the notices phase, must find both entries.
    ScopedConnection physics = f.h.engine().AddHook(
        Phase::Physics, [&] { order.push_back("after the step: " + std::to_string(f.notices.size())); });
    ScopedConnection told = f.h.engine().AddHook(
        Phase::PhysicsNotices, [&] { order.push_back("after the notices: " + std::to_string(f.notices.size())); });
    // With radius 0.5 the ball covers y 0 to 1, inside the zone's -1 to 1.
    ball->SetPosition({0, 0.5f, 0});
    EXPECT_EQ(f.Step(), (Notices{"Zone enter Ball", "Ball enter Zone"}));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"after the step: 0", "after the notices: 2"}));

  // Its body made anew (fixtures gone and back) while it stays inside: the pair never stopped touching.
  zone->AddComponent<Rigidbody2D>()->body_type = BodyType2D::Kinematic;
  // At radius 0.6 the ball reaches y 1.1 but still overlaps the zone. If either rebuild lost track
  // of the pair, an exit or a second enter would show up in the two steps below.
  ball->GetComponent<CircleCollider2D>()->radius = 0.6f;
  EXPECT_EQ(f.Step(2), Notices{});
}

TEST(Triggers2D, OneNoticePerPairTwoPairsGiveTwo) {
  PhysicsFixture f;
  GameObject* sweep = f.Make("Sweep", {0, 0, 0});
  Box(sweep, {6, 1}, true);
  GameObject* a = f.Make("A", {10, 0, 0}, false);
  Box(a, {1, 1}, false);
  GameObject* b = f.Make("B", {12, 0, 0}, false);
  Box(b, {1, 1}, false);
  // A zig-zag edge whose segments the sweep crosses three times: still one pair.
  GameObject* zig = f.Make("Zig", {-10, 0, 0}, false);
  // Each segment runs between y -1 and 1, so each crosses the sweep's band of -0.5 to 0.5.
  // Counting contacts by segment instead of by collider would give three enters.
  zig->AddComponent<EdgeCollider2D>()->SetPoints({{-1, -1}, {-0.5f, 1}, {0, -1}, {0.5f, 1}});
  f.Step();

  // Six units wide, the sweep spans x 8 to 14, which takes in A at 9.5 to 10.5 and B at 11.5 to
  // 12.5.
  sweep->SetPosition({11, 0, 0});  // over A and B at once
  EXPECT_EQ(f.Step(), (Notices{"Sweep enter A", "Sweep enter B"}));
  sweep->SetPosition({-10, 0, 0});  // off both, onto the edge's three segments
  // Exits are expected before enters when one step brings both.
  EXPECT_EQ(f.Step(), (Notices{"Sweep exit A", "Sweep exit B", "Sweep enter Zig"}));
}

TEST(Triggers2D, PolygonCollidersFollowTheirOutlineConcaveOrNot) {
  PhysicsFixture f;
  // An L: the notch at the top right is outside it.
  GameObject* ell = f.Make("Ell", {0, 0, 0});
  ell->AddComponent<PolygonCollider2D>()->points = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};
  ell->GetComponent<PolygonCollider2D>()->is_trigger = true;
  GameObject* tri = f.Make("Tri", {20, 0, 0});
  tri->AddComponent<PolygonCollider2D>()->points = {{0, 0}, {0, 2}, {2, 0}};  // clockwise: taken either way round
  GameObject* dot = f.Make("Dot", {30, 0, 0});
  auto* dot_circle = dot->AddComponent<CircleCollider2D>();
  dot_circle->radius = 0.2f;
  dot_circle->is_trigger = true;
  // Without gravity the dot stays where each case puts it instead of falling between steps.
  dot->AddComponent<Rigidbody2D>()->gravity_scale = 0;
  f.Step();

  // The cases run in order on the same dot, and each expectation depends on where the previous
  // case left it. Moving from the upright arm to the foot gives nothing because the Ell pair is
  // still touching, so reordering or inserting a case changes its neighbours' results.
  const struct {
    Vec3 where;
    Notices expected;
  } cases[] = {
      {{3, 3, 0}, {}},                                     // in the notch, inside the L's hull
      {{0.5f, 3, 0}, {"Ell enter Dot", "Dot enter Ell"}},  // the upright arm
      {{3, 0.5f, 0}, {}},                                  // the foot: still inside the same pair
      {{3, 3, 0}, {"Ell exit Dot", "Dot exit Ell"}},
      {{20.5f, 0.5f, 0}, {"Tri enter Dot", "Dot enter Tri"}},  // a clockwise outline works the same
      {{21.8f, 1.8f, 0}, {"Tri exit Dot", "Dot exit Tri"}},    // beyond the slanted side
  };
  for (const auto& c : cases) {
    dot->SetPosition(c.where);
    EXPECT_EQ(f.Step(), c.expected) << c.where.x << ", " << c.where.y;
  }
  // Asks the collider directly, with the dot far away, so the outline is checked apart from the
  // notices.
  EXPECT_TRUE(ell->GetComponent<PolygonCollider2D>()->OverlapPoint({0.5f, 3}));
  EXPECT_FALSE(ell->GetComponent<PolygonCollider2D>()->OverlapPoint({3, 3}));
}

TEST(Triggers2D, ADisabledColliderTakesNoPartAndDisablingOneInsideGivesItsExit) {
  PhysicsFixture f;
  GameObject* wall = f.Make("Wall", {0, 0, 0});
  BoxCollider2D* wall_box = Box(wall, {2, 2}, false);
  GameObject* probe = f.Make("Probe", {5, 0, 0});
  BoxCollider2D* probe_box = Box(probe, {1, 1}, true);
  // Disabled before the first step, so the wall is enabled again only after the probe's collider
  // is in place. That later enabling decides who hears first.
  wall_box->SetEnabled(false);
  f.Step();

  probe->SetPosition({0, 0, 0});
  EXPECT_EQ(f.Step(3), Notices{}) << "a disabled collider is not there";
  wall_box->SetEnabled(true);
  EXPECT_EQ(f.Step(), (Notices{"Probe enter Wall", "Wall enter Probe"})) << "the probe's collider came first";
  // The exit keeps the order of the enter, probe first. Enabling the probe again puts it behind
  // the wall, so the next enter lists the wall first.
  probe_box->SetEnabled(false);
  EXPECT_EQ(f.Step(), (Notices{"Probe exit Wall", "Wall exit Probe"}));
  // The point is the box's own centre, so only its being disabled can make this false.
  EXPECT_FALSE(probe_box->OverlapPoint({0, 0}));

  probe_box->SetEnabled(true);
  EXPECT_EQ(f.Step(), (Notices{"Wall enter Probe", "Probe enter Wall"})) << "the moved trigger is still one";
  // The pair is touching at this moment, yet the wall gets no exit, unlike when the collider was
  // merely disabled.
  f.h.engine().DestroyImmediate(probe);
  EXPECT_EQ(f.Step(), Notices{}) << "a destroyed collider is gone without a word";
}

// A listener that switches off every collider of its object when it hears anything.
struct SwitchOff final : Component, TriggerListener2D {
  // Disables the colliders while the notices of the same step are still being handed out, so the
  // other object is then told about a collider that is already off.
  void OnTriggerEnter2D(Collider2D&) override {
    for (Collider2D* c : gameObject().GetComponents<Collider2D>()) c->SetEnabled(false);
    ++heard;
  }
  void OnTriggerExit2D(Collider2D&) override { ++heard; }
  // Counts enters and exits alike, so a touch that begins and ends adds two.
  int heard = 0;
};

TEST(Triggers2D, ListenersMayRemoveTheLastCollidersWhileNoticesAreOut) {
  PhysicsFixture f;
  GameObject* a = f.Make("A", {0, 0, 0}, false);
  Box(a, {1, 1}, true);
  auto* a_listener = a->AddComponent<SwitchOff>();
  GameObject* b = f.Make("B", {5, 0, 0}, false);
  Box(b, {1, 1}, true);
  auto* b_listener = b->AddComponent<SwitchOff>();
  f.Step();
  // The unit boxes now overlap by 0.8, and each side should hear one enter.
  b->SetPosition({0.2f, 0, 0});
  f.Step();
  EXPECT_EQ(a_listener->heard, 1);
  EXPECT_EQ(b_listener->heard, 1) << "the second object still hears after the first removed its collider";
  f.Step(2);
  // One enter and one exit for each of the two listeners make four; the second of the two steps
  // must add nothing.
  EXPECT_EQ(a_listener->heard + b_listener->heard, 4) << "then each hears the exit";
  // Both boxes covered this point, so a null result shows that queries skip disabled colliders.
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
}

TEST(Bodies2D, EachKindOfBodyMovesAsItShould) {
  PhysicsFixture f;
  GameObject* faller = f.Make("Faller", {0, 10, 0}, false);
  faller->AddComponent<BoxCollider2D>();
  auto* falling = faller->AddComponent<Rigidbody2D>();
  GameObject* floating = f.Make("Float", {5, 10, 0}, false);
  floating->AddComponent<BoxCollider2D>();
  floating->AddComponent<Rigidbody2D>()->gravity_scale = 0;
  GameObject* carried = f.Make("Carried", {10, 10, 0}, false);
  carried->AddComponent<BoxCollider2D>();
  auto* kinematic = carried->AddComponent<Rigidbody2D>();
  kinematic->body_type = BodyType2D::Kinematic;
  GameObject* ground = f.Make("Ground", {0, 0, 0}, false);
  ground->AddComponent<BoxCollider2D>()->size = {40, 1};

  // Half a second in 25 steps makes each step 0.02 seconds.
  f.Step(25);  // half a second
  EXPECT_LT(faller->Position().y, 9.0f) << "a dynamic body falls";
  EXPECT_LT(falling->Velocity().y, -3.0f);
  EXPECT_FLOAT_EQ(floating->Position().y, 10) << "without gravity it stays";
  EXPECT_FLOAT_EQ(carried->Position().y, 10) << "a kinematic body has no gravity";

  kinematic->SetVelocity({2, 0});
  carried->SetPosition({20, 10, 0});  // moved by code: the body follows before the next step
  f.Step(25);
  // Setting the position keeps the velocity: 20 plus 2 units a second for half a second is 21.
  EXPECT_NEAR(carried->Position().x, 21, 0.05f);
  f.Step(150);
  // The ground's top is at y 0.5 and the faller's box reaches half a unit below its centre, so it
  // rests at 1.0.
  EXPECT_NEAR(faller->Position().y, 1.0f, 0.05f) << "it comes to rest on the ground";
  EXPECT_NEAR(faller->Position().x, 0, 0.01f);
}

TEST(Queries2D, OverlapPointOrdersByDepthThenEnableOrder) {
  PhysicsFixture f;
  GameObject* back = f.Make("Back", {0, 0, 2}, false);
  Box(back, {4, 4}, false);
  GameObject* front = f.Make("Front", {0, 0, -1}, false);
  front->AddComponent<CircleCollider2D>()->radius = 1;
  GameObject* same_a = f.Make("SameA", {0, 0, 2}, false);
  Box(same_a, {4, 4}, true);
  GameObject* line = f.Make("Line", {0, 0, -5}, false);
  // At z -5 the edge is nearest of all and passes through the origin, so it would head the list if
  // edges could hold a point.
  line->AddComponent<EdgeCollider2D>()->SetPoints({{-3, 0}, {3, 0}});

  auto names = [](const std::vector<Collider2D*>& all) {
    std::vector<std::string> out;
    for (Collider2D* c : all) out.push_back(c->gameObject().Name());
    return out;
  };
  // Smaller z comes first: -1 for Front, then 2 for Back and SameA. SameA is a trigger, and
  // queries still report it.
  EXPECT_EQ(names(Physics2D::OverlapPointAll({0, 0})), (std::vector<std::string>{"Front", "Back", "SameA"}))
      << "the edge holds no point; at equal depth the one enabled first comes first";
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0})->gameObject().Name(), "Front");
  // This point is about 2.1 from the centre, outside Front's radius of 1 but inside the boxes,
  // which reach 2 each way.
  EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 1.5f})->gameObject().Name(), "Back");
  EXPECT_EQ(Physics2D::OverlapPoint({9, 9}), nullptr);

  front->SetPosition({9, 9, -1});  // queries see objects where they are now
  // No step has run since the move, so the query itself must pick up the new position.
  EXPECT_EQ(Physics2D::OverlapPoint({9, 9})->gameObject().Name(), "Front");
  back->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(names(Physics2D::OverlapPointAll({0, 0})), std::vector<std::string>{"SameA"});
}

TEST(Colliders2D, EdgePointsAreReadAndSetAndBadShapesAreRefused) {
  PhysicsFixture f;
  GameObject* rail = f.Make("Rail", {0, 0, 0});
  auto* edge = rail->AddComponent<EdgeCollider2D>();
  // A new edge already has two points, the unit-long line that is read back below.
  EXPECT_EQ(edge->PointCount(), 2);
  EXPECT_FALSE(edge->SetPoints({{1, 1}}));
  EXPECT_FALSE(edge->SetPoints({{0, 0}, {NAN, 1}}));
  EXPECT_EQ(edge->GetPoints(), (std::vector<Vec2>{{-0.5f, 0}, {0.5f, 0}})) << "refused points change nothing";
  ASSERT_TRUE(edge->SetPoints({{0, 0}, {0, 0}, {10, 0}, {10, 10}}));
  EXPECT_EQ(edge->PointCount(), 4) << "a repeated point stays among the points";

  // The probe starts on the upright segment from (10, 0) to (10, 10), yet the first step reports
  // no enter. Only the move to x 10.2, where it still overlaps, brings the notices.
  GameObject* probe = f.Make("Probe", {10, 5, 0});
  Box(probe, {1, 1}, true);
  f.Step();
  EXPECT_EQ(f.notices, Notices{}) << "nothing yet: placed before any step";
  probe->SetPosition({10.2f, 5, 0});
  EXPECT_EQ(f.Step(), (Notices{"Rail enter Probe", "Probe enter Rail"})) << "the new upright segment";

  GameObject* flat = f.Make("Flat", {0, 0, 0}, false);
  Box(flat, {0, 2}, false);
  GameObject* bow = f.Make("Bow", {0, 0, 0}, false);
  // The side from (4, 0) to (1, 3) and the closing side from (3, 3) to (0, 0) cross at (2, 2).
  bow->AddComponent<PolygonCollider2D>()->points = {{0, 0}, {4, 0}, {1, 3}, {3, 3}};
  f.Step();
  EXPECT_TRUE(f.h.log().Contains("BoxCollider2D on \"Flat\" takes no part in physics: the box has no size"));
  EXPECT_TRUE(f.h.log().Contains("PolygonCollider2D on \"Bow\" takes no part in physics: the polygon's sides cross"));
}

TEST(Joints2D, ATargetJointPullsItsAnchorToTheTargetOnlyWithAutomaticTargetOff) {
  PhysicsFixture f;
  GameObject* crate = f.Make("Crate", {0, 0, 0}, false);
  crate->AddComponent<BoxCollider2D>();
  auto* body = crate->AddComponent<Rigidbody2D>();
  body->gravity_scale = 0;
  // Keeps the anchor exactly half a unit to the right of the centre, which the expected positions
  // below rely on.
  body->fixed_rotation = true;
  auto* joint = crate->AddComponent<TargetJoint2D>();
  joint->anchor = {0.5f, 0};
  f.Step(30);
  EXPECT_EQ(crate->Position(), Vec3(0, 0, 0)) << "an automatic target follows the anchor: nothing pulls";
  EXPECT_EQ(joint->target, Vec2(0.5f, 0));

  joint->auto_configure_target = false;
  // The joint brings the anchor to the target, not the centre: 4.5 minus 0.5 leaves the crate at x
  // 4, y 2.
  joint->target = {4.5f, 2};
  f.Step(150);
  EXPECT_NEAR(crate->Position().x, 4, 0.05f) << "the anchor, half a unit right of the centre, reaches the target";
  EXPECT_NEAR(crate->Position().y, 2, 0.05f);

  joint->SetEnabled(false);
  // With no gravity, leftover speed would keep the crate drifting and hide whether the joint still
  // pulls.
  body->SetVelocity({0, 0});
  joint->target = {-10, 0};
  f.Step(30);
  EXPECT_NEAR(crate->Position().x, 4, 0.05f) << "a disabled joint pulls nothing";

  GameObject* loose = f.Make("Loose", {0, 0, 0}, false);
  loose->AddComponent<TargetJoint2D>();
  f.Step();
  EXPECT_TRUE(f.h.log().Contains("TargetJoint2D on \"Loose\" needs an enabled Rigidbody2D on its object"));
}

}  // namespace
}  // namespace platform::testing
