/*
 * Draws into an SDL window and proves the result from outside: the frame is saved as a PNG, loaded
 * again with SDL_image and its pixels are examined. Frames come either from an engine with the
 * window attached or from a draw list passed to the window directly. Text is judged by counting
 * bright pixels, which does not depend on exact glyph shapes. The last two tests need no picture:
 * one covers a failed opening, the other the key table.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/render/sdl_window.h"
#include "platform/testing/headless_engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/screen.h"

namespace platform::testing {
namespace {

struct Rgba {
  int r, g, b, a;
};

// Takes y from the bottom, as the layout does, while the surface stores its rows from the top: y =
// 50 in a 240-pixel picture is row 189. Both coordinates must lie inside the surface.
Rgba PixelAt(SDL_Surface* s, int x, int y_from_bottom) {
  const int y = s->h - 1 - y_from_bottom;
  // Rows are stepped by pitch, not by width, because a surface may pad its rows.
  const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 value = 0;
  // A loaded PNG may have three or four bytes a pixel. Copying just that many avoids reading past
  // the last pixel, and the zeroed value leaves no stray bits.
  std::memcpy(&value, p, s->format->BytesPerPixel);
  Uint8 r, g, b, a;
  SDL_GetRGBA(value, s->format, &r, &g, &b, &a);
  return {r, g, b, a};
}

TEST(SdlWindow, OffscreenFrameWithChineseTextBecomesAPng) {
  HeadlessEngine h;
  std::string error;
  auto window = SdlWindow::Open({"test", 320, 240, true, kDefaultFontPath}, error);
  ASSERT_NE(window, nullptr) << error;
  // Opening the window sets the screen's size, so the positions below count in its 320 x 240
  // pixels.
  EXPECT_EQ(Screen::Width(), 320);

  Engine& e = h.engine();
  GameObject* cam = e.CreateObject("Camera");
  cam->AddComponent<Camera>()->background = Color::Black();
  auto* canvas = e.CreateObject("Canvas")->AddComponent<Canvas>();
  GameObject* box = e.CreateObject("Box", &canvas->gameObject());
  // Centred on (50, 50) and 60 wide, the box covers 20 to 80 both ways. The red sample is its
  // middle, and the black one at (10, 230) is clear of box and label.
  box->AddComponent<RectTransform>()->Place({0, 0}, {50, 50}, {60, 60});
  box->AddComponent<Image>()->color = {1, 0, 0, 1};
  GameObject* label = e.CreateObject("Label", &canvas->gameObject());
  label->AddComponent<RectTransform>()->Place({0, 0}, {220, 180}, {160, 60});
  auto* text = label->AddComponent<Text>();
  text->SetText("拼音");
  text->font_size = 40;
  text->alignment = TextAnchor::MiddleCenter;

  auto connection = AttachRenderer(e, *window);
  h.RunFrames(1);
  const auto path = h.folder() / "frame.png";
  ASSERT_TRUE(window->SaveScreenshot(path, error)) << error;

  SDL_Surface* png = IMG_Load(path.c_str());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  EXPECT_EQ(png->w, 320);
  EXPECT_EQ(png->h, 240);
  const Rgba red = PixelAt(png, 50, 50);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  const Rgba black = PixelAt(png, 10, 230);
  EXPECT_EQ(black.r + black.g + black.b, 0);
  int lit = 0;  // the glyphs light up pixels inside the label
  // The label's own rectangle: 220 - 80 to 220 + 80 across and 180 - 30 to 180 + 30 up. The
  // threshold of 128 leaves out the faint edges of smoothed glyphs.
  for (int y = 150; y < 210; ++y)
    for (int x = 140; x < 300; ++x) lit += PixelAt(png, x, y).r > 128 ? 1 : 0;
  EXPECT_GT(lit, 100);
  SDL_FreeSurface(png);

  // The folder is not created on demand; the save fails and says so.
  EXPECT_FALSE(window->SaveScreenshot(h.folder() / "missing-folder" / "x.png", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

// Two frames are drawn with no save between them. Green alone must remain, so a save that returned
// the first frame, or a mix of both, would fail.
TEST(SdlWindow, OffscreenTheScreenshotShowsTheLastFrameGiven) {
  HeadlessEngine h;
  std::string error;
  auto window = SdlWindow::Open({"test", 64, 48, true}, error);
  ASSERT_NE(window, nullptr) << error;
  for (const Color clear : {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}}) {
    DrawList frame;
    frame.clear_color = clear;
    window->Draw(frame);
  }
  const auto path = h.folder() / "last.png";
  ASSERT_TRUE(window->SaveScreenshot(path, error)) << error;
  SDL_Surface* png = IMG_Load(path.c_str());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  // The pixel is copied out before the surface is freed.
  const Rgba pixel = PixelAt(png, 32, 24);
  SDL_FreeSurface(png);
  EXPECT_EQ(pixel.r, 0);
  EXPECT_EQ(pixel.g, 255);
}

TEST(SdlWindow, ThirdToneMarksAreDrawn) {
  // The CJK font draws blank glyphs for these vowels; the Latin font must stand in.
  HeadlessEngine h;
  std::string error;
  auto window = SdlWindow::Open({"test", 200, 100, true}, error);
  ASSERT_NE(window, nullptr) << error;
  auto* canvas = h.engine().CreateObject("Canvas")->AddComponent<Canvas>();
  GameObject* label = h.engine().CreateObject("Label", &canvas->gameObject());
  label->AddComponent<RectTransform>()->Stretch();
  auto* text = label->AddComponent<Text>();
  text->SetText("ǎǐǒǔǚ");
  text->font_size = 40;
  DrawList frame;
  CollectDrawList(h.engine(), frame);
  window->Draw(frame);
  const auto path = h.folder() / "tones.png";
  ASSERT_TRUE(window->SaveScreenshot(path, error)) << error;
  SDL_Surface* png = IMG_Load(path.c_str());
  ASSERT_NE(png, nullptr);
  // Blank glyphs would add nothing to this count, so five vowels drawn without their shapes could
  // not reach the limit.
  int lit = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) lit += PixelAt(png, x, y).r > 128 ? 1 : 0;
  SDL_FreeSurface(png);
  EXPECT_GT(lit, 300);
}

// The font is checked on opening, so a bad path yields no window instead of text that fails to
// appear later. The message must name the path.
TEST(SdlWindow, AMissingFontIsAClearError) {
  std::string error;
  auto window = SdlWindow::Open({"test", 64, 64, true, "/nonexistent/font.ttc"}, error);
  EXPECT_EQ(window, nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttc is missing"), std::string::npos) << error;
}

// The two Enter keys stay distinct, and a key without a counterpart, such as F1 here, gives None.
TEST(SdlKeys, MapToTheSystemsKeyCodes) {
  const std::pair<SDL_Keycode, KeyCode> table[] = {
      {SDLK_LEFT, KeyCode::LeftArrow},
      {SDLK_RIGHT, KeyCode::RightArrow},
      {SDLK_UP, KeyCode::UpArrow},
      {SDLK_DOWN, KeyCode::DownArrow},
      {SDLK_RETURN, KeyCode::Return},
      {SDLK_KP_ENTER, KeyCode::KeypadEnter},
      {SDLK_ESCAPE, KeyCode::Escape},
      {SDLK_BACKSPACE, KeyCode::Backspace},
      {SDLK_w, KeyCode::W},
      {SDLK_a, KeyCode::A},
      {SDLK_s, KeyCode::S},
      {SDLK_d, KeyCode::D},
      {SDLK_PAGEUP, KeyCode::PageUp},
      {SDLK_PAGEDOWN, KeyCode::PageDown},
      {SDLK_5, KeyCode::Alpha5},
      {SDLK_F1, KeyCode::None},
  };
  for (const auto& [sdl, code] : table) EXPECT_EQ(KeyCodeFromSdlKey(sdl), code) << SDL_GetKeyName(sdl);
}

}  // namespace
}  // namespace platform::testing
