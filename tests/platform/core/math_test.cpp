/*
 * Checks rotations and matrices by round trips and by points worked out by hand.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(Quat, EulerRoundTripsAndRotates) {
  for (Vec3 e : {Vec3{0, 0, 90}, Vec3{30, 0, 0}, Vec3{10, 20, 30}, Vec3{0, 270, 45}})
    ExpectNear(Quat::Euler(e).ToEuler(), e);
  // A quarter turn about z takes the x axis to the y axis.
  ExpectNear(Quat::Euler({0, 0, 90}).Rotate({1, 0, 0}), {0, 1, 0});
}

TEST(Mat4, TrsInverseUndoesTheTransform) {
  const Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler({0, 0, 30}), {2, 2, 1});
  const Vec3 p{5, -1, 0.5f};
  ExpectNear(m.Inverse().MultiplyPoint(m.MultiplyPoint(p)), p);
  // Scale comes before translation: (1, 1, 1) becomes (2, 2, 2), then (3, 2, 2).
  ExpectNear(Mat4::TRS({1, 0, 0}, {}, {2, 2, 2}).MultiplyPoint({1, 1, 1}), {3, 2, 2});
}

}  // namespace
}  // namespace platform
