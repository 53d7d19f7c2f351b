// One frame with 10,000 running tweens: plain floats through setters, and local moves of scene objects; an empty
// frame is the baseline.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/tween/tween.h"
#include "bench/platform/empty_frame.h"

namespace platform {
namespace {

using bench::kFrame;
using bench::RunFrames;

void BM_FloatTweensOneFrame(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  // Sized once and never grown: the getters and setters below keep raw pointers to its elements,
  // which a reallocation would leave dangling.
  std::vector<float> values(count);
  for (int i = 0; i < count; ++i) {
    float* v = &values[i];
    // The last argument spreads the durations over 1.0 to 7.0, so the tweens don't all turn at the
    // same moment: i = 9 gives 1.0 + 2 = 3.0.
    Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0 + i % 7)
        .SetLoops(-1, LoopType::Yoyo)
        .SetEase(Ease::InOutQuad);
  }
  RunFrames(state, engine);
  state.SetItemsProcessed(state.iterations() * count);
  benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_FloatTweensOneFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TransformTweensOneFrame(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    GameObject* o = engine.CreateObject("o");
    // Uses the same spread of durations as the float tweens, so the two results differ by the
    // target being moved, not by the timing.
    DOLocalMove(*o, {100, 50, 0}, 1.0 + i % 7).SetLoops(-1, LoopType::Yoyo);
  }
  RunFrames(state, engine);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformTweensOneFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Holds as many objects as the transform benchmark but no tweens; the difference between the two
// times is the cost of the tweens.
void BM_ObjectsWithoutTweensOneFrame(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine.CreateObject("o");
  RunFrames(state, engine);
}
BENCHMARK(BM_ObjectsWithoutTweensOneFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
