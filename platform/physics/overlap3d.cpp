/*
 * Decides whether boxes and capsules overlap, working in double and returning distances as float.
 * Tests with a capsule measure the distance from its core segment and compare it with the radius;
 * two boxes are compared along separating axes. Each overlap test widens its limit by a relative
 * and an absolute tolerance, so rounding leans towards overlap.
 */
#include "platform/physics/overlap3d.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Rounding of the tests, relative to the sizes involved: volumes this close count as touching.
constexpr double kTolerance = 1e-6;

struct D3 {
  double x = 0, y = 0, z = 0;
};
D3 To(Vec3 v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Half(const OrientedBox& box, int i) { return i == 0 ? box.half.x : (i == 1 ? box.half.y : box.half.z); }

// Squared distance of the closest points of segments p1q1 and p2q2.
double SegmentDistanceSquared(D3 p1, D3 q1, D3 p2, D3 q2) {
  const D3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  // a and e are squared lengths, zero when a segment has shrunk to a point, as for a sphere. The
  // branches below keep such a zero from being a divisor.
  const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  double s = 0, t = 0;
  if (a <= 0 && e <= 0) {
    // both points
  } else if (a <= 0) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = Dot(d1, r);
    if (e <= 0) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = Dot(d1, d2), denom = a * e - b * b;
      // denom is zero for parallel segments. Any s serves as a start then, so 0 is taken and the
      // steps below adjust t and s.
      s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
      // The best t for the chosen s. If it falls beyond an end, t is fixed there and s is worked
      // out again for that end. For (0,0,0)-(1,0,0) and (3,1,0)-(3,2,0), t comes out as -1,
      // becomes 0, s is 1, and the squared distance is 5.
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  const D3 gap = (p1 + d1 * s) - (p2 + d2 * t);
  return Dot(gap, gap);
}

// Distance from a point in the box's frame to the box.
double PointBoxDistance(D3 p, const double half[3]) {
  const double c[3] = {p.x, p.y, p.z};
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    // An axis on which the point is within the box adds nothing, so a point inside gives 0.
    const double out = std::max(std::abs(c[i]) - half[i], 0.0);
    sum += out * out;
  }
  return std::sqrt(sum);
}

}  // namespace

float SegmentDistance(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  return static_cast<float>(std::sqrt(SegmentDistanceSquared(To(p1), To(q1), To(p2), To(q2))));
}

float SegmentBoxDistance(Vec3 a, Vec3 b, const OrientedBox& box) {
  const D3 c = To(box.center);
  auto local = [&](Vec3 p) {
    const D3 d = To(p) - c;
    // Projecting on the axes gives coordinates in the box's frame, with lengths kept, only because
    // the axes are orthonormal.
    return D3{Dot(d, To(box.axes[0])), Dot(d, To(box.axes[1])), Dot(d, To(box.axes[2]))};
  };
  const D3 la = local(a), lb = local(b);
  const double half[3] = {std::abs(box.half.x), std::abs(box.half.y), std::abs(box.half.z)};
  // The distance along the segment is convex: a golden-section search finds its least value.
  auto at = [&](double t) { return PointBoxDistance(la + (lb - la) * t, half); };
  constexpr double kRatio = 0.6180339887498949;
  double lo = 0, hi = 1;
  double x1 = hi - kRatio * (hi - lo), x2 = lo + kRatio * (hi - lo);
  double f1 = at(x1), f2 = at(x2);
  // Each round keeps about 0.618 of the interval and reuses one of the two samples, so it costs
  // one new distance. After 80 rounds the width is about 2e-17.
  for (int i = 0; i < 80; ++i) {
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kRatio * (hi - lo);
      f1 = at(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kRatio * (hi - lo);
      f2 = at(x2);
    }
  }
  // The search only draws near the ends of the segment, so both are measured exactly as well.
  return static_cast<float>(std::min({f1, f2, at(0), at(1)}));
}

bool Overlaps(const Capsule& first, const Capsule& second) {
  const double reach = static_cast<double>(first.radius) + second.radius;
  const double d2 = SegmentDistanceSquared(To(first.a), To(first.b), To(second.a), To(second.b));
  const double limit = reach * (1 + kTolerance) + kTolerance;
  // Squares are compared to save the root. With radii 0.5 and 0.5 the limit is 1.000002.
  return d2 <= limit * limit;
}

bool Overlaps(const OrientedBox& box, const Capsule& capsule) {
  const double d = SegmentBoxDistance(capsule.a, capsule.b, box);
  return d <= capsule.radius * (1 + kTolerance) + kTolerance;
}

// Separating axes: the six face normals and the nine cross products of edge directions.
bool Overlaps(const OrientedBox& a, const OrientedBox& b) {
  double r[3][3], abs_r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The cosine between axis i of a and axis j of b; the table serves all the axes tested
      // below.
      r[i][j] = Dot(To(a.axes[i]), To(b.axes[j]));
      abs_r[i][j] = std::abs(r[i][j]) + kTolerance;  // parallel edges make near-zero cross products
    }
  const D3 d = To(b.center) - To(a.center);
  const double t[3] = {Dot(d, To(a.axes[0])), Dot(d, To(a.axes[1])), Dot(d, To(a.axes[2]))};
  double ea[3], eb[3];
  for (int i = 0; i < 3; ++i) {
    ea[i] = std::abs(Half(a, i));
    eb[i] = std::abs(Half(b, i));
  }
  auto separated = [](double distance, double ra, double rb) {
    return std::abs(distance) > (ra + rb) * (1 + kTolerance) + kTolerance;
  };
  for (int i = 0; i < 3; ++i)
    if (separated(t[i], ea[i], eb[0] * abs_r[i][0] + eb[1] * abs_r[i][1] + eb[2] * abs_r[i][2])) return false;
  for (int j = 0; j < 3; ++j)
    if (separated(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j],
                  ea[0] * abs_r[0][j] + ea[1] * abs_r[1][j] + ea[2] * abs_r[2][j], eb[j]))
      return false;
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const double ra = ea[i1] * abs_r[i2][j] + ea[i2] * abs_r[i1][j];
      const double rb = eb[j1] * abs_r[i][j2] + eb[j2] * abs_r[i][j1];
      if (separated(t[i2] * r[i1][j] - t[i1] * r[i2][j], ra, rb)) return false;
    }
  }
  return true;
}

}  // namespace platform
