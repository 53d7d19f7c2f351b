/*
 * Implements rotations as quaternions and transforms as 4x4 matrices. Euler builds a quaternion
 * from three axis rotations, ToEuler takes it apart again, and TRS expands one into matrix entries
 * together with scale and translation. In quaternion and matrix products alike the right operand
 * acts first. The rotation code expects unit quaternions, and products are not normalised again.
 */
#include "platform/core/math.h"

namespace platform {

Quat Quat::AxisAngle(Vec3 axis, float degrees) {
  const float len = axis.Length();
  // A zero axis has no direction, so the result is the identity rotation instead of a division by
  // zero.
  if (len == 0) return {};
  const float half = degrees * kDeg2Rad * 0.5f;
  // Dividing by the length lets callers pass an axis of any length. For 90 degrees about {0, 2,
  // 0}, half is 45 degrees, s is about 0.354, and y and w both come out near 0.707.
  const float s = std::sin(half) / len;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) { return AxisAngle({0, 1, 0}, d.y) * AxisAngle({1, 0, 0}, d.x) * AxisAngle({0, 0, 1}, d.z); }

Vec3 Quat::ToEuler() const {
  // Inverse of Y * X * Z: read the angles off the rotation matrix.
  const float sinx = 2 * (w * x - y * z);
  float ex, ey, ez;
  // With X at plus or minus 90 degrees, Y and Z turn about the same line and only their
  // combination can be recovered. Z is set to 0 and Y takes the whole turn: Euler {90, 30, 10}
  // reads back as {90, 20, 0}, the same rotation.
  if (std::fabs(sinx) >= 0.99999f) {
    ex = std::copysign(kPi / 2, sinx);
    ey = 2 * std::atan2(y, w);
    ez = 0;
  } else {
    ex = std::asin(sinx);
    // Both atan2 arguments carry the factor cos(ex), which is positive here and cancels out.
    ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
    ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
  }
  auto wrap = [](float rad) {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 on the next line. Values just under
    // 360 snap to 0, so that a tiny negative rounding error does not read as almost a full turn.
    float deg = std::fmod(rad * kRad2Deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    if (deg >= 359.9995f) deg = 0;
    return deg;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::Rotate(Vec3 v) const {
  const Quat p{v.x, v.y, v.z, 0};
  // Treats the vector as a quaternion with w = 0 and computes q * p * q^-1. Inverse only flips
  // signs, so a quaternion that is not of unit length would also scale the vector by its squared
  // length.
  const Quat r = (*this) * p * Inverse();
  return {r.x, r.y, r.z};
}

// Each of the first three columns is a rotated axis times its scale, so a point is scaled, then
// rotated, then moved. With no rotation, scale {2, 1, 1} and translation {5, 0, 0}, the point {1,
// 0, 0} goes to {7, 0, 0}. The bottom row keeps its identity values.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
  Mat4 r;
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.at(0, 0) = (1 - 2 * (yy + zz)) * s.x;
  r.at(1, 0) = (2 * (xy + wz)) * s.x;
  r.at(2, 0) = (2 * (xz - wy)) * s.x;
  r.at(0, 1) = (2 * (xy - wz)) * s.y;
  r.at(1, 1) = (1 - 2 * (xx + zz)) * s.y;
  r.at(2, 1) = (2 * (yz + wx)) * s.y;
  r.at(0, 2) = (2 * (xz + wy)) * s.z;
  r.at(1, 2) = (2 * (yz - wx)) * s.z;
  r.at(2, 2) = (1 - 2 * (xx + yy)) * s.z;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, col);
      r.at(row, col) = sum;
    }
  return r;
}

// Takes the point's fourth coordinate as 1, so translation applies. The bottom row is ignored and
// there is no perspective divide.
Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
          at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
          at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// Leaves out the translation column, as suits directions and offsets; scale still applies.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Mat4 Mat4::Inverse() const {
  // Cofactor expansion of a 4x4 matrix.
  const float* a = m;
  // Filled with the adjugate, which becomes the inverse once divided by the determinant.
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // Reuses the cofactors: row 0 of the adjugate times column 0 of the matrix gives the
  // determinant.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Only an exact zero counts as singular, as for an unrotated TRS with a zero scale component.
  if (det == 0) return {};
  Mat4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

}  // namespace platform
