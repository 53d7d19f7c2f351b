/*
 * Drives the drag and hit-test components with a scripted pointer and real frames, then checks
 * positions, flags and announcements. DragObject puts the object where the pointer asks, while
 * DragPhysics2D sets a joint target and leaves it to the physics engine to pull the body there.
 * Pointer input is in screen pixels, 72 to a world unit, and ScreenOfWorld converts world points.
 * Steps inside a test build on one another: where an object was left decides whether the next
 * press hits it.
 */
#include <gtest/gtest.h>

#include "interaction/drag/collider2d_cast_ray.h"
#include "interaction/drag/collider2d_trigger.h"
#include "interaction/drag/drag_object.h"
#include "interaction/drag/drag_physics2d.h"
#include "tests/interaction/drag/drag_fixture.h"

namespace CorvixEngine::testing {
namespace {

TEST(DragObject, MovesOnlyPastFivePixelsAndKeepsTheGrabOffset) {
  DragFixture f;
  GameObject* crate = f.MakeBox("Crate", {0, 0, 0}, {2, 2});
  auto* drag = crate->AddComponent<DragObject>();
  ASSERT_NE(crate->GetComponent<Collider2DCastRay>(), nullptr) << "the hit test it needs comes with it";
  f.Frames();

  const Vec2 grab = kScreenCentre + Vec2{36, 18};  // half a unit right, a quarter up of the centre
  f.Down(grab);
  EXPECT_TRUE(drag->_canDrag);
  // The rows are one running drag, so their order matters. The threshold counts from the last move
  // that took effect: 3 and 4 pixels make sqrt(9 + 16) = 5 from the press, and 10 - 6 = 4 from the
  // third row. Positions count from the press instead, so pixels held back are not lost: 72 / 72 =
  // 1 unit right and 144 / 72 = 2 up.
  const struct {
    Vec2 pointer;
    Vec3 expected;
  } moves[] = {
      {grab + Vec2{5, 0}, {0, 0, 0}},                    // exactly 5 pixels: not yet
      {grab + Vec2{3, 4}, {0, 0, 0}},                    // 5 pixels aslant
      {grab + Vec2{6, 0}, {6 / kPixelsPerUnit, 0, 0}},   // 6 pixels move it
      {grab + Vec2{10, 0}, {6 / kPixelsPerUnit, 0, 0}},  // 4 more from the last move: not yet
      {grab + Vec2{72, 144}, {1, 2, 0}},                 // the grabbed point stays under the pointer
  };
  for (const auto& m : moves) {
    f.Move(m.pointer);
    EXPECT_NEAR(crate->Position().x, m.expected.x, 1e-4f) << m.pointer.x << ", " << m.pointer.y;
    EXPECT_NEAR(crate->Position().y, m.expected.y, 1e-4f) << m.pointer.x << ", " << m.pointer.y;
    EXPECT_NEAR(crate->Position().z, 0, 1e-4f);
  }
  f.Up(grab + Vec2{72, 144});
  EXPECT_FALSE(drag->_canDrag);
  f.Move(grab + Vec2{300, 0});
  EXPECT_NEAR(crate->Position().x, 1, 1e-4f) << "released: it stays";

  // The crate now covers x from 0 to 2, and this press lands at -300 / 72, about -4.2. The move
  // that follows is 100 pixels, far past the threshold.
  f.Down(kScreenCentre + Vec2{-300, 0});  // beside it
  f.Move(kScreenCentre + Vec2{-200, 0});
  EXPECT_FALSE(drag->_canDrag);
  EXPECT_NEAR(crate->Position().x, 1, 1e-4f) << "a press that misses starts no drag";
  f.Up(kScreenCentre + Vec2{-200, 0});

  // CanDrag is the switch a caller sets, _canDrag the state of the current press. This press does
  // hit the crate, left at (1, 2), so without the switch it would end at x = 3.
  drag->CanDrag = false;
  f.Down(DragFixture::ScreenOfWorld({1, 2}));
  f.Move(DragFixture::ScreenOfWorld({3, 2}));
  EXPECT_NEAR(crate->Position().x, 1, 1e-4f) << "switched off";
}

TEST(Collider2DCastRay, SingleHitsOnlyTheFrontColliderGroupHitsAnyUnderThePoint) {
  DragFixture f;
  // Back spans -2 to 2 on both axes at z = 1, Front 0.5 to 1.5 in x at z = 0. A point at x = 1
  // lies in both, with Front in the way.
  GameObject* back = f.MakeBox("Back", {0, 0, 1}, {4, 4});
  auto* cast = back->AddComponent<Collider2DCastRay>();
  GameObject* front = f.MakeBox("Front", {1, 0, 0}, {1, 1});
  GameObject* other = f.MakeBox("Other", {9, 9, 0});
  auto* chosen = other->AddComponent<Collider2DCastRay>();
  chosen->targetCollider = back->GetComponent<platform::Collider2D>()->HandleAs<platform::Collider2D>();
  GameObject* bare = f.h.engine().CreateObject("Bare");
  auto* none = bare->AddComponent<Collider2DCastRay>();
  f.Frames();

  const struct {
    const Collider2DCastRay* cast;
    Vec3 point;
    bool single, group;
  } cases[] = {
      {cast, {-1, 0, 0}, true, true},    // only the back collider there
      {cast, {1, 0, 0}, false, true},    // the front one is nearer the camera
      {cast, {5, 0, 0}, false, false},   // outside both
      {chosen, {-1, 0, 0}, true, true},  // a collider chosen on another object
      {none, {-1, 0, 0}, false, false},  // no collider: always false
  };
  // The last argument picks the mode: false asks whether the collider is the front one under the
  // point, true whether it is there at all. Only the row at x = 1 tells the two apart.
  for (const auto& c : cases) {
    EXPECT_EQ(c.cast->CastRayWithWorldPoint(c.point, false), c.single)
        << c.cast->gameObject().Name() << " " << c.point.x;
    EXPECT_EQ(c.cast->CastRayPoint(c.point, true), c.group) << c.cast->gameObject().Name() << " " << c.point.x;
  }
  EXPECT_TRUE(cast->CastRayWithScreenPoint(Vec3(DragFixture::ScreenOfWorld({-1.5f, 1.5f})), false));
  EXPECT_FALSE(cast->CastRayWithScreenPoint(Vec3(DragFixture::ScreenOfWorld({1, 0})), false));
  EXPECT_EQ(front->GetComponent<platform::Collider2D>(), platform::Physics2D::OverlapPoint({1, 0}));
}

TEST(Collider2DTrigger, AnnouncesEnterAndExitAfterTheStepAndFollowsBoxesOnly) {
  DragFixture f;
  GameObject* zone = f.MakeBox("Zone", {0, 0, 0}, {2, 2});
  zone->GetComponent<platform::BoxCollider2D>()->is_trigger = true;
  auto* trigger = zone->AddComponent<Collider2DTrigger>();
  GameObject* box = f.MakeBox("Box", {5, 0, 0});
  box->AddComponent<platform::Rigidbody2D>()->gravity_scale = 0;
  GameObject* ball = f.h.engine().CreateObject("Ball");
  ball->SetPosition({-5, 0, 0});
  ball->AddComponent<platform::CircleCollider2D>();
  ball->AddComponent<platform::Rigidbody2D>()->gravity_scale = 0;

  std::vector<std::string> order;
  platform::ScopedConnection step = f.h.engine().AddHook(platform::Phase::Physics, [&] { order.push_back("step"); });
  platform::ScopedConnection heard = Collider2DTrigger::ColliderTrigger.Connect(
      [&](Collider2DTrigger& sender, const Collider2DTrigger::ColliderEventArgs& e) {
        order.push_back(sender.gameObject().Name() +
                        (e.state == Collider2DTrigger::ColliderState::IN ? " IN" : " OUT") +
                        (sender.isTrigger ? " box inside" : ""));
      });
  f.Frames();
  order.clear();

  // The loop runs frames until the last entry is something other than a step, so it also copes
  // with frames in which no step ran.
  ball->SetPosition({0.5f, 0, 0});
  while (order.empty() || order.back() == "step") f.Frames();
  EXPECT_EQ(order, (std::vector<std::string>{"step", "Zone IN"})) << "told after the step; a ball sets no flag";
  order.clear();
  box->SetPosition({-0.5f, 0, 0});
  while (order.empty() || order.back() == "step") f.Frames();
  EXPECT_EQ(order.back(), "Zone IN box inside");
  box->SetPosition({5, 0, 0});
  ball->SetPosition({-5, 0, 0});
  // The count needs the exact text "Zone OUT", so the flag must already be cleared when each of
  // the two exits is announced.
  f.Frames(2);
  EXPECT_FALSE(trigger->isTrigger);
  EXPECT_EQ(std::count(order.begin(), order.end(), "Zone OUT"), 2);
}

TEST(DragPhysics2D, APressOnTheBodyDragsItByTheJointUntilTheRelease) {
  DragFixture f;
  GameObject* crate = f.MakeBox("Crate", {0, 0, 0});
  auto* body = crate->AddComponent<platform::Rigidbody2D>();
  body->gravity_scale = 0;
  // A pull off the centre would turn a free body. With the rotation fixed the grabbed point stays
  // 0.25 from the centre on both axes, so a target of (3.25, 1.25) means a body at (3, 1).
  body->fixed_rotation = true;
  auto* drag = crate->AddComponent<DragPhysics2D>();
  auto* joint = crate->GetComponent<platform::TargetJoint2D>();
  ASSERT_NE(joint, nullptr) << "the joint it needs comes with it";
  std::vector<std::string> dragged;
  platform::ScopedConnection enable = DragPhysics2D::DragEnable.Connect(
      [&](GameObject& sender, const EventArgs&) { dragged.push_back(sender.Name()); });
  f.Frames();
  EXPECT_FALSE(joint->Enabled());
  EXPECT_FALSE(joint->auto_configure_target);

  f.Down(DragFixture::ScreenOfWorld({0.25f, 0.25f}));  // off the centre: the anchor is where it was grabbed
  EXPECT_TRUE(drag->moveAllowed);
  EXPECT_TRUE(joint->Enabled());
  EXPECT_NEAR(joint->anchor.x, 0.25f, 1e-5f);
  EXPECT_NEAR(joint->anchor.y, 0.25f, 1e-5f);
  EXPECT_EQ(dragged, std::vector<std::string>{"Crate"});
  f.Move(DragFixture::ScreenOfWorld({3.25f, 1.25f}));
  f.Frames(120);
  EXPECT_NEAR(joint->target.x, 3.25f, 1e-5f);
  EXPECT_NEAR(joint->target.y, 1.25f, 1e-5f);
  EXPECT_NEAR(crate->Position().x, 3, 0.05f) << "the body follows under physics";
  EXPECT_NEAR(crate->Position().y, 1, 0.05f);

  // The switch reaches the joint at the next frame but leaves moveAllowed alone, which follows the
  // press and stays true until the release.
  drag->canDrag = false;
  f.Frames();
  EXPECT_FALSE(joint->Enabled()) << "switched off mid-drag";
  drag->canDrag = true;
  f.Frames();
  EXPECT_FALSE(joint->Enabled()) << "only a new press on the body enables it again";
  EXPECT_TRUE(drag->moveAllowed);
  f.Up(DragFixture::ScreenOfWorld({3.25f, 1.25f}));
  EXPECT_FALSE(drag->moveAllowed);
  EXPECT_FALSE(joint->Enabled());

  f.Down(DragFixture::ScreenOfWorld({-4, -4}));
  EXPECT_FALSE(drag->moveAllowed) << "a press beside the body";
  EXPECT_EQ(dragged.size(), 1u);
}

}  // namespace
}  // namespace CorvixEngine::testing
