// A frame of two letter games at their busiest, on the real menu canvas, against a frame of the selection screen
// under the same menu (BM_SelectionFrameUnderTheMenu): the runner's track in a five-times jump, and the claw
// machine on its right-doll trip (the claw down and up, the doll carried to the tray, the praise).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/shell/menu_frame.h"
#include "games/letters/claw_machine/zww_controller.h"
#include "games/letters/letter_games.h"
#include "games/letters/letter_runner/pq_game_logic.h"
#include "platform/ui/selectable.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "tests/games/letters/built_bundle.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// A letter game of unit 5 on the menu canvas, its intro dialog confirmed.
class LetterGame {
 public:
  explicit LetterGame(const std::string& scene) : scene_(scene) {
    games::letters::RegisterLetterGameComponents();
    RootScene::MenuManager::unitID = "M5";
    Navigator::Param = "M5";
    ok_ = letters_test::InstallBuiltBundle("QEV2/v1.0.3/py05.ab") && Restart();
  }
  ~LetterGame() {
    RootScene::MenuManager::unitID.clear();
    Navigator::Param.reset();
  }
  bool Ok() const { return ok_; }
  bool Restart() {
    auto& h = world_.Engine();
    if (!h.engine().LoadScene(scene_)) return false;
    if (!h.RunUntil([&] { return h.engine().ActiveScene().Name() == scene_; }, 600)) return false;
    world_.Menu().Settle();
    platform::GameObject* ok = world_.Menu().Find("dialog/ok");
    auto* button = ok ? ok->GetComponent<platform::Button>() : nullptr;
    if (!button) return false;
    button->on_click.Invoke(*button);
    return true;
  }
  platform::testing::HeadlessEngine& Engine() { return world_.Engine(); }
  template <typename T>
  T* Find() {
    return world_.Engine().engine().FindObjectOfType<T>();
  }

 private:
  shell_bench::MenuWorld world_;
  std::string scene_;
  bool ok_ = false;
};

void BM_SelectionFrameUnderTheMenu(benchmark::State& state) {
  shell_bench::MenuWorld world;
  world.Menu().Settle();
  world.Engine().engine().RunFrame(kFrame);
  for (auto _ : state) world.Engine().engine().RunFrame(kFrame);
}
BENCHMARK(BM_SelectionFrameUnderTheMenu)->Unit(benchmark::kMicrosecond);

// The track and its layers held at five times their speed, tiles wrapping, the first question asked.
void BM_RunnerFrameInAFiveTimesJump(benchmark::State& state) {
  LetterGame game("PY05_PQ");
  auto* logic = game.Ok() ? game.Find<QEV_PQ_1_0::PQ_GameLogic>() : nullptr;
  if (!logic) return state.SkipWithError("the runner did not start");
  game.Engine().RunFrames(150, kFrame);
  for (auto _ : state) {
    logic->SetGBNumber(5);
    game.Engine().engine().RunFrame(kFrame);
  }
}
BENCHMARK(BM_RunnerFrameInAFiveTimesJump)->Unit(benchmark::kMicrosecond);

// Only the frames of right-doll trips are timed; the coin before each, and a fresh game before the last round
// (whose end would leave the scene), run with the clock stopped.
void BM_ClawFrameOnItsRightDollTrip(benchmark::State& state) {
  LetterGame game("PY05_Zhuawawa");
  using Claw = PY_Zhuawawa_1_0::ZWW_Controller;
  Claw* claw = game.Ok() ? game.Find<Claw>() : nullptr;
  if (!claw) return state.SkipWithError("the claw machine did not start");
  const auto pick = [](Claw& c, bool coin) -> platform::GameObject* {
    for (int k = 0; k < Claw::kChoices; ++k)
      if (platform::GameObject* o = coin ? c.Coin(k) : c.Doll(k); o && o->Name() == std::to_string(c.true_index))
        return o;
    return nullptr;
  };
  auto& h = game.Engine();
  int64_t trips = 0;
  for (auto _ : state) {
    if (!claw->Busy()) {
      state.PauseTiming();
      if (claw->ti_index >= Claw::kRounds - 1) {
        if (!game.Restart() || !(claw = game.Find<Claw>())) return state.SkipWithError("no fresh game");
      }
      h.RunUntil([&] { return !claw->Busy(); }, 2000);
      claw->JinBinBtnClick(pick(*claw, true));
      h.RunUntil([&] { return !claw->Busy(); }, 2000);
      claw->WaWaBtnClick(pick(*claw, false));
      ++trips;
      state.ResumeTiming();
    }
    h.engine().RunFrame(kFrame);
  }
  state.counters["trips"] = static_cast<double>(trips);
}
BENCHMARK(BM_ClawFrameOnItsRightDollTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
