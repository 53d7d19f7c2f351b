#pragma once
// Canvases: the root of a tree of UI objects, and how it reaches the screen.
//   ScreenSpaceOverlay: drawn over everything; world units are screen pixels (origin bottom left); the canvas covers
//                       the screen and sits at its centre.
//   ScreenSpaceCamera:  covers the screen at plane_distance in front of its camera and is seen through it (without
//                       a camera it behaves as an overlay).
//   WorldSpace:         placed like any object; seen through its camera, else the main camera.
// The canvas keeps its own placement and its tree's layout up to date every frame before its tree updates, and
// again whenever the draw order is asked for (hit testing, drawing). Main thread only.

#include <cstdint>
#include <vector>

#include "platform/core/describe.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/camera.h"
#include "platform/ui/rect_transform.h"

namespace platform {

class Engine;
class Graphic;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

template <>
struct EnumNames<RenderMode> {
  static constexpr std::array<std::pair<RenderMode, std::string_view>, 3> kValues{{
      {RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
      {RenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"},
      {RenderMode::WorldSpace, "WorldSpace"},
  }};
};

class Canvas : public Component {
 public:
  RenderMode render_mode = RenderMode::ScreenSpaceOverlay;
  Handle<Camera> camera;  // the world camera of camera and world-space canvases
  float plane_distance = 100.0f;
  float scale_factor = 1.0f;  // screen pixels per canvas unit in screen-space modes
  int sorting_order = 0;      // canvases of one kind draw in ascending order

  template <typename V>
  void Describe(V& v) {
    v.Field("render_mode", render_mode);
    v.Field("camera", camera);
    v.Field("plane_distance", plane_distance);
    v.Field("scale_factor", scale_factor);
    v.Field("sorting_order", sorting_order);
  }
  std::string TypeName() const override { return "Canvas"; }

  // The camera hit tests and drawing go through: nullptr for overlays (and camera canvases without a camera).
  const Camera* EventCamera() const;
  bool IsOverlay() const { return EventCamera() == nullptr; }
  // Canvas units to screen pixels, for sizes (font sizes, line widths).
  float PixelsPerUnit() const;
  // Root canvases (not nested in another canvas) enabled on active objects, in draw order: camera and world canvases
  // by camera depth and sorting order, then overlays by sorting order; ties in hierarchy order.
  static std::vector<Canvas*> RootCanvasesInDrawOrder(Engine& engine);
  // Updates the placement of a screen-space canvas from the screen and its camera.
  void UpdatePlacement();
  // Re-lays every rectangle below the canvas against its parent's current rectangle, parents first (hidden ones
  // too with include_inactive).
  void RefreshLayout(bool include_inactive = false);
  // The screen rectangle the canvas covers, in pixels: the screen for screen-space canvases, the projected bounds
  // of its rectangle for world-space ones.
  Rect PixelRect() const;
  // The enabled graphics on active objects below this canvas, parent before children (later ones draw on top).
  void CollectGraphics(std::vector<Graphic*>& out) const;

 protected:
  // A canvas always has its rectangle; the tree built with it (hidden parts included) is laid out against it at
  // once, so positions read before the first frame are right.
  void Awake() override;
  // Follows the screen before the canvas's own tree updates (parents update before their children).
  void Update() override;
};

}  // namespace platform
