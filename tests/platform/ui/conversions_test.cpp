/*
 * Checks conversions between world, screen and rectangle-local points, and the layout and clicks
 * that depend on them. World points reach the screen through a camera, while an overlay canvas
 * uses pixels as its world units and so takes a null camera. Most expected numbers come from a
 * 1280 x 720 screen and an orthographic size of 5, half the view's height, which makes 72 pixels
 * to a unit. Several tests convert straight after a change, without running a frame, so the
 * results must not wait for one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/ui/screen.h"
#include "tests/platform/ui/ui_fixture.h"

namespace platform::testing {
namespace {

// In pixels for screen points and in units for world points.
constexpr float kTolerance = 1e-2f;

// Adds the camera that Camera::Main finds by its tag. It stands 10 units back from the z = 0 plane
// that the tests measure on.
struct Cameras {
  explicit Cameras(Engine& engine) {
    GameObject* o = engine.CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->SetPosition({0, 0, -10});
    camera = o->AddComponent<Camera>();
    camera->orthographic_size = 5;
  }
  Camera* camera;
};

void ExpectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, kTolerance);
  EXPECT_NEAR(a.y, b.y, kTolerance);
}

TEST(Conversions, MainCameraMapsWorldAndScreenBothWays) {
  UiFixture ui;
  Cameras cams(ui.h.engine());
  EXPECT_EQ(Camera::Main(), cams.camera);
  // 1280 x 720: the view is 10 units tall and 17.78 wide; the origin is the screen's centre.
  ExpectNear(cams.camera->WorldToScreenPoint({0, 0, 0}).xy(), {640, 360});
  ExpectNear(cams.camera->WorldToScreenPoint({0, 5, 0}).xy(), {640, 720});
  // The z of a screen point is the distance from the camera, which is why the way back passes 10
  // to land on z = 0.
  EXPECT_NEAR(cams.camera->WorldToScreenPoint({0, 0, 0}).z, 10, kTolerance);
  // A quarter of the way across and up the screen is halfway from the centre to the left and
  // bottom edges: x = -8.89 / 2 and y = -5 / 2.
  const Vec3 back = cams.camera->ScreenToWorldPoint({320, 180, 10});
  EXPECT_NEAR(back.x, -5 * 16.0f / 9.0f / 2, kTolerance);
  EXPECT_NEAR(back.y, -2.5f, kTolerance);
  EXPECT_NEAR(back.z, 0, kTolerance);
  cams.camera->gameObject().SetTag("Untagged");
  EXPECT_EQ(Camera::Main(), nullptr);
}

// Each row changes the camera's pose in a different way between two conversions of one frame. The
// result must match a new camera set to the same pose, so nothing worked out before the change may
// be reused.
TEST(Conversions, ACameraMovedBetweenTwoConversionsOfOneFrameConvertsFromWhereItIsNow) {
  struct Row {
    const char* change;
    std::function<void(GameObject& camera, GameObject& rig, GameObject& elsewhere)> apply;
  };
  const Row rows[] = {
      {"moved",
       [](GameObject& c, GameObject&, GameObject&) {
         c.SetLocalPosition({3, -2, -10});
       }},
      {"turned",
       [](GameObject& c, GameObject&, GameObject&) {
         c.SetLocalEulerAngles({0, 0, 30});
       }},
      {"its parent moved",
       [](GameObject&, GameObject& rig, GameObject&) {
         rig.SetLocalPosition({-4, 1, 0});
       }},
      {"its parent turned",
       [](GameObject&, GameObject& rig, GameObject&) {
         rig.SetLocalRotation(Quat::Euler({0, 0, 90}));
       }},
      {"re-parented", [](GameObject& c, GameObject&, GameObject& elsewhere) { c.SetParent(&elsewhere, false); }},
      {"placed in the world",
       [](GameObject& c, GameObject&, GameObject&) {
         c.SetPosition({1, 1, -10});
       }},
  };
  const Vec3 world{1.5f, 2, 0};
  const Vec3 screen{200, 500, 10};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.change);
    UiFixture ui;
    Engine& e = ui.h.engine();
    GameObject* rig = e.CreateObject("Rig");
    GameObject* elsewhere = e.CreateObject("Elsewhere");
    // Kept off the origin so that re-parenting without preserving the world pose shifts the
    // camera, from x = 0 to x = 6.
    elsewhere->SetLocalPosition({6, 0, 0});
    GameObject* o = e.CreateObject("Camera", rig);
    o->SetLocalPosition({0, 0, -10});
    auto* camera = o->AddComponent<Camera>();
    const Vec2 before = camera->WorldToScreenPoint(world).xy();
    // The result is dropped on purpose: both directions have to be used once before the change, or
    // a stale value in this one would go unseen.
    camera->ScreenToWorldPoint(screen);
    row.apply(*o, *rig, *elsewhere);
    const Vec2 after = camera->WorldToScreenPoint(world).xy();
    const Vec3 back = camera->ScreenToWorldPoint(screen);
    // A camera made now, where the first one is, has nothing remembered.
    GameObject* fresh_object = e.CreateObject("Fresh");
    fresh_object->SetPosition(o->Position());
    fresh_object->SetRotation(o->Rotation());
    auto* fresh = fresh_object->AddComponent<Camera>();
    ExpectNear(after, fresh->WorldToScreenPoint(world).xy());
    ExpectNear(back.xy(), fresh->ScreenToWorldPoint(screen).xy());
    // Guards the comparison above: if the change left the view almost where it was, an outdated
    // result would match too.
    EXPECT_GT(std::fabs(after.x - before.x) + std::fabs(after.y - before.y), 1.0f);
  }
}

TEST(Conversions, OverlayCanvasWorldUnitsAreScreenPixels) {
  UiFixture ui;
  Image* image = ui.MakeImage("I", {100, 200}, {40, 40});
  ExpectNear(image->gameObject().Position().xy(), {100, 200});
  Vec2 local;
  // The local point is measured from the image's centre: 110 - 100 = 10 and 195 - 200 = -5.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*image->GetRect(), {110, 195}, nullptr, local));
  ExpectNear(local, {10, -5});
  // A 40 pixel square centred on (100, 200) spans 80 to 120 and 180 to 220, so these two points
  // lie just inside and just outside.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*image->GetRect(), {119, 219}, nullptr));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*image->GetRect(), {121, 200}, nullptr));
}

TEST(Conversions, CameraCanvasCoversTheScreenThroughItsCamera) {
  UiFixture ui;
  Cameras cams(ui.h.engine());
  GameObject* camera_canvas = ui.h.engine().CreateObject("Camera Canvas");
  auto* canvas = camera_canvas->AddComponent<Canvas>();
  canvas->render_mode = RenderMode::ScreenSpaceCamera;
  canvas->camera = cams.camera->HandleAs<Camera>();
  // Places the canvas by hand, since this test runs no frame before it measures the child.
  canvas->UpdatePlacement();
  EXPECT_EQ(canvas->EventCamera(), cams.camera);

  GameObject* o = ui.h.engine().CreateObject("Through camera", camera_canvas);
  o->AddComponent<RectTransform>()->Place({0, 0}, {100, 200}, {40, 40});
  auto* image = o->AddComponent<Image>();
  Image* overlay = ui.MakeImage("Overlay", {100, 200}, {40, 40});

  // The same screen spot under both canvases.
  ExpectNear(RectTransformUtility::WorldToScreenPoint(cams.camera, o->Position()),
             RectTransformUtility::WorldToScreenPoint(nullptr, overlay->gameObject().Position()));
  Vec2 local;
  ASSERT_TRUE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*image->GetRect(), {110, 195}, cams.camera, local));
  ExpectNear(local, {10, -5});

  // Overlays draw on top, so the overlay image takes the click; hidden, the camera canvas's image gets it.
  auto hits = RaycastAll(ui.h.engine(), {100, 200});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].object, &overlay->gameObject());
  EXPECT_EQ(hits[1].object, o);
  EXPECT_EQ(hits[1].camera, cams.camera);
}

TEST(Conversions, WorldSpaceCanvasIsSeenThroughTheMainCamera) {
  UiFixture ui;
  Cameras cams(ui.h.engine());
  GameObject* world = ui.h.engine().CreateObject("World Canvas");
  auto* canvas = world->AddComponent<Canvas>();
  canvas->render_mode = RenderMode::WorldSpace;
  // At a scale of 0.01 the 400 x 200 canvas covers 4 x 2 world units, and the sign's offset of 50
  // becomes 0.5.
  world->AddComponent<RectTransform>()->size_delta = {400, 200};
  world->SetPosition({1, 2, 0});
  world->SetLocalScale({0.01f, 0.01f, 0.01f});
  // No camera was assigned to the canvas, so it falls back to the main one.
  EXPECT_EQ(canvas->EventCamera(), cams.camera);

  GameObject* o = ui.h.engine().CreateObject("Sign", world);
  o->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {50, 0}, {100, 100});  // 0.5 units right of the centre
  o->AddComponent<Image>();
  int clicks = 0;
  o->AddComponent<Button>()->on_click.AddListener([&] { ++clicks; });

  const Vec2 screen = cams.camera->WorldToScreenPoint({1.5f, 2, 0}).xy();
  ExpectNear(screen, {640 + 1.5f / (5 * 16.0f / 9.0f) * 640, 360 + 2.0f / 5 * 360});
  ExpectNear(RectTransformUtility::WorldToScreenPoint(canvas->EventCamera(), o->Position()), screen);
  ui.Click(screen);
  EXPECT_EQ(clicks, 1);
  // The button is 100 x 0.01 = 1 unit wide, or 72 pixels, so 200 pixels to the right misses it and
  // the count stays at 1.
  ui.Click(screen + Vec2{200, 0});
  EXPECT_EQ(clicks, 1);
}

TEST(Conversions, ATreeBuiltInABatchIsLaidOutBeforeItsFirstFrame) {
  HeadlessEngine h;
  GameObject* shown = nullptr;
  GameObject* hidden = nullptr;
  Canvas* canvas = nullptr;
  {
    // The batch ends with this scope, and the positions are read after it. The pointers are
    // declared outside for that reason.
    Engine::ConstructionBatch batch(h.engine());  // as a scene load builds: the canvas wakes after its children exist
    GameObject* root = h.engine().CreateObject("Canvas");
    canvas = root->AddComponent<Canvas>();
    shown = h.engine().CreateObject("Title", root);
    shown->AddComponent<RectTransform>()->Place({0.5f, 1}, {0, -100}, {200, 50});
    GameObject* panel = h.engine().CreateObject("Panel", root);
    panel->SetActive(false);
    panel->AddComponent<RectTransform>()->Place({1, 0}, {-50, 50}, {100, 100});
    hidden = panel;
  }
  // Anchored at the top centre, 100 below: (640, 720 - 100). The inactive panel is placed as well,
  // from the bottom right corner: (1280 - 50, 50).
  ExpectNear(shown->Position().xy(), {640, 620});
  ExpectNear(hidden->Position().xy(), {1230, 50});
  EXPECT_EQ(canvas->PixelRect(), (Rect{0, 0, 1280, 720}));
  Screen::SetSize(800, 600);
  h.RunFrames(1);  // the canvas follows the screen; anchored positions stay
  ExpectNear(shown->Position().xy(), {400, 500});
  EXPECT_EQ(shown->GetComponent<RectTransform>()->AnchoredPosition(), (Vec2{0, -100}));
}

TEST(Conversions, RectTransformAnchorsAndPivot) {
  UiFixture ui;
  GameObject* panel = ui.MakeObject("Panel", {640, 360}, {400, 200});
  GameObject* child = ui.h.engine().CreateObject("Child", panel);
  auto* rect = child->AddComponent<RectTransform>();
  rect->anchor_min = {0, 0};
  rect->anchor_max = {1, 0.5f};
  rect->size_delta = {-20, 10};
  rect->pivot = {0, 0};
  rect->SetAnchoredPosition({10, 0});
  // The anchors span the panel's full width and half its height, 400 x 100. size_delta is added to
  // that span: 400 - 20 = 380 and 100 + 10 = 110.
  EXPECT_EQ(rect->Size(), (Vec2{380, 110}));
  ExpectNear(child->Position().xy(), {640 - 200 + 10, 360 - 100});
  EXPECT_EQ(rect->AnchoredPosition(), (Vec2{10, 0}));
  child->SetLocalPosition({0, 0, 0});  // moving the object moves the rectangle
  // Local zero is the panel's centre, which lies (200, 100) from its lower left corner, the point
  // this rectangle is anchored to.
  ExpectNear(rect->AnchoredPosition(), {200, 100});
  rect->SetSize({100, 50});
  // SetSize solves for the delta against the same 400 x 100 span: 100 - 400 = -300 and 50 - 100 =
  // -50.
  EXPECT_EQ(rect->size_delta, (Vec2{-300, -50}));
}

}  // namespace
}  // namespace platform::testing
