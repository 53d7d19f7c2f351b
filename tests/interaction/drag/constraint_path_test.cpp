/*
 * Checks a path made from an edge collider: finding the nearest point on it, turning points into
 * lengths and fractions, and pulling positions onto it. MakePath builds the track and runs a
 * frame, because the path reads its points as the scene starts. The tests then query the path
 * directly, without any pointer input. Pulling positions depends on two switches, one that allows
 * it at all and one that limits it to an area.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "interaction/drag/collider2d_cast_ray.h"
#include "interaction/drag/constraint_path.h"
#include "tests/interaction/drag/drag_fixture.h"

namespace CorvixEngine::testing {
namespace {

// A path object at `position` whose edge collider holds `points` (object space); read as the scene starts.
ConstraintPath* MakePath(DragFixture& f, std::vector<Vec2> points, Vec3 position = {0, 0, 0}) {
  GameObject* track = f.h.engine().CreateObject("Track");
  track->SetPosition(position);
  auto* edge = track->AddComponent<platform::EdgeCollider2D>();
  edge->is_trigger = true;
  edge->SetPoints(std::move(points));
  auto* path = track->AddComponent<ConstraintPath>();
  // Without this frame the path would not have read the collider's points yet.
  f.Frames();
  return path;
}

// Compares with a small tolerance, since projections and lengths are computed in floats.
void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

TEST(ConstraintPath, QueriesAlongAnElbowPath) {
  DragFixture f;
  // The elbow (0, 0) - (10, 0) - (10, 10), its object moved by (2, 3): the path is kept in world coordinates.
  ConstraintPath* path = MakePath(f, {{-2, -3}, {8, -3}, {8, 7}}, {2, 3, 0});
  // The object's position is added to each point: (-2, -3) + (2, 3) = (0, 0).
  ASSERT_EQ(path->edgePoints, (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_FLOAT_EQ(path->GetTotalLength(), 20);

  // The fraction is taken of the whole length of 20. For 0.75 that is 15: 10 use up the first
  // segment and 5 go up the second, giving (10, 5). Fractions beyond 0 and 1 stop at the ends.
  const std::pair<float, Vec2> fractions[] = {{0.25f, {5, 0}},  {0.75f, {10, 5}}, {1, {10, 10}},
                                              {1.5f, {10, 10}}, {-1, {0, 0}},     {0.5f, {10, 0}}};
  for (const auto& [fraction, point] : fractions)
    ExpectNear(path->GetPercentPointOnSegs(fraction), point, "fraction " + std::to_string(fraction));
  EXPECT_TRUE(f.h.log().Contains("(5.00, 0.00)")) << "each answer goes to the debug log";
  EXPECT_TRUE(f.h.log().Contains("(10.00, 5.00)"));

  // The length is measured along the path up to the nearest point. For (11, 4) that point is (10,
  // 4), so 10 + 4 = 14, and 14 / 20 = 0.7. For the tie at (7, 3), the second segment would have
  // given 13 instead of 7.
  const struct {
    Vec2 target, point;
    float length, fraction;
  } nearest[] = {
      {{4, 3}, {4, 0}, 4, 0.2f},   {{12, 12}, {10, 10}, 20, 1}, {{-5, -1}, {0, 0}, 0, 0}, {{11, 4}, {10, 4}, 14, 0.7f},
      {{5, -2}, {5, 0}, 5, 0.25f}, {{7, 3}, {7, 0}, 7, 0.35f},  // as near the first segment as the second: the earlier
                                                                // wins
  };
  for (const auto& n : nearest) {
    const std::string what = std::to_string(n.target.x) + ", " + std::to_string(n.target.y);
    ExpectNear(path->GetIndexPoint(n.target), n.point, what);
    EXPECT_NEAR(path->GetIndexLength(n.target), n.length, 1e-4f) << what;
    EXPECT_NEAR(path->GetIndexPercent(n.target), n.fraction, 1e-5f) << what;
  }
  // Despite its name the method returns a point: the first argument projected onto the segment
  // from the second to the third, held at the segment's ends.
  ExpectNear(path->PointToSegDist({3, 9}, {0, 0}, {0, 4}), {0, 4}, "beyond B");
  ExpectNear(path->PointToSegDist({3, -9}, {0, 0}, {0, 4}), {0, 0}, "before A");
}

TEST(ConstraintPath, ZeroLengthSegmentsAndPathsGiveTheirStartNotNotANumber) {
  DragFixture f;
  // The first segment has no length, so a projection that divided by it would give not-a-number,
  // which would then spread into the lengths and fractions.
  ConstraintPath* repeated = MakePath(f, {{0, 0}, {0, 0}, {10, 0}});
  ExpectNear(repeated->PointToSegDist({3, 4}, {2, 2}, {2, 2}), {2, 2}, "a zero segment projects to its start");
  ExpectNear(repeated->GetIndexPoint({-3, 4}), {0, 0}, "nearest the repeated start");
  EXPECT_FLOAT_EQ(repeated->GetIndexLength({6, 1}), 6);
  EXPECT_FLOAT_EQ(repeated->GetTotalLength(), 10);

  // Here the total length is zero as well, so the fraction cannot be found by dividing by it.
  ConstraintPath* point = MakePath(f, {{3, 3}, {3, 3}, {3, 3}});
  EXPECT_FLOAT_EQ(point->GetTotalLength(), 0);
  EXPECT_EQ(point->GetIndexPercent({8, 8}), 0) << "a path of no length gives fraction 0";
  EXPECT_EQ(point->GetIndexLength({8, 8}), 0);
  ExpectNear(point->GetIndexPoint({8, 8}), {3, 3}, "its first point");
  ExpectNear(point->GetPercentPointOnSegs(0.5f), {3, 3}, "its first point");
  for (const float v : {point->GetIndexPercent({1, 1}), point->GetPercentPointOnSegs(0.3f).x})
    EXPECT_FALSE(std::isnan(v));
}

// Covers the three forms of ConstraintPosition: one returns the position, one changes it through a
// pointer, and one only reports the fraction along the path. The last two return whether the
// constraint applied.
TEST(ConstraintPath, PositionsAreClampedOnlyWhenAllowedAndInsideTheArea) {
  DragFixture f;
  ConstraintPath* path = MakePath(f, {{0, 0}, {10, 0}, {10, 10}});
  const Vec3 off_path{4, 3, 7};

  // Constraining off: the position stays, the testing forms say no.
  EXPECT_EQ(path->ConstraintPosition(off_path), off_path);
  Vec3 pos = off_path;
  EXPECT_FALSE(path->ConstraintPosition(&pos));
  EXPECT_EQ(pos, off_path);
  // A value no query here would produce, so that a refused call can be seen to leave it alone.
  float percent = 0.9f;
  EXPECT_FALSE(path->ConstraintPosition(off_path, percent));
  EXPECT_EQ(percent, 0.9f);

  path->allowCollider = true;
  EXPECT_EQ(path->ConstraintPosition(off_path), Vec3(4, 0, 0)) << "onto the path, at depth 0";
  ASSERT_TRUE(path->ConstraintPosition(&pos));
  EXPECT_EQ(pos, Vec3(4, 0, 0));
  path->gameObject().SetPosition({0, -3, 0});  // the third form re-reads the path: now (0, -3) - (10, -3) - ...
  ASSERT_TRUE(path->ConstraintPosition(Vec3(10, -3, 0), percent));
  // (10, -3) is now the corner, 10 along a path of 20. With the old points the nearest place would
  // have been the start of the path's first leg only by x, so the re-read is checked directly
  // below.
  EXPECT_FLOAT_EQ(percent, 0.5f);
  EXPECT_EQ(path->edgePoints.front(), Vec2(0, -3));

  // Area constraints without a Collider2DCastRay: every point is outside, said once.
  path->areaConstraints = true;
  EXPECT_EQ(path->ConstraintPosition(off_path), off_path);
  EXPECT_FALSE(path->ConstraintPosition(off_path, percent));
  // Two calls were refused above, but only one warning is written.
  EXPECT_EQ(f.h.log().Lines(platform::LogLevel::Warning),
            std::vector<std::string>{"ConstraintPath on \"Track\": areaConstraints needs a Collider2DCastRay on the "
                                     "same object; every point counts as outside"});

  // With one whose chosen collider is the area around the path's first half.
  GameObject* area = f.MakeBox("Area", {2.5f, -3, 0}, {5, 4});
  area->GetComponent<platform::Collider2D>()->is_trigger = true;
  auto* cast = path->gameObject().AddComponent<Collider2DCastRay>();
  // The box covers x from 0 to 5 and y from -5 to -1. So (2, -2) is inside and drops onto the path
  // at y = -3, while (8, -2) is outside and stays where it is.
  cast->targetCollider = area->GetComponent<platform::Collider2D>()->HandleAs<platform::Collider2D>();
  EXPECT_EQ(path->ConstraintPosition(Vec3(2, -2, 0)), Vec3(2, -3, 0)) << "inside the area";
  EXPECT_EQ(path->ConstraintPosition(Vec3(8, -2, 0)), Vec3(8, -2, 0)) << "outside it";
  ASSERT_TRUE(path->ConstraintPosition(Vec3(4, -1.5f, 0), percent));
  // (4, -1.5) projects to (4, -3), which is 4 / 20 = 0.2 of the path.
  EXPECT_FLOAT_EQ(percent, 0.2f);
}

}  // namespace
}  // namespace CorvixEngine::testing
