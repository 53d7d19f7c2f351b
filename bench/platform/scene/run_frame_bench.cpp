// RunFrame with 1,000 objects, each with an updating component and a running routine.
#include <benchmark/benchmark.h>

#include "platform/scene/engine.h"

namespace platform {
namespace {

struct Spinner : Component {
  float angle = 0;
  void Update() override { angle += static_cast<float>(engine().Time().delta) * 90.0f; }
};

Routine Bob(GameObject* object) {
  for (int i = 0;; ++i) {
    object->SetLocalPosition({0, static_cast<float>(i % 10), 0});
    co_await NextFrame{};
  }
}

void BM_RunFrame(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    GameObject* o = engine.CreateObject("o" + std::to_string(i));
    auto* s = o->AddComponent<Spinner>();
    s->StartRoutine(Bob(o));
  }
  engine.RunFrame(1.0 / 60);
  for (auto _ : state) engine.RunFrame(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RunFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
