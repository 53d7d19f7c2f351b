// 10,000 tasks on the main thread, each resuming once per frame from an engine-time delay.
#include <benchmark/benchmark.h>

#include "platform/task/task.h"
#include "bench/platform/empty_frame.h"

namespace platform {
namespace {

using bench::kFrame;
using bench::RunFrames;

// Holds a raw pointer to the caller's counter, so that counter must outlive the task.
Task<> TickForever(int64_t* ticks, CancellationToken token) {
  for (;;) {
    co_await Task<>::Delay(kFrame, TimeKind::Scaled, token);
    ++*ticks;
  }
}

void BM_TaskDelaysResumingEveryFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  int64_t ticks = 0;
  // Declared outside the block so that both outlive the engine and the tasks that use them.
  CancellationSource stop;
  {
    Engine engine;
    for (int i = 0; i < count; ++i) TickForever(&ticks, stop.Token()).Forget();
    RunFrames(state, engine);
    // The loop in TickForever has no exit of its own. Cancelling and then running one more frame
    // lets the waiting tasks react while the engine still exists.
    stop.Cancel();
    engine.RunFrame(kFrame);
  }
  state.SetItemsProcessed(state.iterations() * count);
  benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_TaskDelaysResumingEveryFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
