// 10,000 stream timers: intervals that all tick in every frame, and timers that wait (none due) through the frame.
#include <benchmark/benchmark.h>

#include "platform/rx/observable.h"
#include "bench/platform/empty_frame.h"

namespace platform {
namespace {

using bench::kFrame;
using bench::RunFrames;

// The timers are created once, before the timed frames, so only running them is measured.
void BM_IntervalsTickingEveryFrame(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  int64_t ticks = 0;
  // The period equals the frame step kFrame, which is what makes the timers come due frame after
  // frame.
  for (int i = 0; i < count; ++i) Observable<>::Interval(kFrame).Subscribe([&ticks](const int64_t&) { ++ticks; });
  RunFrames(state, engine);
  // Items are timers times iterations: 10,000 timers over 50 iterations count as 500,000.
  state.SetItemsProcessed(state.iterations() * count);
  benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_IntervalsTickingEveryFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TimersWaiting(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  // A delay of 1e9 lies far beyond the run, so the empty callback costs nothing here.
  for (int i = 0; i < count; ++i) Observable<>::Timer(1e9).Subscribe([](const int64_t&) {});
  RunFrames(state, engine);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TimersWaiting)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SubscribeAndFireTimers(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  int64_t fired = 0;
  for (auto _ : state) {
    // Creation is inside the timed loop. With a delay of 0 the batch is due in the frame below, so
    // batches don't pile up across iterations.
    for (int i = 0; i < count; ++i) Observable<>::Timer(0).Subscribe([&fired](const int64_t&) { ++fired; });
    engine.RunFrame(kFrame);
  }
  state.SetItemsProcessed(state.iterations() * count);
  benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_SubscribeAndFireTimers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
