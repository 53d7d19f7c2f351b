// One fixed step of physics (a frame of 0.02 s): 50 moving triggers of each kind, and 200 dynamic bodies. The
// empty frame of the same length is the baseline.
#include <benchmark/benchmark.h>

#include "bench/platform/physics/physics_scenes.h"

namespace platform::bench {
namespace {

void Run(benchmark::State& state, Engine& engine) {
  engine.RunFrame(kStepFrame);
  for (auto _ : state) engine.RunFrame(kStepFrame);
}

void BM_EmptyStepFrame(benchmark::State& state) {
  Engine engine;
  Run(state, engine);
}
BENCHMARK(BM_EmptyStepFrame)->Unit(benchmark::kMicrosecond);

void BM_StepTriggers(benchmark::State& state) {
  Engine engine;
  MakeTriggers(engine);
  Run(state, engine);
}
BENCHMARK(BM_StepTriggers)->Unit(benchmark::kMicrosecond);

void BM_StepBodies(benchmark::State& state) {
  Engine engine;
  MakeBodies(engine);
  for (int i = 0; i < 100; ++i) engine.RunFrame(kStepFrame);  // settled into a heap
  Run(state, engine);
}
BENCHMARK(BM_StepBodies)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform::bench
