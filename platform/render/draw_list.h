#pragma once
// One frame's drawing, in order, in screen pixels (origin at the bottom left, y up): a clear, then triangle meshes
// and texts. Built from the scene by CollectDrawList; drawn by a render backend.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/graphic.h"
#include "platform/ui/mesh.h"
#include "platform/ui/rect_transform.h"

namespace platform {

class Camera;
class Engine;

struct TextDraw {
  std::string text;  // UTF-8
  float pixel_size = 24;
  Color color = Color::White();
  Rect rect;  // screen rectangle the text is laid out in
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
};

struct DrawItem {
  enum class Kind { Mesh, Text };
  Kind kind = Kind::Mesh;
  Mesh mesh;  // positions in screen pixels (z unused)
  TextDraw text;
  std::optional<Rect> clip;  // screen rectangle outside which nothing of the item shows
};

struct DrawList {
  Color clear_color = Color::Black();
  std::vector<DrawItem> items;
  void Clear() {
    clear_color = Color::Black();
    items.clear();
  }
  size_t MeshCount() const;
  size_t TextCount() const;
  size_t TriangleCount() const;
  // The texts in drawing order (what tests look for).
  std::vector<std::string> Texts() const;
};

// What the frame shows, in this order: for each camera by depth, its sprite and line renderers by sorting order
// and then the canvases seen through it; then the screen-overlay canvases by sorting order. The first camera that
// clears gives the clear colour. Inactive objects and disabled components draw nothing.
void CollectDrawList(Engine& engine, DrawList& out);
// What one camera sees alone, enabled or not (its renderers and the canvases drawn through it; no overlay
// canvases), cleared to its background, or to transparent when it does not clear.
void CollectCameraView(Engine& engine, const Camera& camera, DrawList& out);

}  // namespace platform
