/*
 * Keeps the list of enabled cameras and converts points between the world and screen pixels.
 * OnEnable and OnDisable maintain the list that Main and AllByDepth read. Both conversions take
 * their matrix from the cached placement and their half extents from orthographic_size and Aspect,
 * so each undoes the other.
 */
#include "platform/ui/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/ui/screen.h"

namespace platform {

namespace {
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

void Camera::OnEnable() { Registry().push_back(this); }
void Camera::OnDisable() { std::erase(Registry(), this); }

Camera* Camera::Main() {
  for (Camera* c : Registry())
    if (c->gameObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::AllByDepth() {
  // Sorts a copy: the registry has to stay in enabling order, which decides the camera Main picks.
  std::vector<Camera*> out = Registry();
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

float Camera::Aspect() const {
  return aspect_ > 0 ? aspect_ : static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

void Camera::SetAspect(float aspect) {
  // Written as a negation so that NaN, which fails every comparison, is rejected along with zero
  // and negatives.
  if (!(aspect > 0) || !std::isfinite(aspect)) {
    Log::Warning("Camera on \"" + gameObject().Name() + "\": aspect " + std::to_string(aspect) + " ignored");
    return;
  }
  aspect_ = aspect;
}
int Camera::PixelWidth() const { return Screen::Width(); }
int Camera::PixelHeight() const { return Screen::Height(); }

const Camera::Placement& Camera::CurrentPlacement() const {
  if (placement_.epoch != GameObject::TransformEpoch()) {
    placement_.to_world = Mat4::TRS(gameObject().Position(), gameObject().Rotation(), Vec3::One());
    placement_.to_camera = placement_.to_world.Inverse();
    placement_.epoch = GameObject::TransformEpoch();
  }
  return placement_;
}

Mat4 Camera::CameraToWorld() const { return CurrentPlacement().to_world; }

Vec3 Camera::Forward() const { return gameObject().Rotation().Rotate({0, 0, 1}); }

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 v = CurrentPlacement().to_camera.MultiplyPoint(world);
  const float half_h = orthographic_size;
  const float half_w = orthographic_size * Aspect();
  // With size 5 on a screen 1080 high, a point 2.5 above the centre gives (0.25 + 0.5) * 1080 =
  // 810.
  return {(v.x / half_w * 0.5f + 0.5f) * PixelWidth(), (v.y / half_h * 0.5f + 0.5f) * PixelHeight(), v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const float half_h = orthographic_size;
  const float half_w = orthographic_size * Aspect();
  // The same steps backwards: 810 of 1080 gives (0.75 - 0.5) * 2 * 5 = 2.5.
  const Vec3 local{(screen.x / PixelWidth() - 0.5f) * 2 * half_w, (screen.y / PixelHeight() - 0.5f) * 2 * half_h,
                   screen.z};
  return CurrentPlacement().to_world.MultiplyPoint(local);
}

}  // namespace platform
