// A frame of the in-game menu over a lesson part (its intro dialog shown; its part list open) against the empty
// frame; and a jump into a part whose bundle is at hand (JumpTo until the part's first frame: the bundle open; a
// unit's first part with its bundle downloaded already, verified through the backend) against Engine::LoadScene of
// the same scene document.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/platform/empty_frame.h"
#include "bench/shell/menu_frame.h"
#include "foundation/corvix/resource_loader.h"
#include "platform/core/paths.h"
#include "services/backend_settings.h"
#include "tests/shell/support/lesson_fixture.h"
#include "tools/backend/launcher.h"

namespace {

using platform::KeyCode;

constexpr double kFrame = 1.0 / 60;

void BM_MenuFrameDialogShown(benchmark::State& state) {
  shell_bench::MenuWorld world;
  world.EnterPart({4, 1});
  if (!world.Menu().Shown("dialog")) state.SkipWithError("no intro dialog");
  for (auto _ : state) world.Engine().engine().RunFrame(kFrame);
}
BENCHMARK(BM_MenuFrameDialogShown)->Unit(benchmark::kMicrosecond);

void BM_MenuFramePartListOpen(benchmark::State& state) {
  shell_bench::MenuWorld world;
  world.EnterPart({4, 1});
  world.Menu().Tap(KeyCode::Return);
  world.Menu().Tap(KeyCode::Escape);
  if (!world.Menu().Shown("setting")) state.SkipWithError("no part list");
  for (auto _ : state) world.Engine().engine().RunFrame(kFrame);
}
BENCHMARK(BM_MenuFramePartListOpen)->Unit(benchmark::kMicrosecond);

// The fixture bundle in the cache folder, opened as a jump into its unit's first part leaves it.
void OpenFixtureBundle() {
  const auto local = platform::Paths::CacheFolder() / shell_test::kBundlePath;
  shell_test::PackFixtureBundle(local);
  if (auto filter = CorvixEngine::Tools::FilterOfLocalBundle(local.string()))
    CorvixEngine::Tools::LoadAssetBundle(*filter);
}

// Two parts of the bundle's unit, entered in turn, each run to its first frame (the jump has ended).
void BM_JumpToAPartOfAnOpenBundle(benchmark::State& state) {
  shell_bench::MenuWorld world;
  OpenFixtureBundle();
  int part = 1;
  for (auto _ : state) {
    Navigator::JumpTo({shell_test::kBundleUnit, part});
    while (Navigator::IsJumping()) world.Engine().engine().RunFrame(kFrame);
    part = part == 1 ? 2 : 1;
  }
}
BENCHMARK(BM_JumpToAPartOfAnOpenBundle)->Unit(benchmark::kMicrosecond);

// The same two scene documents, loaded by the engine alone.
void BM_LoadSceneOfTheSameDocuments(benchmark::State& state) {
  shell_bench::MenuWorld world;
  OpenFixtureBundle();
  const char* scenes[] = {"MenuFixture_Game2", "MenuFixture_Game3"};
  int which = 0;
  for (auto _ : state) {
    auto operation = world.Engine().engine().LoadScene(scenes[which]);
    while (operation && !operation->IsDone()) world.Engine().engine().RunFrame(kFrame);
    which = 1 - which;
  }
}
BENCHMARK(BM_LoadSceneOfTheSameDocuments)->Unit(benchmark::kMicrosecond);

// A unit's first part: the bundle is downloaded already, so the jump asks the backend for its information and
// checks the file's MD5 before it loads.
void BM_JumpToAFirstPartWithItsBundleCached(benchmark::State& state) {
  shell_bench::FindTheTree();
  backend::Launcher backend;
  shell_test::PackFixtureBundle(backend.AssetFolder() / shell_test::kBundlePath);
  shell_bench::MenuWorld world;
  BackendSettings::SetHost("127.0.0.1");
  BackendSettings::SetPort(backend.Port());
  BackendSettings::SetCaFile(backend::Launcher::CaFile().string());
  OpenFixtureBundle();
  for (auto _ : state) {
    Navigator::JumpTo({shell_test::kBundleUnit, 0});
    while (Navigator::IsJumping()) world.Engine().engine().RunFrame(kFrame);
  }
  if (world.Engine().engine().ActiveScene().Name() != shell_test::kFirstPartScene) state.SkipWithError("no jump");
}
BENCHMARK(BM_JumpToAFirstPartWithItsBundleCached)->Unit(benchmark::kMicrosecond);

void BM_LoadSceneOfTheFirstPart(benchmark::State& state) {
  shell_bench::MenuWorld world;
  OpenFixtureBundle();
  for (auto _ : state) {
    auto operation = world.Engine().engine().LoadScene(shell_test::kFirstPartScene);
    while (operation && !operation->IsDone()) world.Engine().engine().RunFrame(kFrame);
  }
}
BENCHMARK(BM_LoadSceneOfTheFirstPart)->Unit(benchmark::kMicrosecond);

}  // namespace
