// The developer download test's downloader against curl: one 64 MiB file from the local backend over HTTPS, the
// same address, the same authority, each run into an empty folder. The ratio of the two is the figure to read.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/child_process.h"
#include "platform/core/log.h"
#include "services/backend_settings.h"
#include "shell/http_download.h"
#include "tools/backend/launcher.h"

namespace {

namespace fs = std::filesystem;

// The ll suffix makes the shift 64-bit; the result is 67,108,864 bytes.
constexpr int64_t kFileBytes = 64ll << 20;
constexpr const char* kAsset = "DevTest/big.bin";

class DropLog final : public platform::LogSink {
 public:
  void Write(platform::LogLevel, std::string_view) override {}
};

// The backend serving one file of kFileBytes bytes, and a folder the downloads go into.
struct Served {
  // Uses backend and into although they are declared further down: members are initialized before
  // the constructor body runs.
  Served() {
    const fs::path file = backend.AssetFolder() / kAsset;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    // A cheap fixed pattern, cut to one byte: i = 9 gives 279, stored as 23. As 31 is odd, each
    // run of 256 bytes holds every byte value once.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    // The same 1 MiB block is written 64 times.
    for (int64_t written = 0; written < kFileBytes; written += static_cast<int64_t>(block.size()))
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    BackendSettings::SetHost("127.0.0.1");
    BackendSettings::SetPort(backend.Port());
    BackendSettings::SetCaFile(backend::Launcher::CaFile().string());
    fs::create_directories(into);
  }
  // The body runs before the members are destroyed, so into is still valid here.
  ~Served() { fs::remove_all(into); }
  backend::Launcher backend;
  // The process id keeps runs going on at the same time out of each other's folder.
  fs::path into = fs::temp_directory_path() / ("qev-download-bench-" + std::to_string(::getpid()));
};

// Both benchmarks share one backend and one file, built on the first call and kept until the
// program exits.
Served& Shared() {
  static Served served;
  return served;
}

void BM_HttpDownLoad(benchmark::State& state) {
  Served& s = Shared();
  platform::Log::SetSink(std::make_shared<DropLog>());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(s.into / "big.bin");
    state.ResumeTiming();
    // A new downloader for each iteration, so no state carries over from the one before.
    HttpDownLoad download;
    download.DownLoad(kAsset, s.into.string(), "big.bin", [](float) {});
    // Join has to come before isDone is read, so that the check sees the final result and the time
    // covers the whole transfer.
    download.Join();
    if (!download.isDone()) state.SkipWithError("the download did not complete");
  }
  platform::Log::SetSink(nullptr);
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_HttpDownLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Curl(benchmark::State& state) {
  Served& s = Shared();
  const std::string url = s.backend.BaseUrl() + "/files/" + kAsset;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(s.into / "big.bin");
    state.ResumeTiming();
    // Starting the curl process is part of the measured time.
    platform::ChildProcess curl(
        {.arguments = {"curl", "--silent", "--fail", "--cacert", backend::Launcher::CaFile().string(), "--output",
                       (s.into / "big.bin").string(), url}});
    if (!curl.Wait().Succeeded()) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
// Wall-clock time, as the work is done in a child process.
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
