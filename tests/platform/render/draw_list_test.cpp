/*
 * Checks what the engine hands to a renderer each frame, without drawing any pixels. Scenes are
 * built from cameras, sprites, lines and canvases, then turned into a draw list, either by an
 * attached null renderer that keeps its last frame or by a direct call. The assertions cover the
 * order of items, which frames are collected at all, and how canvas scale and masks reach each
 * item.
 */
#include <gtest/gtest.h>

#include "platform/anim/renderers.h"
#include "platform/render/renderer.h"
#include "platform/testing/headless_engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace platform::testing {
namespace {

// The render mode is left at its default, which the tests count on to be a screen overlay.
Canvas* MakeCanvas(Engine& e, const std::string& name, int order) {
  auto* c = e.CreateObject(name)->AddComponent<Canvas>();
  c->sorting_order = order;
  return c;
}

// The object is named after its text and sits in the middle of the canvas, 200 x 50 layout units
// in size.
Text* MakeText(Engine& e, Canvas* canvas, const std::string& text) {
  GameObject* o = e.CreateObject(text, &canvas->gameObject());
  o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {200, 50});
  auto* t = o->AddComponent<Text>();
  t->SetText(text);
  return t;
}

// Objects are created in an order unlike the expected one, so creation order cannot pass for
// sorting: the line comes before the sprite and the top canvas before the bottom one.
TEST(DrawList, WorldThenCameraCanvasesThenOverlaysInOrder) {
  HeadlessEngine h;
  Engine& e = h.engine();
  GameObject* cam_object = e.CreateObject("Camera");
  cam_object->SetTag("MainCamera");
  cam_object->SetPosition({0, 0, -10});
  auto* cam = cam_object->AddComponent<Camera>();
  cam->background = {0, 0, 1, 1};

  Canvas* top = MakeCanvas(e, "Top", 5);
  MakeText(e, top, "top overlay");
  Canvas* bottom = MakeCanvas(e, "Bottom", -1);
  MakeText(e, bottom, "bottom overlay");
  // The order of 100 is above both overlays, yet this canvas must come before them: the render
  // mode outranks the sorting order.
  Canvas* through = MakeCanvas(e, "Through", 100);
  through->render_mode = RenderMode::ScreenSpaceCamera;
  through->camera = cam->HandleAs<Camera>();
  MakeText(e, through, "camera canvas");
  Text* hidden = MakeText(e, top, "hidden");
  hidden->gameObject().SetActive(false);

  auto* line = e.CreateObject("Line")->AddComponent<LineRenderer>();
  line->SetPositions({{0, 0, 0}, {1, 0, 0}});
  line->sorting_order = 2;
  auto* sprite = e.CreateObject("Sprite")->AddComponent<SpriteRenderer>();
  sprite->sprite = Sprite::FromTexture(Texture::Solid("s", 100, 100, Color::White()));

  NullRenderer renderer;
  auto connection = AttachRenderer(e, renderer);
  h.RunFrames(2);
  EXPECT_EQ(renderer.FramesDrawn(), 2);
  const DrawList& frame = renderer.LastFrame();
  EXPECT_EQ(frame.clear_color, cam->background);
  // Sprite, line and three texts. The inactive text leaves no item behind.
  ASSERT_EQ(frame.items.size(), 5u);
  EXPECT_EQ(frame.items[0].kind, DrawItem::Kind::Mesh);  // the sprite (order 0), then the line (order 2)
  EXPECT_EQ(frame.items[0].mesh.texture, sprite->sprite->GetTexture());
  EXPECT_EQ(frame.items[1].kind, DrawItem::Kind::Mesh);
  EXPECT_EQ(frame.Texts(), (std::vector<std::string>{"camera canvas", "bottom overlay", "top overlay"}));
  // The sprite is one unit square at the origin: 72 pixels tall on a 720-pixel screen showing 10 units.
  EXPECT_NEAR(frame.items[0].mesh.vertices[2].position.y - frame.items[0].mesh.vertices[0].position.y, 72, 1e-3);

  // After this a frame still runs, but the renderer's count stays at 2.
  connection.Disconnect();
  h.RunFrames(1);
  EXPECT_EQ(renderer.FramesDrawn(), 2);
}

TEST(DrawList, ARendererAskedPerFrameCollectsOnlyTheFramesItDraws) {
  HeadlessEngine h;
  Engine& e = h.engine();
  Text* label = MakeText(e, MakeCanvas(e, "Canvas", 0), "frame");
  NullRenderer renderer;
  std::vector<int64_t> asked;
  // The callback runs on every frame, before the list is collected. The label it sets on frame 6
  // is therefore already in the list drawn for frame 6. On frame 7 the label changes again, but
  // the answer is no and the last list stays as it was.
  auto connection = AttachRenderer(e, renderer, [&] {
    asked.push_back(e.Time().frame);
    label->SetText("frame " + std::to_string(e.Time().frame));
    return e.Time().frame % 3 == 0;
  });
  h.RunFrames(7);
  EXPECT_EQ(asked, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(renderer.FramesDrawn(), 2);
  EXPECT_EQ(renderer.LastFrame().Texts(), std::vector<std::string>{"frame 6"});
}

TEST(DrawList, TextSizesFollowTheCanvasScaleAndMasksClip) {
  HeadlessEngine h;
  Engine& e = h.engine();
  Canvas* canvas = MakeCanvas(e, "Canvas", 0);
  canvas->scale_factor = 2;
  GameObject* view = e.CreateObject("View", &canvas->gameObject());
  view->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {100, 100});
  view->AddComponent<RectMask2D>();
  GameObject* o = e.CreateObject("Label", view);
  o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {300, 40});
  auto* text = o->AddComponent<Text>();
  text->SetText("拼音");
  text->font_size = 20;
  DrawList frame;
  // Collecting needs neither a renderer nor a running frame.
  CollectDrawList(e, frame);
  ASSERT_EQ(frame.items.size(), 1u);
  const DrawItem& item = frame.items[0];
  // Layout units become pixels through the canvas scale: font 20 * 2 and width 300 * 2. The text
  // keeps its full width although the mask is narrower; the cut travels separately, as the item's
  // clip.
  EXPECT_FLOAT_EQ(item.text.pixel_size, 40);
  EXPECT_FLOAT_EQ(item.text.rect.width, 600);
  ASSERT_TRUE(item.clip.has_value());
  EXPECT_FLOAT_EQ(item.clip->width, 200);
  // The mask is 100 * 2 = 200 pixels wide around the middle of a 1280-pixel screen, so its left
  // edge is at 540.
  EXPECT_FLOAT_EQ(item.clip->x, 640 - 100);
}

// Saving must report failure with a reason rather than claim success with no file to show.
TEST(NullRenderer, HasNoPixelsToSave) {
  NullRenderer renderer;
  std::string error;
  EXPECT_FALSE(renderer.SaveScreenshot("/tmp/none.png", error));
  EXPECT_NE(error.find("null renderer"), std::string::npos);
}

}  // namespace
}  // namespace platform::testing
