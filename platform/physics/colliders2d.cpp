// The shapes of the 2D colliders, as pieces the world can build. Box2D takes convex polygons of at most eight
// corners that are neither tiny nor flat: other polygons are cut into triangles here, and pieces it would
// refuse are left out.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"

namespace platform {
namespace {

// Each Pieces method combines a collider's fields with the object's scale and appends ready shapes
// to `out`; if the shape cannot be built, it reports that once and appends nothing. Boxes, circles
// and edges convert directly. A polygon is scaled and has close points welded, is tested for area
// and for crossing sides, is turned counter-clockwise, and then becomes one convex piece or a set
// of triangles. The order matters, since each later stage relies on what the earlier ones ruled
// out. The Parameters methods flatten the same fields into floats, so that a change of shape can
// be noticed by comparing lists.
constexpr float kMinSide = 0.005f;                     // shorter sides are welded away by the engine
// Cross and DoubleArea return twice the area, so this limit is compared with them without halving.
constexpr float kMinDoubleArea = kMinSide * kMinSide;  // flatter pieces have no inside
constexpr size_t kMaxPolygonPoints = 256;              // cutting into triangles grows with the cube of the count
constexpr size_t kMaxConvexCorners = 8;

// Twice the signed area of the triangle o, a, b: positive when the turn is counter-clockwise, zero
// when the three are in line. For (0,0), (1,0), (0,1) it gives 1.
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The offset is added before scaling, so it is scaled too. A negative scale on one axis mirrors
// the points and so flips the way round they run.
Vec2 Scaled(Vec2 p, Vec2 offset, Vec2 scale) { return {(p.x + offset.x) * scale.x, (p.y + offset.y) * scale.y}; }

// Shoelace sum, closed from the last point to the first by the modulo. A unit square gives 2
// counter-clockwise and -2 clockwise, so the sign tells the winding.
float DoubleArea(const std::vector<Vec2>& points) {
  float sum = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % points.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

// Counter-clockwise points of a convex polygon the engine takes as one piece.
bool UsableConvex(const std::vector<Vec2>& points) {
  if (points.size() < 3 || points.size() > kMaxConvexCorners) return false;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % points.size()], c = points[(i + 2) % points.size()];
    // A corner in line with its neighbours fails here, and so does a clockwise outline. A
    // five-pointed star drawn in one stroke has left turns only and would pass, so crossing sides
    // must be ruled out before this is asked.
    if (Vec2::Distance(a, b) < kMinSide || Cross(a, b, c) < kMinDoubleArea) return false;
  }
  return true;
}

// Whether segments ab and cd share a point.
bool SegmentsMeet(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  // d1 and d2 tell on which side of line cd the points a and b lie; d3 and d4 do the same for c
  // and d against line ab.
  const float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  auto on = [](Vec2 p, Vec2 q, Vec2 r) {  // r on segment pq, given the three are in line
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  // A zero means an end lies on the other line, so the range test decides whether it is within the
  // segment. This catches touching ends and overlapping segments in line.
  return (d1 == 0 && on(c, d, a)) || (d2 == 0 && on(c, d, b)) || (d3 == 0 && on(a, b, c)) || (d4 == 0 && on(a, b, d));
}

// Whether two sides that are not neighbours meet.
bool SidesCross(const std::vector<Vec2>& points) {
  const size_t n = points.size();
  // j starts two further on because neighbouring sides share a corner and would always meet. A
  // triangle has only neighbouring sides, so it never counts as crossing.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing side
      if (SegmentsMeet(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n])) return true;
    }
  return false;
}

