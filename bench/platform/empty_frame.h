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
// An inline variable is one object per program, so the baseline is listed once however many files include this.
inline const bool kEmptyFrameRegistered =
    benchmark::RegisterBenchmark("BM_EmptyFrame", BM_EmptyFrame)->Unit(benchmark::kMicrosecond) != nullptr;

}  // namespace platform::bench
