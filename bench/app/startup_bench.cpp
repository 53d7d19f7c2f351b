// qev started with the bundles on the device, until the first frame of the lesson selection ("RootScene"), against
// qev running one frame of an empty scene: both as whole processes (headless), timed from the outside. The cached
// start still asks the local backend for the shared bundle's information and checks its MD5; the counters give its
// size, the empty run's time and the ratio.

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/content.h"
#include "platform/testing/temp_folder.h"
#include "tools/backend/launcher.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kCommon = "QEV2/v1.0.3/common.ab";

// Wall seconds of one qev run with its data and cache below `home`; throws when it fails.
double TimeQev(const fs::path& home, const std::string& arguments) {
  const std::string command = "QEV_DATA_DIR='" + (home / "data").string() + "' QEV_CACHE_DIR='" +
                              (home / "cache").string() + "' '" + QEV_EXECUTABLE + "' " + arguments +
                              " >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("qev failed: " + command);
  return seconds;
}

void BM_StartUpToSelectionWithBundlesCached(benchmark::State& state) {
  const fs::path bundles = platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "bundles";
  backend::LaunchOptions options;
  options.asset_folder = bundles;
  backend::Launcher backend(options);
  platform::testing::TempFolder home;
  fs::create_directories((home.Path() / "cache" / kCommon).parent_path());
  fs::copy_file(bundles / kCommon, home.Path() / "cache" / kCommon);
  const std::string backend_options = "--backend 127.0.0.1:" + std::to_string(backend.Port()) + " --backend-ca '" +
                                      backend::Launcher::CaFile().string() + "'";
  const std::string to_selection = "--headless --exit-at RootScene " + backend_options;
  const std::string empty = "--headless --frames 1 --scene Empty " + backend_options;
  TimeQev(home.Path(), to_selection);  // first-use costs (page cache) apart
  double startup = 0, baseline = 0;
  for (auto _ : state) {
    const double s = TimeQev(home.Path(), to_selection);
    state.SetIterationTime(s);
    startup += s;
    baseline += TimeQev(home.Path(), empty);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["empty_scene_s"] = baseline / n;
  state.counters["ratio_to_empty"] = startup / baseline;
  state.counters["common_ab_bytes"] = static_cast<double>(fs::file_size(bundles / kCommon));
}
BENCHMARK(BM_StartUpToSelectionWithBundlesCached)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
