// Drawing a canvas of 500 controls with labels: collecting the draw list alone, the null renderer's frame
// (collect and hand over), and the offscreen SDL software renderer's screenshot (collect, rasterize 1280 x
// 720, write the PNG).
#include <benchmark/benchmark.h>

#include "bench/platform/ui/control_grid.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/testing/temp_folder.h"

namespace platform::bench {
namespace {

// Collects every frame and hands it to the backend, when there is one.
void DrawFrames(benchmark::State& state, RenderBackend* backend) {
  ControlGridScene grid;
  DrawList frame;
  for (auto _ : state) {
    CollectDrawList(grid.engine(), frame);
    if (backend) backend->Draw(frame);
    benchmark::DoNotOptimize(frame.items.data());
  }
  state.counters["items"] = static_cast<double>(frame.items.size());
}

void BM_CollectDrawList500(benchmark::State& state) { DrawFrames(state, nullptr); }
BENCHMARK(BM_CollectDrawList500);

void BM_NullRendererFrame500(benchmark::State& state) {
  NullRenderer renderer;
  DrawFrames(state, &renderer);
}
BENCHMARK(BM_NullRendererFrame500);

// Offscreen, a frame only keeps its draw list; the screenshot rasterizes it and writes the PNG.
void BM_OffscreenScreenshot500(benchmark::State& state) {
  std::string error;
  auto window = SdlWindow::Open({"bench", 1280, 720, true}, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  testing::TempFolder folder;
  ControlGridScene grid;
  DrawList frame;
  for (auto _ : state) {
    CollectDrawList(grid.engine(), frame);
    window->Draw(frame);
    if (!window->SaveScreenshot(folder / "frame.png", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}
BENCHMARK(BM_OffscreenScreenshot500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform::bench
