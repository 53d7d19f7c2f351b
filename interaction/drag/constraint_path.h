#pragma once
// A polyline path taken from its object's edge collider (in world coordinates), with queries along it and
// clamping of positions onto it. A path of n points has n - 1 segments, segment i running from point i to
// point i + 1. Positions are world positions. Adds an EdgeCollider2D to its object when it has none. Main
// thread only.
//
// Degenerate paths: a segment of zero length projects every point onto its start; a path of zero length (all
// points equal) gives its first point and the fraction 0. A path without points gives (0, 0).
//
// The queries and the first two ConstraintPosition forms use the path as last read (at the start, by
// NormalPoints, or by the third ConstraintPosition form, which re-reads it so that it follows the object's
// transform).

#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/component.h"

namespace CorvixEngine {

class ConstraintPath : public platform::Component {
 public:
  bool allowCollider = false;
  // Constrain only points that hit the object's own collider, through its Collider2DCastRay; without one
  // every point counts as outside (logged once).
  bool areaConstraints = false;
  std::vector<platform::Vec2> edgePoints;

  template <typename V>
  void Describe(V& v) {
    v.Field("allowCollider", allowCollider);
    v.Field("areaConstraints", areaConstraints);
  }
  std::string TypeName() const override { return "CorvixEngine.ConstraintPath"; }

  // With vecs, they become the edge collider's points (object space); then edgePoints = those points in world
  // space.
  void NormalPoints(const std::optional<std::vector<platform::Vec2>>& vecs = std::nullopt);
  // The object's transform applied to (pos.x, pos.y, pos.z minus the main camera's local z).
  platform::Vec3 TransToWorldPosition(platform::Vec3 pos) const;
  // The point of segment AB nearest to point.
  platform::Vec2 PointToSegDist(platform::Vec2 point, platform::Vec2 pointA, platform::Vec2 pointB) const;
  // The point at a fraction (clamped to [0, 1]) of the path's length; each call writes it to the debug log.
  platform::Vec2 GetPercentPointOnSegs(float percent) const;
  // The nearest point of the path (the earliest of equally near ones).
  platform::Vec2 GetIndexPoint(platform::Vec2 target) const;
  // The path's length from its first point to GetIndexPoint(target).
  float GetIndexLength(platform::Vec2 target) const;
  float GetIndexPercent(platform::Vec2 target) const;
  float GetTotalLength() const;
  bool AreaCheck(platform::Vec3 point) const;
  // With allowCollider and (no areaConstraints or AreaCheck): the nearest path point at z 0; else pos.
  platform::Vec3 ConstraintPosition(platform::Vec3 pos) const;
  // The same test; when it passes *pos becomes the nearest path point at z 0 and the answer is true.
  bool ConstraintPosition(platform::Vec3* pos) const;
  // False without allowCollider; else re-reads the path, then false when areaConstraints is set and AreaCheck
  // fails; else percent = GetIndexPercent and true. On false percent keeps its value.
  bool ConstraintPosition(platform::Vec3 pos, float& percent);

 protected:
  void Awake() override;
  void Start() override;

 private:
  bool Passes(platform::Vec3 pos) const;
  // The nearest point and the path length up to it.
  struct Nearest {
    platform::Vec2 point;
    float length = 0;
  };
  Nearest FindNearest(platform::Vec2 target) const;
  platform::EdgeCollider2D* edge_ = nullptr;
  mutable bool reported_missing_cast_ = false;
};

}  // namespace CorvixEngine
