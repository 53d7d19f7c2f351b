// Pictures of a camera's view: the background without a drawing backend, the screen's rectangle clamped to it,
// rectangles copied and scaled, the tagged fake that tests of snapshots use, and the window backend drawing for real.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/renderers.h"
#include "platform/render/camera_capture.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/tagged_capture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/screen.h"

namespace platform::testing {
namespace {

// The channels are ints because a stream prints a uint8_t as a character, which would garble
// failure messages.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
// Lets a failed comparison print the colour. It must stay in the namespace of Rgba, where the test
// library's lookup finds it.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// From the top left, like the pictures.
Rgba PixelOf(const Texture& t, int x, int y) {
  // Rows follow one another from the top, four bytes a pixel. In a 40 x 30 picture (39, 29) starts
  // at (29 * 40 + 39) * 4 = 4796, the last pixel of 4800 bytes. Nothing checks the range, so x and
  // y must lie inside the picture.
  const uint8_t* p = t.Rgba().data() + (static_cast<size_t>(y) * t.Width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The MainCamera tag is what makes a camera the one that screen captures use, so a camera added
// with main = false is drawn only through a direct request. The orthographic size is half the
// view's height: 5 shows 10 world units from top to bottom.
Camera* AddCamera(Engine& e, const std::string& name, Color background, bool main = true) {
  GameObject* o = e.CreateObject(name);
  if (main) o->SetTag("MainCamera");
  o->SetPosition({0, 0, -10});
  auto* camera = o->AddComponent<Camera>();
  camera->orthographic_size = 5;
  camera->background = background;
  return camera;
}

// Having no backend and having one that cannot draw must give the same result: a picture of the
// asked size filled with the camera's background.
TEST(CameraCapture, WithoutADrawingBackendAPictureOfTheBackground) {
  HeadlessEngine h;
  Camera* camera = AddCamera(h.engine(), "Main Camera", {1, 0, 0, 1});
  NullRenderer null_renderer;
  // The casts give both list elements one type. A bare nullptr beside a NullRenderer pointer would
  // leave the list's type undeducible.
  for (CaptureBackend* backend :
       {static_cast<CaptureBackend*>(nullptr), static_cast<CaptureBackend*>(&null_renderer)}) {
    ScopedCaptureBackend scoped(backend);
    auto picture = RenderCameraToTexture(*camera, 40, 30);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 40);
    EXPECT_EQ(picture->Height(), 30);
    EXPECT_EQ(PixelOf(*picture, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelOf(*picture, 39, 29), (Rgba{255, 0, 0, 255}));
  }
  camera->clear = false;
  EXPECT_EQ(PixelOf(*RenderCameraToTexture(*camera, 2, 2), 1, 1), (Rgba{0, 0, 0, 0})) << "a camera that does not clear";
  // A zero side, a negative side and one just over the limit are each refused with a null picture.
  for (auto [w, h2] : std::vector<std::pair<int, int>>{{0, 10}, {10, -1}, {kMaxCaptureSide + 1, 10}})
    EXPECT_EQ(RenderCameraToTexture(*camera, w, h2), nullptr) << w << " x " << h2;
  // One warning for each refused size, which also shows that the good captures above logged none.
  EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), 3u);
}

TEST(CameraCapture, TheScreensRectangleIsClampedToTheScreen) {
  HeadlessEngine h;  // 1280 x 720
  EXPECT_EQ(CaptureScreen({0, 0, 1920, 1080}), nullptr) << "no main camera";
  AddCamera(h.engine(), "Main Camera", {0, 0, 1, 1});
  struct Case {
    PixelRect rect;
    int width, height;  // 0: no picture
  };
  // The expected size is the overlap of the rectangle and the screen. From (1200, 700) there are
  // 1280 - 1200 = 80 columns and 720 - 700 = 20 rows left; from (-50, -50) half of each side
  // remains. An empty overlap or a NaN gives no picture, while an infinite width is cut like any
  // other that is too wide.
  const std::vector<Case> cases = {
      {{0, 0, 1920, 1080}, 1280, 720},  // the fixed full-HD snapshot on a smaller screen
      {{0, 0, 1280, 720}, 1280, 720},
      {{1200, 700, 200, 100}, 80, 20},
      {{-50, -50, 100, 100}, 50, 50},
      {{1300, 0, 10, 10}, 0, 0},
      {{0, 0, 0, 0}, 0, 0},
      {{std::nanf(""), 0, 100, 100}, 0, 0},
      {{0, 0, INFINITY, 100}, 1280, 100},
  };
  for (const Case& c : cases) {
    auto picture = CaptureScreen(c.rect);
    if (c.width == 0) {
      EXPECT_EQ(picture, nullptr) << c.rect.x << ", " << c.rect.y;
      continue;
    }
    ASSERT_NE(picture, nullptr) << c.rect.x << ", " << c.rect.y;
    EXPECT_EQ(picture->Width(), c.width);
    EXPECT_EQ(picture->Height(), c.height);
    // The far corner is the pixel that would stay unfilled if the picture were larger than the
    // part drawn.
    EXPECT_EQ(PixelOf(*picture, c.width - 1, c.height - 1), (Rgba{0, 0, 255, 255}));
  }
}

TEST(CameraCapture, RegionsAreCopiedExactlyOrScaledAndReadTransparentOutsideTheSource) {
  // 4 x 2: the pixel at (x, y) is (10 x, 100 y, 7, 255).
  Texture source("source", 4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) source.SetPixel(x, y, Color{10 * x / 255.0f, 100 * y / 255.0f, 7 / 255.0f, 1});
  // With equal sizes nothing is blended. The region starts at column 1, so the copy's (1, 1) is
  // the source's (2, 1): 10 * 2 and 100 * 1.
  auto exact = CopyTextureRegion(source, {1, 0, 2, 2}, 2, 2);
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(PixelOf(*exact, 0, 0), (Rgba{10, 0, 7, 255}));
  EXPECT_EQ(PixelOf(*exact, 1, 1), (Rgba{20, 100, 7, 255}));

  // The region starts on the source's last pixel, so only its top left pixel has anything to read.
  auto past = CopyTextureRegion(source, {3, 1, 2, 2}, 2, 2);
  EXPECT_EQ(PixelOf(*past, 0, 0), (Rgba{30, 100, 7, 255}));
  EXPECT_EQ(PixelOf(*past, 1, 0), (Rgba{0, 0, 0, 0})) << "outside the source";
  EXPECT_EQ(PixelOf(*past, 0, 1), (Rgba{0, 0, 0, 0}));

  // Neither side shrinks by a whole factor, so samples fall between pixels. On a single colour any
  // change at the far corner would mean that transparent pixels from outside had been mixed in.
  const auto uniform = Texture::Solid("uniform", 1343, 829, Color{0.2f, 0.4f, 0.6f, 1});
  auto scaled = CopyTextureRegion(*uniform, {0, 0, 1343, 829}, 960, 540);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(PixelOf(*scaled, 480, 270), (Rgba{51, 102, 153, 255}));
  EXPECT_EQ(PixelOf(*scaled, 959, 539), (Rgba{51, 102, 153, 255})) << "the edges stay inside the region";

  // Samples are taken at pixel centres. Column 1 reads (1 + 0.5) / 2 - 0.5 = 0.25, so red is 2.5,
  // rounded to 3. Column 0 would read -0.25 and is held at the edge. Column 3 reads 1.25 and row 1
  // reads 0.25, giving 12.5 and 25: blending may use source pixels just beyond the region.
  auto doubled = CopyTextureRegion(source, {0, 0, 2, 1}, 4, 2);
  EXPECT_EQ(PixelOf(*doubled, 0, 0), (Rgba{0, 0, 7, 255})) << "the source's edge is not faded";
  EXPECT_EQ(PixelOf(*doubled, 1, 0), (Rgba{3, 0, 7, 255})) << "a quarter of the way to the second pixel";
  EXPECT_EQ(PixelOf(*doubled, 3, 1), (Rgba{13, 25, 7, 255})) << "between four pixels";

  for (const PixelRect bad : {PixelRect{0, 0, 0, 1}, PixelRect{0, 0, 1, -1}, PixelRect{std::nanf(""), 0, 1, 1}})
    EXPECT_EQ(CopyTextureRegion(source, bad, 2, 2), nullptr);
  EXPECT_EQ(CopyTextureRegion(source, {0, 0, 2, 2}, 0, 2), nullptr);
  // The texture object outlives its pixels, so a copy has to notice that they are gone.
  source.Unload();
  EXPECT_EQ(CopyTextureRegion(source, {0, 0, 2, 2}, 2, 2), nullptr) << "a freed picture";
}

// The fake numbers its pictures from 1 in order of request, and a copy keeps the number. A test
// can thus tell which capture an image shows without comparing pixels.
TEST(CameraCapture, TaggedPicturesFollowASnapshotIntoARawImageAndAreFreed) {
  HeadlessEngine h;
  AddCamera(h.engine(), "Main Camera", Color::Black());
  Camera* shot = AddCamera(h.engine(), "shotCam", Color::White(), false);
  shot->SetEnabled(false);  // drawn only when asked
  TaggedCaptureBackend fake;
  ScopedCaptureBackend scoped(&fake);
  auto* canvas = h.engine().CreateObject("Canvas")->AddComponent<Canvas>();
  GameObject* thumbnail = h.engine().CreateObject("Thumbnail", &canvas->gameObject());
  thumbnail->AddComponent<RectTransform>();
  auto* raw = thumbnail->AddComponent<RawImage>();

  std::vector<std::shared_ptr<Texture>> kept;
  for (int i = 0; i < 3; ++i) {
    auto frame = RenderCameraToTexture(*shot, 1920, 1080);
    // The region fits the frame: 350 + 1343 = 1693 of 1920 columns and 250 + 829 = 1079 of 1080
    // rows. The snapshot must hold its own data, because the frame is unloaded straight after.
    auto snapshot = CopyTextureRegion(*frame, {350, 250, 1343, 829}, 960, 540);
    frame->Unload();
    kept.push_back(snapshot);
  }
  raw->texture = kept.back();
  EXPECT_EQ(TaggedCaptureBackend::TagOf(*raw->texture), 3);
  EXPECT_EQ(TaggedCaptureBackend::TagOf(*kept.front()), 1);
  EXPECT_EQ(fake.Requests(), (std::vector<TaggedCaptureBackend::Request>{
                                 {"shotCam", 1920, 1080, 1}, {"shotCam", 1920, 1080, 2}, {"shotCam", 1920, 1080, 3}}));
  CaptureScreen({0, 0, 1920, 1080});
  // The screen's rectangle is clamped before the backend is asked, so the request carries 1280 x
  // 720, not the size given.
  EXPECT_EQ(fake.Requests().back(), (TaggedCaptureBackend::Request{"Main Camera", 1280, 720, 4}));

  kept.front()->Unload();
  EXPECT_EQ(TaggedCaptureBackend::TagOf(*kept.front()), 0) << "freed";
  h.RunFrames(1);  // a raw image may keep showing a picture another one was copied from
}

TEST(CameraCapture, TheWindowBackendDrawsTheCamerasViewScaledOntoThePicture) {
  HeadlessEngine h;
  std::string error;
  auto window = SdlWindow::Open({"test", 320, 240, true}, error);
  ASSERT_NE(window, nullptr) << error;
  ScopedCaptureBackend scoped(window.get());
  Engine& e = h.engine();
  Camera* main = AddCamera(e, "Main Camera", Color::Black());
  Camera* shot = AddCamera(e, "shotCam", {0, 1, 0, 1}, false);
  shot->SetEnabled(false);
  // A red square in the left half of the world, seen by both cameras (the view is 10 units tall, 13.3 wide).
  GameObject* square = e.CreateObject("Square");
  square->SetPosition({-3, 0, 0});
  auto* sprite = square->AddComponent<SpriteRenderer>();
  sprite->sprite = Sprite::FromTexture(Texture::Solid("red", 200, 200, {1, 0, 0, 1}));  // 2 x 2 units

  // Twice the window's size on each side: the view must be scaled up, not cropped or padded.
  auto big = RenderCameraToTexture(*main, 640, 480);
  ASSERT_NE(big, nullptr);
  // (-3, 0) sits at 320 * (0.5 - 3 / 13.33) = 88 of 320 screen pixels, twice that in the picture.
  EXPECT_EQ(PixelOf(*big, 176, 240), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelOf(*big, 600, 40), (Rgba{0, 0, 0, 255}));
  auto small = RenderCameraToTexture(*shot, 160, 120);
  // Here the picture is half the window's size, so the square's centre moves to 88 / 2 = 44.
  EXPECT_EQ(PixelOf(*small, 44, 60), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelOf(*small, 150, 10), (Rgba{0, 255, 0, 255})) << "the snapshot camera's own background";

  // The snapshot on a textured quad (a page of a book) in front of the main camera, which the frame then shows.
  GameObject* page = e.CreateObject("Page");
  // The page is added after both captures, so the snapshot it shows does not contain the page
  // itself.
  page->SetPosition({3, 0, 0});
  auto* quad = page->AddComponent<MeshRenderer>();
  quad->size = {4, 4};
  quad->sorting_order = 1;
  quad->material->SetTexture(MeshRenderer::kMainTexture, small);
  auto connection = AttachRenderer(e, *window);
  h.RunFrames(1);
  auto frame = RenderCameraToTexture(*main, 320, 240);
  EXPECT_EQ(PixelOf(*frame, 88, 120), (Rgba{255, 0, 0, 255})) << "the square";
  // At 24 pixels a unit the page's centre is at 160 + 3 * 24 = 232 and it reaches 48 pixels each
  // way. An offset of 40 up and right is still on the page, in a corner of the snapshot that the
  // red square does not cover.
  EXPECT_EQ(PixelOf(*frame, 232 + 40, 120 - 40), (Rgba{0, 255, 0, 255})) << "the page shows the snapshot's green";
  const auto path = h.folder() / "frame.png";
  EXPECT_TRUE(window->SaveScreenshot(path, error)) << error << ": capturing leaves the window's frame as it was";
}

}  // namespace
}  // namespace platform::testing
