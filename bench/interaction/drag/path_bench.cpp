// GetIndexPoint on a 1,000-point path, against one physics step of 200 bodies (the ratio is what counts).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/platform/physics/physics_scenes.h"
#include "interaction/drag/constraint_path.h"

namespace CorvixEngine {
namespace {

// Both benchmarks build their scene before the timed loop: the path reads its points from the
// collider on its own object in one untimed frame and is then queried with a moving target, while
// the bodies first fall and pile up.
void BM_GetIndexPoint1000(benchmark::State& state) {
  platform::Engine engine;
  platform::GameObject* track = engine.CreateObject("Track");
  std::vector<platform::Vec2> points;
  for (int i = 0; i < 1000; ++i) points.push_back({i * 0.01f, std::sin(i * 0.05f)});
  track->AddComponent<platform::EdgeCollider2D>()->SetPoints(points);
  auto* path = track->AddComponent<ConstraintPath>();
  engine.RunFrame(platform::bench::kStepFrame);  // reads the path
  platform::Vec2 target{0, 2};
  for (auto _ : state) {
    // x runs 0.37, 0.74 and so on up to 10.36, then returns to 0, so the queries cycle through 29
    // places instead of repeating one.
    target.x = target.x > 10 ? 0 : target.x + 0.37f;
    benchmark::DoNotOptimize(path->GetIndexPoint(target));
  }
}
BENCHMARK(BM_GetIndexPoint1000)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep200Bodies(benchmark::State& state) {
  platform::Engine engine;
  platform::bench::MakeBodies(engine);
  // Two simulated seconds of falling, so the timed steps have contacts to solve.
  for (int i = 0; i < 100; ++i) engine.RunFrame(platform::bench::kStepFrame);
  for (auto _ : state) engine.RunFrame(platform::bench::kStepFrame);
}
BENCHMARK(BM_PhysicsStep200Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace CorvixEngine
