// RunFrame with 1,000, 4,000 and 16,000 objects, each with an updating component and a running routine; and
// the teardown of such a scene (the plain load of an empty scene over it, in one frame). Items are objects:
// the cost per object should not grow with the count.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/scene/engine.h"

namespace platform {
namespace {

Routine Bob(GameObject* object) {
  for (int i = 0;; ++i) {
    object->SetLocalPosition({0, static_cast<float>(i % 10), 0});
    co_await NextFrame{};
  }
}

struct Spinner : Component {
  float angle = 0;
  void Start() override { StartRoutine(Bob(Object())); }
  void Update() override { angle += static_cast<float>(engine().Time().delta) * 90.0f; }
};

void AddSpinners(Scene& scene, int count) {
  for (int i = 0; i < count; ++i) scene.CreateObject("o" + std::to_string(i))->AddComponent<Spinner>();
}

void BM_RunFrame(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  AddSpinners(engine.ActiveScene(), count);
  engine.RunFrame(1.0 / 60);
  for (auto _ : state) engine.RunFrame(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RunFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

void BM_SceneTeardown(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  engine.RegisterScene("Full", [count](Scene& scene) { AddSpinners(scene, count); });
  engine.RegisterScene("Empty", [](Scene&) {});
  for (auto _ : state) {
    state.PauseTiming();
    engine.LoadSceneImmediate("Full");
    engine.RunFrame(1.0 / 60);
    state.ResumeTiming();
    engine.LoadSceneImmediate("Empty");
    engine.RunFrame(1.0 / 60);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SceneTeardown)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
