#pragma once
// Orthographic cameras. A camera looks along its object's +z axis; its view is orthographic_size world units from
// the centre to the top edge, and as wide as the screen's aspect asks. Screen points are pixels with the origin at
// the bottom left, y up; their z is the distance in front of the camera in world units. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace platform {

class Camera : public Component {
 public:
  float orthographic_size = 5.0f;
  float depth = 0.0f;  // cameras draw in ascending depth
  bool clear = true;   // clears to background before drawing
  Color background{0.19f, 0.30f, 0.47f, 1.0f};

  template <typename V>
  void Describe(V& v) {
    v.Field("orthographic_size", orthographic_size);
    v.Field("depth", depth);
    v.Field("clear", clear);
    v.Field("background", background);
  }
  std::string TypeName() const override { return "Camera"; }

  // The first enabled camera on an active object tagged "MainCamera" (in the order they were enabled); nullptr.
  static Camera* Main();
  // Enabled cameras on active objects, sorted by depth (stable).
  static std::vector<Camera*> AllByDepth();

  // Width over height of the view: the screen's, unless set. A set aspect keeps the view that wide on any
  // screen (it is then stretched to the screen), like a TV picture of a fixed shape.
  float Aspect() const;
  // Values that are not positive finite numbers are ignored (logged as a warning).
  void SetAspect(float aspect);
  void ResetAspect() { aspect_ = 0; }
  bool HasAspectOverride() const { return aspect_ > 0; }
  int PixelWidth() const;
  int PixelHeight() const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 Forward() const;
  // Camera placement without scale (a camera's scale does not change what it sees).
  Mat4 CameraToWorld() const;

 private:
  float aspect_ = 0;  // 0: the screen's

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The placement and its inverse, made again when any transform changed since (GameObject::TransformEpoch).
  struct Placement {
    uint64_t epoch = 0;
    Mat4 to_world;
    Mat4 to_camera;
  };
  const Placement& CurrentPlacement() const;
  mutable Placement placement_;
};

}  // namespace platform
