#pragma once
// Pictures of what a camera sees, drawn into memory: snapshots of the screen (a page-turn effect over the current
// frame) and of a second camera's view (a drawing kept as a thumbnail). Main thread only.
//
// A capture backend draws one camera's view. The window backend draws it for real (in a window or offscreen, the
// path of headless screenshots); the null renderer, and runs with no backend set, give a picture of the camera's
// background colour (transparent when the camera does not clear). Tests set a fake (platform/testing/
// tagged_capture.h). Pictures are textures that the caller owns like any other: show one in a raw image
// (RawImage::texture), and free it with Texture::Unload or by letting go of it.
//
// Picture rectangles (PixelRect) count from the top left, like texture pixels and screenshots.

#include <memory>

#include "platform/assets/texture.h"
#include "platform/core/image.h"
#include "platform/render/draw_list.h"

namespace platform {

class Camera;

class CaptureBackend {
 public:
  virtual ~CaptureBackend() = default;
  // Draws `view` (one camera's items in screen pixels, as CollectCameraView gives them) into a new picture of
  // width x height pixels (both from 1 to kMaxCaptureSide), the screen scaled onto it.
  virtual PixelImage RenderView(const Camera& camera, const DrawList& view, int width, int height) = 0;
};

inline constexpr int kMaxCaptureSide = 8192;

// A picture of the view's clear colour: what captures give without a drawing backend.
PixelImage BackgroundPicture(const DrawList& view, int width, int height);

// The backend captures use; nullptr restores the background pictures. The backend must outlive its use.
void SetCaptureBackend(CaptureBackend* backend);
CaptureBackend* CurrentCaptureBackend();

// Sets a capture backend for the scope and restores the one before.
class ScopedCaptureBackend {
 public:
  explicit ScopedCaptureBackend(CaptureBackend* backend) : previous_(CurrentCaptureBackend()) {
    SetCaptureBackend(backend);
  }
  ~ScopedCaptureBackend() { SetCaptureBackend(previous_); }
  ScopedCaptureBackend(const ScopedCaptureBackend&) = delete;
  ScopedCaptureBackend& operator=(const ScopedCaptureBackend&) = delete;

 private:
  CaptureBackend* previous_;
};

// The camera's view, as the screen would show it, drawn once into a new picture of width x height pixels. The
// camera need not be enabled: a camera kept disabled draws only when asked (a snapshot camera). nullptr, logged as
// a warning, for sizes outside 1 to kMaxCaptureSide.
std::shared_ptr<Texture> RenderCameraToTexture(const Camera& camera, int width, int height);

// The rectangle of the screen (from the top left) as the main camera shows it, in a new picture of the
// rectangle's size; a rectangle reaching past the screen is clamped to it (a fixed 1920 x 1080 snapshot on a
// smaller screen keeps what the screen holds). nullptr, logged as a warning, without a main camera or when the
// clamped rectangle is empty.
std::shared_ptr<Texture> CaptureScreen(PixelRect rect);

// A new width x height picture of the source's rectangle, scaled to fill it (bilinear; exact when the sizes are
// equal); what lies outside the source reads as transparent. nullptr for sizes outside 1 to kMaxCaptureSide or an
// empty rectangle.
std::shared_ptr<Texture> CopyTextureRegion(const Texture& source, PixelRect region, int width, int height);

}  // namespace platform
