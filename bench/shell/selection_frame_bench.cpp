// A frame of the lesson-selection screen under the in-game menu, as qev shows it after the start-up (21 cards, the
// shared bundle on the device), idle and while the card strip scrolls, against a frame of an empty engine
// (BM_EmptyFrame).

#include <benchmark/benchmark.h>

#include "bench/platform/empty_frame.h"
#include "bench/shell/selection_screen.h"
#include "shell/selection_widgets.h"

namespace {

using shell_bench::SelectionScreen;

void BM_SelectionFrameIdle(benchmark::State& state) {
  SelectionScreen screen;
  platform::bench::RunFrames(state, screen.engine());
}
BENCHMARK(BM_SelectionFrameIdle)->Unit(benchmark::kMicrosecond);

// Every frame moves the strip: it is sent between the first and the last card whenever it arrives.
void BM_SelectionFrameScrolling(benchmark::State& state) {
  SelectionScreen screen;
  ScrollToSelection& strip = screen.Strip();
  int64_t scrolled = 0;
  bool to_end = true;
  for (auto _ : state) {
    if (!strip.moving) {
      strip.ScrollTo(to_end ? 20 : 0);
      to_end = !to_end;
    }
    screen.engine().RunFrame(platform::bench::kFrame);
    scrolled += strip.moving;
  }
  state.counters["scrolling_frames"] =
      benchmark::Counter(static_cast<double>(scrolled), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SelectionFrameScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace
