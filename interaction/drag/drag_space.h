#pragma once
// Conversions the drag kit shares: pointer and screen points into the world, world points into a UI element's
// parent space, and the text form of vectors in the kit's debug lines. Main thread only.

#include <string>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/ui/camera.h"

namespace CorvixEngine {

// Process-wide events pass this when they carry nothing.
struct EventArgs {};

// The main camera's world point of a screen point (x, y, z), z taken as a depth from the camera's own depth:
// (x, y, z minus the camera's local z). Without a main camera, (x, y, z).
platform::Vec3 ScreenToWorldFromCameraDepth(platform::Vec3 screen);

// The point of the world point (x, y, 0) in the space of the parent rectangle of `element`, by the kind of
// the nearest canvas above it: a screen-space canvas with a camera transforms it into the parent's local
// space; an overlay canvas takes the main camera's screen point of it into the parent rectangle (no camera);
// a world-space canvas gives (0, 0). An element under no canvas is treated like one under a camera canvas.
platform::Vec2 ParentSpacePoint(const platform::Component& element, platform::Vec2 world);

// The pointer's screen point in the space of the element's parent, by the same canvas kinds: a camera canvas
// (or none) takes the main camera's world point of (x, y, minus the camera's local z) into the parent's local
// space; an overlay canvas converts the screen point into the parent rectangle (no camera); a world-space
// canvas gives (0, 0).
platform::Vec2 PointerInParentSpace(const platform::Component& element, platform::Vec2 screen);

// An element's anchored position (its local x, y when it has no rectangle), and setting it.
platform::Vec2 AnchoredPositionOf(const platform::GameObject& element);
void SetAnchoredPositionOf(platform::GameObject& element, platform::Vec2 position);

// "(x.xx, y.yy)".
std::string VectorText(platform::Vec2 v);

}  // namespace CorvixEngine
