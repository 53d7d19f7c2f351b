#pragma once
// Overlap tests of the 3D trigger volumes in world space. Volumes that touch (distance exactly zero) overlap.
// Pure functions; any thread.

#include "platform/core/math.h"

namespace platform {

// A box: centre, three orthonormal axes, and half its size along each.
struct OrientedBox {
  Vec3 center;
  Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 half;
};

// The points within radius of the segment from a to b (a sphere when a == b).
struct Capsule {
  Vec3 a, b;
  float radius = 0;
};

bool Overlaps(const OrientedBox& first, const OrientedBox& second);
bool Overlaps(const Capsule& first, const Capsule& second);
bool Overlaps(const OrientedBox& box, const Capsule& capsule);

// Distances: between two segments, and from a segment to a box (0 when they meet).
float SegmentDistance(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2);
float SegmentBoxDistance(Vec3 a, Vec3 b, const OrientedBox& box);

}  // namespace platform
