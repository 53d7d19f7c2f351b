// qev started with the bundles on the device, until the first frame of the lesson selection ("RootScene"), against
// qev running one frame of an empty scene: both as whole processes (headless), timed from the outside. The cached
// start still asks the local backend for the shared bundle's information and checks its MD5; the counters give its
// size, the empty run's time and the ratios of wall and processor (user and system) time.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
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

struct RunTime {
  double wall = 0;  // seconds from start to exit
  double cpu = 0;   // user and system seconds of the process and what it waited for
};

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One qev run with its data and cache below `home`; throws when it fails.
RunTime TimeQev(const fs::path& home, const std::string& arguments) {
  const std::string command = "QEV_DATA_DIR='" + (home / "data").string() + "' QEV_CACHE_DIR='" +
                              (home / "cache").string() + "' '" + QEV_EXECUTABLE + "' " + arguments +
                              " >/dev/null 2>&1";
  const double cpu_before = ChildrenCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("qev failed: " + command);
  return {wall, ChildrenCpuSeconds() - cpu_before};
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
  RunTime startup, baseline;
  for (auto _ : state) {
    const RunTime s = TimeQev(home.Path(), to_selection);
    state.SetIterationTime(s.wall);
    startup.wall += s.wall;
    startup.cpu += s.cpu;
    const RunTime e = TimeQev(home.Path(), empty);
    baseline.wall += e.wall;
    baseline.cpu += e.cpu;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["empty_scene_s"] = baseline.wall / n;
  state.counters["ratio_to_empty"] = startup.wall / baseline.wall;
  state.counters["cpu_s"] = startup.cpu / n;
  state.counters["empty_scene_cpu_s"] = baseline.cpu / n;
  state.counters["cpu_ratio_to_empty"] = startup.cpu / baseline.cpu;
  state.counters["common_ab_bytes"] = static_cast<double>(fs::file_size(bundles / kCommon));
}
BENCHMARK(BM_StartUpToSelectionWithBundlesCached)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
