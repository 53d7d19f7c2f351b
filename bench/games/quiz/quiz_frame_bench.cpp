// A frame of two quiz games on the real menu canvas, against a frame of the selection screen under the same menu
// (BM_QuizBaselineSelectionFrame): the flash-card contest while a question is open (the dial, the computer's clock,
// the fixed-step watches), and the card-matching game's 12-card round.

#include <benchmark/benchmark.h>

#include "bench/shell/menu_frame.h"
#include "games/quiz/card_matching/game_controller.h"
#include "games/quiz/flash_cards/game_controller.h"
#include "games/quiz/quiz_components.h"
#include "platform/ui/selectable.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "tests/games/letters/built_bundle.h"

namespace {

constexpr double kFrame = 1.0 / 60;

void BM_QuizBaselineSelectionFrame(benchmark::State& state) {
  shell_bench::MenuWorld world;
  world.Menu().Settle();
  world.Engine().engine().RunFrame(kFrame);
  for (auto _ : state) world.Engine().engine().RunFrame(kFrame);
}
BENCHMARK(BM_QuizBaselineSelectionFrame)->Unit(benchmark::kMicrosecond);

// Frames while a question is shown; a contest that reaches its tenth question starts afresh with the clock stopped.
void BM_ContestFrameDuringAQuestion(benchmark::State& state) {
  shell_bench::MenuWorld world;
  games::quiz::RegisterQuizComponents();
  if (!letters_test::InstallBuiltBundle("QEV2/v1.0.3/common.ab")) return state.SkipWithError("no common bundle");
  auto& h = world.Engine();
  const auto start = [&]() -> PY_Shequ::GameController* {
    if (!h.engine().LoadScene("QEV_FLASH_CARD")) return nullptr;
    PY_Shequ::GameController* c = nullptr;
    h.RunUntil(
        [&] {
          c = PY_Shequ::GameController::_instance.Get();
          return c && c->parentTrans && c->parentTrans->ChildCount() > 0;
        },
        60 * 30);
    return c;
  };
  PY_Shequ::GameController* contest = start();
  if (!contest) return state.SkipWithError("the contest did not start");
  for (auto _ : state) {
    if (contest->progress_FillImg->fill_amount >= 0.95f) {
      state.PauseTiming();
      if (!(contest = start())) return state.SkipWithError("no fresh contest");
      state.ResumeTiming();
    }
    h.engine().RunFrame(kFrame);
  }
}
BENCHMARK(BM_ContestFrameDuringAQuestion)->Unit(benchmark::kMicrosecond);

// The fourth round's twelve cards laid out and under the remote (the scene loaded as the shell's plain load does).
void BM_MatchingFrameOfATwelveCardRound(benchmark::State& state) {
  shell_bench::MenuWorld world;
  games::quiz::RegisterQuizComponents();
  if (!letters_test::InstallBuiltBundle("QEV2/v1.0.3/py03.ab")) return state.SkipWithError("no unit 3 bundle");
  RootScene::MenuManager::unitID = "M3";
  auto& h = world.Engine();
  if (!h.engine().LoadScene("PY03_Matching")) return state.SkipWithError("no matching scene");
  h.RunUntil([] { return Fanfankan_1_0::GameController::_instance.Get() != nullptr; }, 60 * 30);
  Fanfankan_1_0::GameController* game = Fanfankan_1_0::GameController::_instance.Get();
  if (!game) return state.SkipWithError("the matching game did not start");
  game->huihe = Fanfankan_1_0::GameController::kRounds;
  game->InitData();
  h.RunFrames(30, kFrame);
  if (game->Cards().size() != 12) return state.SkipWithError("no 12-card round");
  for (auto _ : state) h.engine().RunFrame(kFrame);
  RootScene::MenuManager::unitID.clear();
}
BENCHMARK(BM_MatchingFrameOfATwelveCardRound)->Unit(benchmark::kMicrosecond);

}  // namespace
