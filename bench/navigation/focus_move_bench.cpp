// A focus move per frame: across a 10 x 10 grid, and among 200 freely placed controls; each against the same frame
// with no key pressed, so the ratio shows what the move itself costs.
#include <benchmark/benchmark.h>

#include "navigation/dynamic_navi.h"
#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/core/random.h"
#include "platform/testing/headless_engine.h"

namespace {

using platform::KeyCode;
using QEVUtils_1_0::DynamicNavi;
using QEVUtils_1_0::MultiInputHelper;
using QEVUtils_1_0::RowMajorNavi;

// Builds an engine with an event system, a canvas and a hub, and times frames in which the hub may
// move the focus. The two focus benchmarks place targets under the canvas, let their navi
// component prepare them, attach it to the hub and leave the timed loop to Run. The split
// benchmark uses the same scene but runs no frames: it times only the grid's preparation.
struct Scene {
  Scene() {
    platform::Engine& e = h.engine();
    auto* system = e.CreateObject("EventSystem");
    auto* events = system->AddComponent<platform::EventSystem>();
    auto* module = system->AddComponent<platform::InputModule>();
    canvas = e.CreateObject("Canvas");
    canvas->AddComponent<platform::Canvas>();
    // The batch lasts to the end of the constructor, so the hub's two handles are set while it is
    // still open.
    platform::Engine::ConstructionBatch batch(e);
    hub = e.CreateObject("Hub")->AddComponent<MultiInputHelper>();
    hub->_event_system = events->HandleAs<platform::EventSystem>();
    hub->_base_input_module = module->HandleAs<platform::InputModule>();
  }
  platform::GameObject* Target(float x, float y) {
    platform::GameObject* o = h.engine().CreateObject("t", canvas);
    o->SetPosition({x, y, 0});
    return o;
  }
  // One frame per iteration; with press, a key goes down (and up) in it.
  void Run(benchmark::State& state, bool press, const KeyCode* keys, int key_count) {
    h.RunFrames(2);
    int i = 0, moves = 0;
    platform::Vec2 last = hub->GetPos();
    for (auto _ : state) {
      // Press and release are both queued before the frame, so each iteration is one whole key
      // press and no key stays held into the next.
      if (press) {
        h.engine().GetInput().QueueKey(keys[i % key_count], true);
        h.engine().GetInput().QueueKey(keys[i % key_count], false);
      }
      h.engine().RunFrame(platform::testing::kFrameDelta);
      const platform::Vec2 now = hub->GetPos();
      // Adds 1 only when the hub's position differs from the one after the previous frame; a press
      // that moves nothing adds 0.
      moves += now.x != last.x || now.y != last.y;
      last = now;
      ++i;
    }
    // Averaged over the iterations: 1 means every frame moved the focus, so a low value with keys
    // pressed shows that the time covers few real moves.
    state.counters["moves"] = benchmark::Counter(moves, benchmark::Counter::kAvgIterations);
  }
  platform::testing::HeadlessEngine h;
  platform::GameObject* canvas = nullptr;
  MultiInputHelper* hub = nullptr;
};

// One round of six nets one step right and one down, so the focus drifts across the targets rather
// than circling one spot.
constexpr KeyCode kGridKeys[] = {KeyCode::RightArrow, KeyCode::DownArrow, KeyCode::RightArrow,
                                 KeyCode::UpArrow,    KeyCode::LeftArrow, KeyCode::DownArrow};

void BM_GridFocusMove10x10(benchmark::State& state) {
  Scene s;
  auto* grid = s.h.engine().CreateObject("Grid")->AddComponent<RowMajorNavi>();
  // Filled row by row to match the 10 given to SuperAutoNavi: r = 2, c = 3 lands at index 23,
  // position (400, 220).
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) grid->_targets.push_back(s.Target(100.0f + c * 100, 100.0f + r * 60)->SelfHandle());
  grid->SuperAutoNavi(10);
  s.hub->AttachNavi(grid);
  s.Run(state, state.range(0) == 1, kGridKeys, 6);
}
// key:0 is the baseline without presses, key:1 presses one key per frame.
BENCHMARK(BM_GridFocusMove10x10)->ArgName("key")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GridSplit10x10(benchmark::State& state) {
  Scene s;
  auto* grid = s.h.engine().CreateObject("Grid")->AddComponent<RowMajorNavi>();
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) grid->_targets.push_back(s.Target(100.0f + c * 100, 100.0f + r * 60)->SelfHandle());
  for (auto _ : state) grid->SuperAutoNavi(10);
}
BENCHMARK(BM_GridSplit10x10)->Unit(benchmark::kMicrosecond);

void BM_DirectionalMove200(benchmark::State& state) {
  Scene s;
  auto* free = s.h.engine().CreateObject("Free")->AddComponent<DynamicNavi>();
  // The fixed seed gives the same layout in every run, so timings stay comparable.
  platform::Random random(7);
  for (int i = 0; i < 200; ++i)
    free->_targets.push_back(
        s.Target(random.UniformFloat(0.0f, 1280.0f), random.UniformFloat(0.0f, 720.0f))->SelfHandle());
  free->Reload();
  s.hub->AttachNavi(free);
  s.Run(state, state.range(0) == 1, kGridKeys, 6);
}
BENCHMARK(BM_DirectionalMove200)->ArgName("key")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
