// Hit testing a canvas of 500 controls: one raycast, and a whole event-system frame (raycast plus notices) with the
// pointer sweeping over the controls.
#include <benchmark/benchmark.h>

#include "bench/platform/ui/control_grid.h"

namespace platform::bench {
namespace {

void BM_RaycastAll500(benchmark::State& state) {
  ControlGridScene grid;
  int i = 0;
  for (auto _ : state) {
    const Vec2 at{static_cast<float>((i * 37) % 1250), static_cast<float>((i * 23) % 720)};
    benchmark::DoNotOptimize(RaycastAll(grid.engine(), at));
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_RaycastAll500);

class Sweep final : public PointerInput {
 public:
  bool PointerPresent() const override { return true; }
  bool GetButtonDown(int b) const override { return b == 0 && phase == 0; }
  bool GetButtonUp(int b) const override { return b == 0 && phase == 2; }
  bool GetButton(int b) const override { return b == 0 && phase == 1; }
  Vec2 Position() const override { return position; }
  int phase = 0;
  Vec2 position;
};

void BM_EventSystemFrame500(benchmark::State& state) {
  ControlGridScene grid;
  Sweep sweep;
  auto* module = grid.engine().FindObjectOfType<InputModule>();
  module->InstallSource(&sweep);
  auto* events = grid.engine().FindObjectOfType<EventSystem>();
  int i = 0;
  for (auto _ : state) {
    sweep.position = {static_cast<float>((i * 37) % 1250), static_cast<float>((i * 23) % 720)};
    sweep.phase = i % 3;  // press, hold, release: clicks, enters and exits
    events->Process();
    ++i;
  }
  module->RemoveSource(&sweep);
}
BENCHMARK(BM_EventSystemFrame500);

}  // namespace
}  // namespace platform::bench
