/*
 * Turns one camera's view into a texture in memory. RenderCameraToTexture collects the camera's
 * draw list and hands it to the installed backend, or fills a plain background picture when none
 * is set or the result has the wrong size. CaptureScreen goes through it with the main camera at
 * full screen size, then cuts out its rectangle with CopyTextureRegion, which also works alone as
 * a scaling copy. Pixels travel as a PixelImage and are moved into a Texture at the end. The
 * backend pointer is the state shared between calls.
 */
#include "platform/render/camera_capture.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/ui/camera.h"
#include "platform/ui/screen.h"

namespace platform {
namespace {

// Returned by reference, so SetCaptureBackend writes the same slot that the captures read. The
// pointer is borrowed and is not deleted here.
CaptureBackend*& Backend() {
  static CaptureBackend* backend = nullptr;
  return backend;
}

// With both sides capped at 8192, the RGBA buffer takes at most 8192 * 8192 * 4 = 268435456 bytes.
bool ValidSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxCaptureSide && height <= kMaxCaptureSide;
}

bool Finite(const PixelRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Rounds to the nearest step after clamping: 0.5 gives 127.5 and so 128, and 1.7 gives 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::shared_ptr<Texture> TextureOf(const char* name, PixelImage picture) {
  auto texture = std::make_shared<Texture>(name, picture.width, picture.height);
  texture->SetRgba(std::move(picture.rgba));
  texture->Apply();
  return texture;
}

// Adds the source pixel's channels, weighted; nothing for a pixel outside the source.
void AddTexel(const Texture& source, int x, int y, float weight, float (&sum)[4]) {
  // At the source's last column or row the next neighbour lies outside, with weight 0; the bounds
  // test keeps p inside the buffer.
  if (weight <= 0 || x < 0 || y < 0 || x >= source.Width() || y >= source.Height()) return;
  const uint8_t* p = source.Rgba().data() + (static_cast<size_t>(y) * source.Width() + x) * 4;
  for (int c = 0; c < 4; ++c) sum[c] += weight * p[c];
}

}  // namespace

PixelImage BackgroundPicture(const DrawList& view, int width, int height) {
  PixelImage out;
  out.width = width;
  out.height = height;
  const Color c = view.clear_color;
  const uint8_t pixel[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < out.rgba.size(); i += 4) std::copy_n(pixel, 4, out.rgba.begin() + static_cast<ptrdiff_t>(i));
  return out;
}

void SetCaptureBackend(CaptureBackend* backend) { Backend() = backend; }
CaptureBackend* CurrentCaptureBackend() { return Backend(); }

std::shared_ptr<Texture> RenderCameraToTexture(const Camera& camera, int width, int height) {
  if (!ValidSize(width, height)) {
    Log::Warning("camera \"" + camera.gameObject().Name() + "\": no picture of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels");
    return nullptr;
  }
  DrawList view;
  CollectCameraView(camera.engine(), camera, view);
  PixelImage picture =
      Backend() ? Backend()->RenderView(camera, view, width, height) : BackgroundPicture(view, width, height);
  // An empty or wrongly sized picture counts as a failed draw: the texture's size and its pixel
  // buffer must agree.
  if (picture.width != width || picture.height != height ||
      picture.rgba.size() != static_cast<size_t>(width) * height * 4) {
    Log::Warning("camera \"" + camera.gameObject().Name() + "\": the capture backend drew no picture");
    picture = BackgroundPicture(view, width, height);
  }
  return TextureOf("capture", std::move(picture));
}

std::shared_ptr<Texture> CaptureScreen(PixelRect rect) {
  const Camera* camera = Camera::Main();
  if (!camera) {
    Log::Warning("CaptureScreen: no main camera");
    return nullptr;
  }
  const int screen_w = Screen::Width(), screen_h = Screen::Height();
  // Whole pixels of the screen, the rectangle's edges clamped to it.
  auto edge = [](float v, int size) {
    // NaN is tested first because clamp would pass it on, and converting it to int is undefined.
    // On a screen 800 wide, x = -10 and width = 30 give the edges 0 and 20, so 20 columns remain.
    return std::isnan(v) ? 0 : static_cast<int>(std::floor(std::clamp(v, 0.0f, static_cast<float>(size))));
  };
  const int x0 = edge(rect.x, screen_w), x1 = edge(rect.x + rect.width, screen_w);
  const int y0 = edge(rect.y, screen_h), y1 = edge(rect.y + rect.height, screen_h);
  if (x1 <= x0 || y1 <= y0) {
    Log::Warning("CaptureScreen: the rectangle holds none of the " + std::to_string(screen_w) + " x " +
                 std::to_string(screen_h) + " screen");
    return nullptr;
  }
  auto screen = RenderCameraToTexture(*camera, screen_w, screen_h);
  // Hands on a failed render as nullptr, and spares the copy when the rectangle covers the whole
  // screen.
  if (!screen || (x0 == 0 && y0 == 0 && x1 == screen_w && y1 == screen_h)) return screen;
  return CopyTextureRegion(
      *screen,
      {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)},
      x1 - x0, y1 - y0);
}

