/*
 * Copies an edge collider's points into the world-space list edgePoints and answers path queries
 * by walking it segment by segment. NormalPoints fills the list, and FindNearest does the
 * projection behind GetIndexPoint, GetIndexLength and GetIndexPercent, which the
 * ConstraintPosition forms use once their tests pass. The list is a snapshot: after the object
 * moves, queries answer for the old place until NormalPoints runs again.
 */
#include "interaction/drag/constraint_path.h"

#include "interaction/drag/collider2d_cast_ray.h"
#include "interaction/drag/drag_space.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/ui/camera.h"

namespace CorvixEngine {

using platform::Vec2;
using platform::Vec3;

void ConstraintPath::Awake() {
  edge_ = GetComponent<platform::EdgeCollider2D>();
  if (!edge_) edge_ = gameObject().AddComponent<platform::EdgeCollider2D>();
}

void ConstraintPath::Start() { NormalPoints(); }

void ConstraintPath::NormalPoints(const std::optional<std::vector<Vec2>>& vecs) {
  // Without a live collider the earlier edgePoints stay as they are.
  if (!edge_ || edge_->IsDestroyed()) return;
  if (vecs) edge_->SetPoints(*vecs);
  edgePoints.clear();
  for (const Vec2& p : edge_->GetPoints()) edgePoints.push_back(TransToWorldPosition({p.x, p.y, 0}).xy());
}

Vec3 ConstraintPath::TransToWorldPosition(Vec3 pos) const {
  const platform::Camera* camera = platform::Camera::Main();
  const float depth = camera ? camera->gameObject().LocalPosition().z : 0;
  return gameObject().TransformPoint({pos.x, pos.y, pos.z - depth});
}

Vec2 ConstraintPath::PointToSegDist(Vec2 point, Vec2 pointA, Vec2 pointB) const {
  const Vec2 ab = pointB - pointA;
  const float length_squared = Vec2::Dot(ab, ab);
  if (length_squared <= 0) return pointA;  // a repeated point: nothing to project onto
  // t is the projection's place along AB, 0 at A and 1 at B: A (0, 0), B (4, 0) and point (3, 2)
  // give 12 / 16 = 0.75, so the result is (3, 0).
  const float t = Vec2::Dot(point - pointA, ab) / length_squared;
  if (t <= 0) return pointA;
  if (t >= 1) return pointB;
  return pointA + ab * t;
}

float ConstraintPath::GetTotalLength() const {
  float total = 0;
  for (size_t i = 0; i + 1 < edgePoints.size(); ++i) total += Vec2::Distance(edgePoints[i], edgePoints[i + 1]);
  return total;
}

Vec2 ConstraintPath::GetPercentPointOnSegs(float percent) const {
  Vec2 result;
  const float total = GetTotalLength();
  // Stands when no segment below passes the goal: at percent 1 the goal equals the total, so the
  // path's end is the answer.
  if (!edgePoints.empty()) result = total > 0 ? edgePoints.back() : edgePoints.front();
  const float goal = platform::Clamp01(percent) * total;
  float before = 0;
  for (size_t i = 0; i + 1 < edgePoints.size(); ++i) {
    const Vec2 a = edgePoints[i], b = edgePoints[i + 1];
    const float length = Vec2::Distance(a, b);
    // before never exceeds goal here, so the strict test also skips zero-length segments and the
    // division below has a positive length. With points (0, 0), (4, 0), (4, 6) and percent 0.7 the
    // goal is 7; the second segment starts at 4 and gives (4, 3).
    if (before + length > goal) {
      result = a + (b - a) / length * (goal - before);
      break;
    }
    before += length;
  }
  platform::Log::Info(VectorText(result));
  return result;
}

ConstraintPath::Nearest ConstraintPath::FindNearest(Vec2 target) const {
  if (edgePoints.empty()) return {};
  Nearest best{edgePoints.front(), 0};
  float best_distance = Vec2::Distance(target, edgePoints.front());
  float before = 0;
  for (size_t i = 0; i + 1 < edgePoints.size(); ++i) {
    const Vec2 a = edgePoints[i], b = edgePoints[i + 1];
    const Vec2 q = PointToSegDist(target, a, b);
    const float d = Vec2::Distance(q, target);
    // Strict, so at a shared corner the earlier segment keeps the point. For points (0, 0), (4,
    // 0), (4, 6), target (5, 3) gives (4, 3) at length 4 + 3 = 7.
    if (d < best_distance) {
      best = {q, before + Vec2::Distance(q, a)};
      best_distance = d;
    }
    before += Vec2::Distance(a, b);
  }
  return best;
}

Vec2 ConstraintPath::GetIndexPoint(Vec2 target) const { return FindNearest(target).point; }

float ConstraintPath::GetIndexLength(Vec2 target) const { return FindNearest(target).length; }

float ConstraintPath::GetIndexPercent(Vec2 target) const {
  const float total = GetTotalLength();
  return total > 0 ? GetIndexLength(target) / total : 0;
}

bool ConstraintPath::AreaCheck(Vec3 point) const {
  // Looked up on each call, so a Collider2DCastRay added later is found.
  const auto* cast = GetComponent<Collider2DCastRay>();
  if (!cast) {
    if (!reported_missing_cast_)
      platform::Log::Warning("ConstraintPath on \"" + gameObject().Name() +
                             "\": areaConstraints needs a Collider2DCastRay on the same object; every point counts "
                             "as outside");
    reported_missing_cast_ = true;
    return false;
  }
  return cast->CastRayPoint(point, false);
}

bool ConstraintPath::Passes(Vec3 pos) const { return allowCollider && (!areaConstraints || AreaCheck(pos)); }

Vec3 ConstraintPath::ConstraintPosition(Vec3 pos) const {
  if (!Passes(pos)) return pos;
  return Vec3(GetIndexPoint(pos.xy()));
}

bool ConstraintPath::ConstraintPosition(Vec3* pos) const {
  if (!pos || !Passes(*pos)) return false;
  *pos = Vec3(GetIndexPoint(pos->xy()));
  return true;
}

bool ConstraintPath::ConstraintPosition(Vec3 pos, float& percent) {
  if (!allowCollider) return false;
  // The path is refreshed even when the area test then fails, so this form cannot be const.
  NormalPoints();
  if (areaConstraints && !AreaCheck(pos)) return false;
  percent = GetIndexPercent(pos.xy());
  return true;
}

}  // namespace CorvixEngine
