/*
 * Flattens the scene into one ordered list of meshes and texts in screen pixels. CollectDrawList
 * gathers a whole frame from the cameras and the overlay canvases, CollectCameraView the view of a
 * single camera. Both clear the list first and then use AddCameraItems, which projects renderer
 * meshes through AddWorldMesh and canvas graphics through AddCanvas and AddGraphic. The position
 * in the list is the drawing order, so the order of these calls decides what covers what.
 */
#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/renderers.h"
#include "platform/scene/engine.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/screen.h"

namespace platform {

size_t DrawList::MeshCount() const {
  return static_cast<size_t>(
      std::count_if(items.begin(), items.end(), [](const DrawItem& i) { return i.kind == DrawItem::Kind::Mesh; }));
}

// Relies on Kind having just Mesh and Text; a third kind would be counted here as text.
size_t DrawList::TextCount() const { return items.size() - MeshCount(); }

size_t DrawList::TriangleCount() const {
  size_t n = 0;
  for (const auto& i : items)
    if (i.kind == DrawItem::Kind::Mesh) n += i.mesh.indices.size() / 3;
  return n;
}

std::vector<std::string> DrawList::Texts() const {
  std::vector<std::string> out;
  for (const auto& i : items)
    if (i.kind == DrawItem::Kind::Text) out.push_back(i.text.text);
  return out;
}

namespace {

Vec2 ToScreen(const Camera* camera, Vec3 world) { return RectTransformUtility::WorldToScreenPoint(camera, world); }

// Projects the vertices in place and moves the mesh into the list, so the caller must build it
// again before the next use.
void AddWorldMesh(const Camera& camera, Mesh& mesh, DrawList& out) {
  if (mesh.indices.empty()) return;
  for (auto& v : mesh.vertices) v.position = Vec3(camera.WorldToScreenPoint(v.position).xy());
  DrawItem item;
  item.mesh = std::move(mesh);
  out.items.push_back(std::move(item));
}

void AddGraphic(const Graphic& g, const Camera* camera, DrawList& out) {
  const RectTransform* rect = g.GetRect();
  if (!rect) return;
  DrawItem item;
  // Set before the text and mesh branches so that both carry the clip, in the same camera's screen
  // pixels as their positions.
  if (const RectMask2D* mask = FindClippingMask(g.gameObject())) item.clip = mask->ScreenBounds(camera);
  const Mat4 to_world = g.gameObject().LocalToWorld();
  if (const auto* text = dynamic_cast<const Text*>(&g)) {
    if (text->GetText().empty()) return;
    Vec3 corners[4];
    rect->WorldCorners(corners);
    const Vec2 lo = ToScreen(camera, corners[0]);
    const Vec2 hi = ToScreen(camera, corners[2]);
    const Rect r = rect->LocalRect();
    // Scales the font with the rectangle: 50 units high and 100 pixels on screen gives 2, so font
    // size 24 becomes 48 pixels. A rectangle without height keeps the scale 1 instead of dividing
    // by zero.
    const float pixels_per_unit = r.height > 0 ? std::fabs(hi.y - lo.y) / r.height : 1.0f;
    item.kind = DrawItem::Kind::Text;
    item.text = {
        text->GetText(),   text->font_size * pixels_per_unit,
        text->DrawColor(), {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)},
        text->alignment,   text->wrap};
    out.items.push_back(std::move(item));
    return;
  }
  // Graphics other than Text keep the default kind, Mesh. Their vertices go from local space
  // through the world to the screen.
  g.BuildMesh(item.mesh);
  if (item.mesh.indices.empty()) return;
  for (auto& v : item.mesh.vertices) v.position = Vec3(ToScreen(camera, to_world.MultiplyPoint(v.position)));
  out.items.push_back(std::move(item));
}

void AddCanvas(const Canvas& canvas, DrawList& out, std::vector<Graphic*>& scratch) {
  scratch.clear();
  canvas.CollectGraphics(scratch);
  const Camera* camera = canvas.EventCamera();
  for (const Graphic* g : scratch) AddGraphic(*g, camera, out);
}

}  // namespace

namespace {

std::vector<Renderer2D*> RenderersInOrder(Engine& engine) {
  std::vector<Renderer2D*> renderers = engine.FindObjectsOfType<Renderer2D>();
  // The stable sort keeps renderers of equal sorting_order in the order the engine found them.
  std::stable_sort(renderers.begin(), renderers.end(),
                   [](const Renderer2D* a, const Renderer2D* b) { return a->sorting_order < b->sorting_order; });
  return renderers;
}

// What one camera sees: the renderers, then the canvases drawn through it.
void AddCameraItems(const Camera& camera, const std::vector<Renderer2D*>& renderers,
                    const std::vector<Canvas*>& canvases, DrawList& out) {
  std::vector<Graphic*> scratch;
  Mesh mesh;
  for (const Renderer2D* r : renderers) {
    r->BuildWorldMesh(mesh);
    AddWorldMesh(camera, mesh, out);
  }
  for (const Canvas* canvas : canvases)
    if (canvas->EventCamera() == &camera) AddCanvas(*canvas, out, scratch);
}

}  // namespace

void CollectDrawList(Engine& engine, DrawList& out) {
  out.Clear();
  const auto canvases = Canvas::RootCanvasesInDrawOrder(engine);
  const auto cameras = Camera::AllByDepth();
  // Cameras after the first clearing one do not change the colour; when none clears, the black set
  // by Clear stays.
  for (const Camera* c : cameras)
    if (c->clear) {
      out.clear_color = c->background;
      break;
    }
  const std::vector<Renderer2D*> renderers = RenderersInOrder(engine);
  for (const Camera* camera : cameras) AddCameraItems(*camera, renderers, canvases, out);
  std::vector<Graphic*> scratch;
  // Overlay canvases are added last so that they lie over what the cameras show.
  for (const Canvas* canvas : canvases)
    if (canvas->IsOverlay()) AddCanvas(*canvas, out, scratch);
}

void CollectCameraView(Engine& engine, const Camera& camera, DrawList& out) {
  out.Clear();
  // Clear has just set black, so a camera that does not clear needs the transparent colour
  // assigned here.
  out.clear_color = camera.clear ? camera.background : Color::Clear();
  AddCameraItems(camera, RenderersInOrder(engine), Canvas::RootCanvasesInDrawOrder(engine), out);
}

}  // namespace platform