std::shared_ptr<Texture> CopyTextureRegion(const Texture& source, PixelRect region, int width, int height) {
  // An infinite region would make the step and the sample centres infinite or NaN, which the
  // conversions to int below cannot take.
  if (!ValidSize(width, height) || !Finite(region) || !(region.width > 0) || !(region.height > 0)) return nullptr;
  if (source.Width() <= 0 || source.Height() <= 0 ||
      source.Rgba().size() != static_cast<size_t>(source.Width()) * source.Height() * 4)
    return nullptr;  // freed
  PixelImage out;
  out.width = width;
  out.height = height;
  // Zero is transparent black, so output pixels skipped in the loops need no write.
  out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  const float step_x = region.width / static_cast<float>(width), step_y = region.height / static_cast<float>(height);
  const float last_x = static_cast<float>(source.Width() - 1), last_y = static_cast<float>(source.Height() - 1);
  for (int y = 0; y < height; ++y) {
    // The output pixel's centre in the source; it samples the four source pixels around it (the source's edge
    // pixels repeated), so a scale of 1 lands on source pixels exactly.
    const float cy = region.y + (static_cast<float>(y) + 0.5f) * step_y;
    if (cy < 0 || cy >= static_cast<float>(source.Height())) continue;  // outside: stays transparent
    // Pixel centres sit at half positions, so 0.5 comes off before the split into row and
    // fraction. Stretching 2 rows to 4 gives a step of 0.5; y = 1 has cy = 0.75, v = 0.25, v0 = 0
    // and fy = 0.25, which mixes three quarters of row 0 with one quarter of row 1.
    const float v = std::clamp(cy - 0.5f, 0.0f, last_y);
    const int v0 = static_cast<int>(v);
    const float fy = v - static_cast<float>(v0);
    for (int x = 0; x < width; ++x) {
      const float cx = region.x + (static_cast<float>(x) + 0.5f) * step_x;
      if (cx < 0 || cx >= static_cast<float>(source.Width())) continue;
      const float u = std::clamp(cx - 0.5f, 0.0f, last_x);
      const int u0 = static_cast<int>(u);
      const float fx = u - static_cast<float>(u0);
      float sum[4] = {0, 0, 0, 0};
      AddTexel(source, u0, v0, (1 - fx) * (1 - fy), sum);
      AddTexel(source, u0 + 1, v0, fx * (1 - fy), sum);
      AddTexel(source, u0, v0 + 1, (1 - fx) * fy, sum);
      AddTexel(source, u0 + 1, v0 + 1, fx * fy, sum);
      uint8_t* p = out.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      // The four weights add up to 1 apart from float rounding, and the clamp keeps such an error
      // from wrapping the byte.
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
  }
  return TextureOf("region", std::move(out));
}

}  // namespace platform
