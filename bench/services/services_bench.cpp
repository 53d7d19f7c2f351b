// A 64 MiB bundle through DownloadAsset (asset request, ranged download into the side file, MD5 check,
// rename) against the curl tool fetching the same address into a file (the bare download), and that plus
// md5sum of it; and 10,000 traces recorded (log line, record, journal append, host forward) against mapping
// the same records to JSON alone.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

#include "foundation/json_mapper/json_mapper.h"
#include "platform/core/child_process.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/host/host_bridge.h"
#include "platform/testing/temp_folder.h"
#include "services/backend_settings.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "tools/backend/launcher.h"

namespace {

namespace fs = std::filesystem;
constexpr int64_t kBytes = 64 << 20;
// Relative path used in three places: under the backend's asset folder, under the cache folder,
// and after "/files/" in the address given to curl.
constexpr const char* kPath = "QEV2/bench/big.ab";

// Discards each line, so the timings leave out the cost of writing log output anywhere.
class DropLog final : public platform::LogSink {
 public:
  void Write(platform::LogLevel, std::string_view) override {}
};

// Ends host calls here, so a forwarded trace is timed up to the bridge and no further.
class NoHost final : public platform::host::HostBridge {
 public:
  void OpenUrl(const std::string&) override {}

 protected:
  void CallHost(const std::string&, const std::vector<platform::host::HostArgument>&) override {}
};

// The setup the download and trace benchmarks share. The backend member is constructed before the
// constructor body runs, so its asset folder and port can be used there.
struct World {
  platform::testing::TempFolder folder;
  backend::Launcher backend;
  World() {
    // A fixed seed gives the same file content in every run.
    std::mt19937_64 random(11);
    fs::create_directories(backend.AssetFolder() / "QEV2/bench");
    std::ofstream out(backend.AssetFolder() / kPath, std::ios::binary);
    std::string block(1 << 20, '\0');
    // Writes 64 blocks of 1 MiB. Each block is refilled first, so the file doesn't repeat one
    // block.
    for (int64_t written = 0; written < kBytes; written += static_cast<int64_t>(block.size())) {
      // Keeps only the low byte of each 64-bit draw.
      for (auto& c : block) c = static_cast<char>(random());
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    platform::Paths::SetDataFolder(folder / "data");
    platform::Paths::SetCacheFolder(folder / "cache");
    BackendSettings::SetHost("127.0.0.1");
    BackendSettings::SetPort(backend.Port());
    BackendSettings::SetCaFile(backend::Launcher::CaFile().string());
    platform::Log::SetSink(std::make_shared<DropLog>());
    platform::host::Host::SetBridge(std::make_shared<NoHost>());
  }
};

// Built on the first call and reused afterwards. Callers fetch it before their timed loop, so
// writing the 64 MiB file and starting the backend stay out of the figures.
World& TheWorld() {
  static World world;
  return world;
}

void BM_DownloadAsset(benchmark::State& state) {
  World& world = TheWorld();
  // Must come after TheWorld(), whose constructor sets the cache folder this path is built from.
  const fs::path target = platform::Paths::CacheFolder() / kPath;
  for (auto _ : state) {
    state.PauseTiming();
    // Removes the previous copy off the clock, so each iteration has to fetch the file again. On
    // the first one there may be nothing to remove, which is not an error.
    fs::remove(target);
    state.ResumeTiming();
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
    std::string failure;
    CacheHelper::DownloadAsset(kPath, [](int64_t, int64_t) {})
        .Subscribe([](const std::string&) {},
                   [&](std::exception_ptr e) {
                     // An exception_ptr can't be read directly; rethrowing it is how the message
                     // is reached.
                     try {
                       std::rethrow_exception(e);
                     } catch (const std::exception& error) {
                       // The flag and the message are set together under the mutex, so the waiting
                       // side never sees the end without its reason.
                       std::lock_guard lock(mutex);
                       failure = error.what();
                       ended = true;
                     }
                     cv.notify_all();
                   },
                   [&] {
                     std::lock_guard lock(mutex);
                     ended = true;
                     cv.notify_all();
                   });
    std::unique_lock lock(mutex);
    // The predicate covers a download that ended before the wait began: ended is already true and
    // the wait returns at once. After 120 seconds without an end it returns false and the
    // benchmark throws. The lock is held again at that point, so failure can be read.
    if (!cv.wait_for(lock, std::chrono::seconds(120), [&] { return ended; }) || !failure.empty())
      throw std::runtime_error("download failed: " + failure);
  }
  (void)world;
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// The bare download: the same address into a file, nothing checked.
void BM_CurlToFile(benchmark::State& state) {
  World& world = TheWorld();
  const fs::path out = world.folder / "curl.ab";
  // Goes through the shell, hence the single quotes around the paths and the address. The range
  // "0-" asks for everything from byte 0, so the whole file comes as a ranged request.
  const std::string command = "curl --silent --show-error --fail --cacert '" + backend::Launcher::CaFile().string() +
                              "' -r 0- -o '" + out.string() + "' '" + world.backend.BaseUrl() + "/files/" + kPath + "'";
  // Nothing is removed between iterations, because curl overwrites its output file. With --fail an
  // HTTP error also gives a non-zero exit status.
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) throw std::runtime_error("curl failed");
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_CurlAndMd5sum(benchmark::State& state) {
  World& world = TheWorld();
  const fs::path out = world.folder / "curl.ab";
  // Arguments are passed as a list to a child process, so no shell quoting is needed here.
  const std::vector<std::string> curl = {"curl",
                                         "--silent",
                                         "--show-error",
                                         "--fail",
                                         "--cacert",
                                         backend::Launcher::CaFile().string(),
                                         "-r",
                                         "0-",
                                         "-o",
                                         out.string(),
                                         world.backend.BaseUrl() + "/files/" + kPath};
  const std::vector<std::string> md5sum = {"md5sum", out.string()};
  // The || makes the order strict: md5sum starts only after curl has succeeded, since it reads the
  // file curl has just written.
  for (auto _ : state)
    if (!platform::ChildProcess({.arguments = curl}).Wait().Succeeded() ||
        !platform::ChildProcess({.arguments = md5sum}).Wait().Succeeded())
      throw std::runtime_error("curl or md5sum failed");
  state.SetBytesProcessed(state.iterations() * kBytes);
}

constexpr int kTraces = 10000;

void BM_Record10000Traces(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    state.PauseTiming();
    // Clearing the recorder and its journal off the clock lets each iteration start empty;
    // otherwise the traces of earlier iterations would add to the work.
    TraceHelper::ResetForTests();
    fs::remove(platform::Paths::DataFolder() / "trace_pending.jsonl");
    state.ResumeTiming();
    for (int i = 0; i < kTraces; ++i)
      TraceHelper::Trace("click_class", TraceHelper::Params{{"classid", TraceHelper::Text("class_03")},
                                                            {"type", TraceHelper::Integer(i)}});
  }
  state.SetItemsProcessed(state.iterations() * kTraces);
}

// The baseline for the trace benchmark: it doesn't call TheWorld(), as it needs neither backend
// nor folders.
void BM_Map10000RecordsToJson(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kTraces; ++i) {
      TraceHelper::Params params{{"classid", TraceHelper::Text("class_03")}, {"type", TraceHelper::Integer(i)}};
      TraceHelper::Record record;
      record.create_time = "2026-01-01T00:00:00Z";
      record.trace_type = 0;
      record.tags = "click_class";
      // The parameters become a JSON string first, and that string is then a field of the record,
      // so each record costs two mappings.
      record.msg = JsonMapper_1_0::JsonMapper::ToJson(params);
      benchmark::DoNotOptimize(JsonMapper_1_0::JsonMapper::ToJson(record));
    }
  }
  state.SetItemsProcessed(state.iterations() * kTraces);
}

// Real time is used because the transfer happens outside the benchmark's own thread, whose CPU
// time would miss most of it. Five iterations move 320 MiB.
BENCHMARK(BM_DownloadAsset)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlAndMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Five iterations record 50,000 traces in all, timed by CPU time.
BENCHMARK(BM_Record10000Traces)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Map10000RecordsToJson)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
