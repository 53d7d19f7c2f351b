#pragma once
// The baseline of the frame benchmarks: a frame of an engine with nothing in it, at 60 frames a second.
#include <benchmark/benchmark.h>

#include "platform/scene/engine.h"

namespace platform::bench {

inline constexpr double kFrame = 1.0 / 60;

// Runs one frame first (first-use set-up), then one frame per iteration.
inline void RunFrames(benchmark::State& state, Engine& engine) {
  engine.RunFrame(kFrame);
  for (auto _ : state) engine.RunFrame(kFrame);
}

inline void BM_EmptyFrame(benchmark::State& state) {
  Engine engine;
  RunFrames(state, engine);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace platform::bench
