/*
 * Connects draw lists to a backend: a hook in the engine's render phase collects the scene and
 * calls Draw, and the null renderer keeps the list it gets instead of drawing it.
 */
#include "platform/render/renderer.h"

#include <memory>

#include "platform/scene/engine.h"

namespace platform {

void NullRenderer::Draw(const DrawList& frame) {
  ++frames_;
  last_ = frame;
}

PixelImage NullRenderer::RenderView(const Camera&, const DrawList& view, int width, int height) {
  return BackgroundPicture(view, width, height);
}

bool NullRenderer::SaveScreenshot(const std::filesystem::path& path, std::string& error) {
  error = "the null renderer draws no pixels; no screenshot written to " + path.string();
  return false;
}

ScopedConnection AttachRenderer(Engine& engine, RenderBackend& backend) { return AttachRenderer(engine, backend, {}); }

ScopedConnection AttachRenderer(Engine& engine, RenderBackend& backend, std::function<bool()> draw_this_frame) {
  auto frame = std::make_shared<DrawList>();
  // The hook shares ownership of the list, so its item storage is reused between frames. An empty
  // draw_this_frame means drawing each frame.
  return engine.AddHook(Phase::Render, [&engine, &backend, frame, draw_this_frame = std::move(draw_this_frame)] {
    if (draw_this_frame && !draw_this_frame()) return;
    CollectDrawList(engine, *frame);
    backend.Draw(*frame);
  });
}

}  // namespace platform
