#pragma once
// Render backends draw a frame's DrawList. The null renderer draws nothing and counts what it was given
// (tests, CI); the SDL renderer (sdl_window.h) draws into a window or keeps the frame for an offscreen
// screenshot. AttachRenderer plugs a backend into the engine's render phase. Main thread only.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/signal.h"
#include "platform/render/camera_capture.h"
#include "platform/render/draw_list.h"

namespace platform {

class Engine;

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void Draw(const DrawList& frame) = 0;
  // Writes the last drawn frame as a PNG file; false (with `error` set) when it cannot.
  virtual bool SaveScreenshot(const std::filesystem::path& path, std::string& error) = 0;
};

// Its captures are pictures of the camera's background colour.
class NullRenderer final : public RenderBackend, public CaptureBackend {
 public:
  void Draw(const DrawList& frame) override;
  bool SaveScreenshot(const std::filesystem::path& path, std::string& error) override;
  PixelImage RenderView(const Camera& camera, const DrawList& view, int width, int height) override;
  int64_t FramesDrawn() const { return frames_; }
  const DrawList& LastFrame() const { return last_; }

 private:
  int64_t frames_ = 0;
  DrawList last_;
};

// Collects the scene's draw list and hands it to the backend in every frame's render phase, until the connection
// is dropped. The backend must outlive the connection.
ScopedConnection AttachRenderer(Engine& engine, RenderBackend& backend);
// The same in the frames for which draw_this_frame (asked in the render phase) answers true only; the others
// collect nothing (a headless run draws only the frame it saves).
ScopedConnection AttachRenderer(Engine& engine, RenderBackend& backend, std::function<bool()> draw_this_frame);

}  // namespace platform
