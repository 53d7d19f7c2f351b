/*
 * Places canvases against the screen or a camera, lays out their rectangles and puts root canvases
 * in draw order. EventCamera decides the path: without a camera, a screen-space canvas works in
 * pixels, otherwise it is scaled to fill the camera's view. Placement runs before layout
 * throughout, because the children's rectangles are worked out from the canvas's own.
 */
#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"

namespace platform {

const Camera* Canvas::EventCamera() const {
  switch (render_mode) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return camera.Get();
    case RenderMode::WorldSpace: return camera ? camera.Get() : Camera::Main();
  }
  return nullptr;
}

float Canvas::PixelsPerUnit() const {
  if (render_mode != RenderMode::WorldSpace) return scale_factor;
  const Camera* cam = EventCamera();
  if (!cam) return gameObject().LossyScale().y;
  // World units to pixels: at scale 1, with 1080 pixels over a view of 2 * 5 units, one canvas
  // unit is 108 pixels.
  return gameObject().LossyScale().y * static_cast<float>(cam->PixelHeight()) / (2 * cam->orthographic_size);
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder(Engine& engine) {
  std::vector<Canvas*> roots;
  for (Canvas* c : engine.FindObjectsOfType<Canvas>()) {
    GameObject* parent = c->gameObject().Parent();
    // The search starts at the parent, since the canvas itself would otherwise count as its own
    // enclosing canvas.
    if (parent && parent->GetComponentInParent<Canvas>()) continue;
    c->UpdatePlacement();
    c->RefreshLayout();
    roots.push_back(c);
  }
  auto key = [](const Canvas* c) {
    const Camera* cam = c->EventCamera();
    // Compared left to right, so depth outranks sorting order: a canvas at depth 1 with order 5
    // comes before one at depth 2 with order 0. Overlays have no camera and share depth 0, which
    // leaves the order to sorting_order.
    return std::tuple<int, float, int>(cam ? 0 : 1, cam ? cam->depth : 0.0f, c->sorting_order);
  };
  std::stable_sort(roots.begin(), roots.end(), [&](Canvas* a, Canvas* b) { return key(a) < key(b); });
  return roots;
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
  UpdatePlacement();
  RefreshLayout(true);
}

void Canvas::Update() {
  GameObject* parent = gameObject().Parent();
  if (parent && parent->GetComponentInParent<Canvas>()) return;  // nested: the root canvas lays out the tree
  UpdatePlacement();
  RefreshLayout();
}

void Canvas::UpdatePlacement() {
  if (render_mode == RenderMode::WorldSpace) return;
  auto* rect = GetComponent<RectTransform>();
  if (!rect) rect = gameObject().AddComponent<RectTransform>();
  const float scale = scale_factor > 0 ? scale_factor : 1.0f;
  rect->anchor_min = rect->anchor_max = rect->pivot = {0.5f, 0.5f};
  // A larger scale means fewer canvas units: 1920 by 1080 pixels at scale 2 gives a rectangle of
  // 960 by 540.
  rect->size_delta = {static_cast<float>(Screen::Width()) / scale, static_cast<float>(Screen::Height()) / scale};
  GameObject& object = gameObject();
  const Camera* cam = EventCamera();
  if (!cam) {
    object.SetRotation(Quat{});
    object.SetPosition({Screen::Width() / 2.0f, Screen::Height() / 2.0f, 0});
    object.SetLocalScale({scale, scale, scale});
    return;
  }
  // World units per canvas unit. With size 5, height 1080 and scale 2 this is 10 / 1080 * 2, about
  // 0.0185, and the 540 units of canvas height span the view's 10.
  const float units = 2 * cam->orthographic_size / static_cast<float>(Screen::Height()) * scale;
  object.SetRotation(cam->gameObject().Rotation());
  object.SetPosition(cam->gameObject().Position() + cam->Forward() * plane_distance);
  object.SetLocalScale({units, units, units});
}

void Canvas::RefreshLayout(bool include_inactive) {
  gameObject().VisitDepthFirst(include_inactive, [](const GameObject& o) {
    if (auto* rect = o.GetComponent<RectTransform>()) rect->Refresh();
    return true;
  });
}

Rect Canvas::PixelRect() const {
  if (render_mode != RenderMode::WorldSpace)
    return {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
  const auto* rect = GetComponent<RectTransform>();
  return rect ? RectTransformUtility::ScreenBounds(*rect, EventCamera()) : Rect{};
}

void Canvas::CollectGraphics(std::vector<Graphic*>& out) const {
  gameObject().VisitDepthFirst(false, [&](const GameObject& o) {
    for (Graphic* g : o.GetComponents<Graphic>())
      if (g->IsActiveAndEnabled()) out.push_back(g);
    return true;
  });
}

}  // namespace platform