bool InsideOrOn(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a simple counter-clockwise polygon; false when it is not simple (no ear left).
bool Triangulate(std::vector<Vec2> points, std::vector<std::array<Vec2, 3>>& out) {
  // Each round cuts off one corner: a pentagon takes two rounds plus the last triangle below,
  // three pieces in all.
  while (points.size() > 3) {
    bool clipped = false;
    const size_t n = points.size();
    for (size_t i = 0; i < n && !clipped; ++i) {
      const Vec2 a = points[(i + n - 1) % n], b = points[i], c = points[(i + 1) % n];
      if (Cross(a, b, c) <= 0) continue;  // a reflex or flat corner is no ear
      bool empty = true;
      for (size_t j = 0; j < n && empty; ++j) {
        const Vec2 p = points[j];
        // The ear's own corners lie on its border, which InsideOrOn counts as inside; without this
        // skip no ear would ever be empty.
        if (p == a || p == b || p == c) continue;
        empty = !InsideOrOn(p, a, b, c);
      }
      if (!empty) continue;
      out.push_back({a, b, c});
      // The tip b goes, and a and c become neighbours. Indices shift, so the search ends here and
      // starts again with a new n.
      points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    if (!clipped) {
      // Only flat corners left means the rest has no area; anything else is a crossing outline.
      for (size_t i = 0; i < n; ++i)
        if (std::abs(Cross(points[(i + n - 1) % n], points[i], points[(i + 1) % n])) > 0) return false;
      return true;
    }
  }
  // The last three corners are not tested for area; the caller does that.
  out.push_back({points[0], points[1], points[2]});
  return true;
}

void AddPolygon(std::vector<Vec2> corners, std::vector<ShapePiece2D>& out) {
  out.push_back({ShapePiece2D::Kind::Polygon, std::move(corners), {}, 0});
}

// Clears `out` first, so it must run before anything else is appended. A box that is no trigger,
// with offset (1, 2) and size (3, 4), ends as 0, 1, 2, 3, 4.
void AppendFlags(bool trigger, Vec2 offset, std::vector<float>& out) {
  out.clear();
  out.push_back(trigger ? 1.0f : 0.0f);
  out.push_back(offset.x);
  out.push_back(offset.y);
}

void AppendPoints(const std::vector<Vec2>& points, std::vector<float>& out) {
  for (const Vec2& p : points) {
    out.push_back(p.x);
    out.push_back(p.y);
  }
}

}  // namespace

void Collider2D::ReportBadShape(std::string_view reason) const {
  // The flag is never cleared, so a later failure for another reason is not logged either.
  if (reported_) return;
  reported_ = true;
  Log::Warning(TypeName() + " on \"" + gameObject().Name() + "\" takes no part in physics: " + std::string(reason));
}

void BoxCollider2D::Parameters(std::vector<float>& out) const {
  AppendFlags(is_trigger, offset, out);
  out.push_back(size.x);
  out.push_back(size.y);
}

void BoxCollider2D::Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const {
  // The absolute value keeps the half sizes positive under a mirroring scale, and with them the
  // corners below counter-clockwise: size 2 at scale -3 gives 3.
  const float hx = std::abs(size.x * scale.x) / 2, hy = std::abs(size.y * scale.y) / 2;
  const Vec2 c{offset.x * scale.x, offset.y * scale.y};
  if (!Finite(c) || !std::isfinite(hx) || !std::isfinite(hy) || hx * 2 < kMinSide || hy * 2 < kMinSide) {
    ReportBadShape("the box has no size");
    return;
  }
  AddPolygon({{c.x - hx, c.y - hy}, {c.x + hx, c.y - hy}, {c.x + hx, c.y + hy}, {c.x - hx, c.y + hy}}, out);
}

void CircleCollider2D::Parameters(std::vector<float>& out) const {
  AppendFlags(is_trigger, offset, out);
  out.push_back(radius);
}

void CircleCollider2D::Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const {
  const float r = radius * std::max(std::abs(scale.x), std::abs(scale.y));
  const Vec2 c{offset.x * scale.x, offset.y * scale.y};
  // A negative radius is refused, not made positive.
  if (!Finite(c) || !std::isfinite(r) || !(r > 0)) {
    ReportBadShape("the circle has no radius");
    return;
  }
  out.push_back({ShapePiece2D::Kind::Circle, {}, c, r});
}

void PolygonCollider2D::Parameters(std::vector<float>& out) const {
  AppendFlags(is_trigger, offset, out);
  AppendPoints(points, out);
}

void PolygonCollider2D::Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const {
  if (points.size() > kMaxPolygonPoints) {
    ReportBadShape("more than " + std::to_string(kMaxPolygonPoints) + " points");
    return;
  }
  std::vector<Vec2> outline;
  for (const Vec2& p : points) {
    const Vec2 q = Scaled(p, offset, scale);
    if (!Finite(q)) {
      ReportBadShape("a point is not a number");
      return;
    }
    // Measured after scaling, as the engine sees the sides. Each point is compared with the last
    // one kept, so repeated points collapse into the first.
    if (outline.empty() || Vec2::Distance(outline.back(), q) >= kMinSide) outline.push_back(q);
  }
  while (outline.size() > 1 && Vec2::Distance(outline.front(), outline.back()) < kMinSide) outline.pop_back();
  const float area = outline.size() >= 3 ? DoubleArea(outline) : 0;
  // Two equal lobes of opposite winding cancel out: (0,0), (1,1), (1,0), (0,1) sums to 0 and is
  // reported here, before the crossing test.
  if (std::abs(area) < kMinDoubleArea) {
    ReportBadShape("the polygon has no area");
    return;
  }
  if (SidesCross(outline)) {
    ReportBadShape("the polygon's sides cross");
    return;
  }
  // Both UsableConvex and Triangulate take a left turn as convex, so a clockwise outline has to be
  // reversed before either runs.
  if (area < 0) std::reverse(outline.begin(), outline.end());
  if (UsableConvex(outline)) {
    AddPolygon(std::move(outline), out);
    return;
  }
  // Convex outlines with more than eight corners, or with corners in line, are cut up here as
  // well.
  std::vector<std::array<Vec2, 3>> triangles;
  if (!Triangulate(outline, triangles)) {
    ReportBadShape("the polygon could not be cut into triangles");
    return;
  }
  // Pieces too thin or too short are dropped singly and the rest are kept.
  for (const auto& t : triangles)
    if (Cross(t[0], t[1], t[2]) >= kMinDoubleArea && Vec2::Distance(t[0], t[1]) >= kMinSide &&
        Vec2::Distance(t[1], t[2]) >= kMinSide && Vec2::Distance(t[2], t[0]) >= kMinSide)
      AddPolygon({t[0], t[1], t[2]}, out);
}

bool EdgeCollider2D::SetPoints(std::vector<Vec2> points) {
  // all_of is true for an empty list, so the warning for no points speaks of the count alone.
  const bool finite = std::all_of(points.begin(), points.end(), Finite);
  if (points.size() < 2 || !finite) {
    Log::Warning("EdgeCollider2D on \"" + gameObject().Name() + "\": SetPoints needs two or more finite points, not " +
                 std::to_string(points.size()) + (finite ? "" : " with one not a number"));
    return false;
  }
  points_ = std::move(points);
  return true;
}

void EdgeCollider2D::Parameters(std::vector<float>& out) const {
  AppendFlags(is_trigger, offset, out);
  AppendPoints(points_, out);
}

void EdgeCollider2D::Pieces(Vec2 scale, std::vector<ShapePiece2D>& out) const {
  // Describe hands points_ to its visitor without the tests of SetPoints, so the count and the
  // finiteness are tested again here.
  if (points_.size() < 2) {
    ReportBadShape("an edge needs two points");
    return;
  }
  // Writing i + 1 on the left avoids subtracting from an unsigned size. The line stays open: three
  // points give at most two segments.
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const Vec2 a = Scaled(points_[i], offset, scale), b = Scaled(points_[i + 1], offset, scale);
    if (Finite(a) && Finite(b) && Vec2::Distance(a, b) >= kMinSide)
      out.push_back({ShapePiece2D::Kind::Segment, {a, b}, {}, 0});
  }
}

}  // namespace platform
