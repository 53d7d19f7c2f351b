// A frame of the writing game under the real menu canvas while the model of "yuan" is drawn, and while a phone
// drawing of 20,000 points is shown, against a frame of the lesson-selection screen as qev shows it (21 cards under
// the same canvas). Every frame's draw list is collected (the null renderer), so the lines' geometry counts.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "bench/shell/menu_frame.h"
#include "bench/shell/selection_screen.h"
#include "foundation/corvix/resource_loader.h"
#include "games/writing/game_controller.h"
#include "games/writing/writing_components.h"
#include "platform/core/paths.h"
#include "platform/render/renderer.h"
#include "platform/testing/content.h"
#include "shell/menu_manager.h"

namespace {

namespace fs = std::filesystem;
using PY_Jiayouzhan::GameController;

constexpr double kFrame = 1.0 / 60;

// The world with its frames' draw lists collected.
class DrawnWorld : public shell_bench::MenuWorld {
 public:
  DrawnWorld() : render_(platform::AttachRenderer(Engine().engine(), renderer_)) {}

 private:
  platform::NullRenderer renderer_;
  platform::ScopedConnection render_;
};

// The writing scene of unit 2 from its bundle, as a jump leaves it, its controller started.
GameController* EnterWritingScene(DrawnWorld& world) {
  PY_Jiayouzhan::RegisterWritingComponents();
  const fs::path local = platform::Paths::CacheFolder() / "QEV2/v1.0.3/py02.ab";
  fs::create_directories(local.parent_path());
  fs::copy_file(platform::testing::BuiltBundle("QEV2/v1.0.3/py02.ab"), local, fs::copy_options::overwrite_existing);
  if (auto filter = CorvixEngine::Tools::FilterOfLocalBundle(local.string()))
    CorvixEngine::Tools::LoadAssetBundle(*filter);
  RootScene::MenuManager::unitID = "M2";
  Navigator::Param = "M2";
  platform::Engine& engine = world.Engine().engine();
  engine.LoadScene("PY02_Jiayouzhan");
  world.Engine().RunUntil([&] { return GameController::_instance.Get() != nullptr; }, 100);
  world.Engine().RunFrames(2);
  return GameController::_instance.Get();
}

void BM_SelectionSceneFrame(benchmark::State& state) {
  shell_bench::SelectionScreen screen;
  platform::NullRenderer renderer;
  const platform::ScopedConnection render = platform::AttachRenderer(screen.engine(), renderer);
  platform::bench::RunFrames(state, screen.engine());
}
BENCHMARK(BM_SelectionSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_WritingFrameModelOfYuan(benchmark::State& state) {
  DrawnWorld world;
  GameController* game = EnterWritingScene(world);
  if (!game) return state.SkipWithError("the writing scene did not start");
  game->huihe = static_cast<int>(game->question_Lis.size()) - 1;  // "yuan"
  game->Init();
  world.Engine().RunFrames(70);  // past the round's first second: the model is being drawn
  for (auto _ : state) {
    world.Engine().engine().RunFrame(kFrame);
    if (!game->isPlaying) {  // the model is drawn: draw it again
      state.PauseTiming();
      game->Init();
      world.Engine().RunFrames(70);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_WritingFrameModelOfYuan)->Unit(benchmark::kMicrosecond);

void BM_WritingFramePhoneDrawingOf20000Points(benchmark::State& state) {
  DrawnWorld world;
  GameController* game = EnterWritingScene(world);
  if (!game) return state.SkipWithError("the writing scene did not start");
  game->OnDoubleModeClick();
  game->OnPhoneRequest(nullptr);  // a phone joined
  world.Engine().RunFrames(120);
  std::string lines;
  for (int s = 0; s < 10; ++s) {
    std::string points;
    for (int p = 0; p < 2000; ++p)
      points += fmt::format("{}[{},{}]", p ? "," : "", 40 + (p * 7 + s * 3) % 720, 40 + (p / 4 + s * 50) % 520);
    lines += fmt::format("{}[{}]", s ? "," : "", points);
  }
  platform::net::ListenerRequest request;
  request.body = R"({"pinyin":"m","lines":[)" + lines + "]}";
  game->OnPhoneRequest(&request);
  if (game->PhoneStrokes().size() != 10) return state.SkipWithError("the drawing was not shown");
  for (auto _ : state) world.Engine().engine().RunFrame(kFrame);
}
BENCHMARK(BM_WritingFramePhoneDrawingOf20000Points)->Unit(benchmark::kMicrosecond);

}  // namespace
