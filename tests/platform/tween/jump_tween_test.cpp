/*
 * Tests a jump tween, which adds one or more arcs in y to a straight move in world space. A table
 * compares positions at chosen moments, and a second test covers a jump inside a sequence and one
 * whose object is destroyed.
 */
#include "platform/tween/jump_tween.h"

#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"

namespace platform::testing {
namespace {

struct JumpTweenTest : ::testing::Test {
  // The engine must come first, as the objects below are created from it.
  HeadlessEngine h;
  GameObject* parent = h.engine().CreateObject("parent");
  GameObject* o = h.engine().CreateObject("o", parent);
};

TEST_F(JumpTweenTest, ArcsAboveOrBelowTheStraightPathAndLandsOnTheWorldEnd) {
  struct Row {
    const char* name;
    float power;
    int jumps;
    double at;  // seconds into a one-second jump
    // Arc heights follow 4 * p * (1 - p) * power, with p the progress within one jump: a quarter
    // in, 4 * 0.25 * 0.75 * 10 = 7.5. With two jumps p starts over at half time, where the height
    // is 0.
    Vec3 expected;
  };
  // From world (0, 0, 0) to (64, 32, 0), linearly: the path point is (64 t, 32 t).
  const Row rows[] = {
      {"one jump, top of the arc", 10, 1, 0.5, {32, 16 + 10, 0}},
      {"one jump, a quarter in", 10, 1, 0.25, {16, 8 + 7.5f, 0}},
      {"two jumps, top of the first", 10, 2, 0.25, {16, 8 + 10, 0}},
      {"two jumps, between the arcs", 10, 2, 0.5, {32, 16, 0}},
      {"a negative power dips", -10, 1, 0.5, {32, 16 - 10, 0}},
      {"no jumps count as one", 10, 0, 0.5, {32, 16 + 10, 0}},
      {"the end", 10, 3, 1.0, {64, 32, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The shifted parent makes local and world positions differ, so a jump computed in local space
    // would miss.
    parent->SetLocalPosition({100, 100, 0});
    o->SetPosition({0, 0, 0});
    DOJump(*o, {64, 32, 0}, row.power, row.jumps, 1.0).SetEase(Ease::Linear);
    h.RunFrames(static_cast<int>(row.at * 64));
    EXPECT_NEAR(o->Position().x, row.expected.x, 1e-3);
    EXPECT_NEAR(o->Position().y, row.expected.y, 1e-3);
    // Stops unfinished jumps from moving the shared object during the next row.
    Tweens::KillAll();
  }
}

TEST_F(JumpTweenTest, StartsWhereTheObjectIsWhenItsPlaceInASequenceComesAndDiesWithTheObject) {
  o->SetPosition({0, 0, 0});
  Sequence s = Tweens::Sequence();
  s.Append(DOMove(*o, {10, 0, 0}, 0.5).SetEase(Ease::Linear));
  s.Append(DOJump(*o, {20, 0, 0}, 4, 1, 0.5).SetEase(Ease::Linear));
  h.RunFrames(48);  // a quarter second into the jump, which started at x = 10
  EXPECT_NEAR(o->Position().x, 15, 1e-3);
  EXPECT_NEAR(o->Position().y, 4, 1e-3);
  h.RunFrames(16);
  EXPECT_NEAR(o->Position().x, 20, 1e-3);
  EXPECT_NEAR(o->Position().y, 0, 1e-3);

  Tween alone = DOJump(*o, {0, 0, 0}, 4, 1, 1.0);
  h.engine().Destroy(o);
  h.RunFrames(2);
  EXPECT_FALSE(alone.IsActive());
}

}  // namespace
}  // namespace platform::testing
