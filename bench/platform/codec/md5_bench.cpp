// MD5 of a 64 MiB file: the codec's streaming digest against the md5sum tool on the same file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/codec/md5.h"
#include "platform/core/child_process.h"

namespace {

constexpr int64_t kBytes = 64 << 20;

// Made on first use; removed when the program exits.
struct TempFile {
  std::filesystem::path path;
  ~TempFile() { std::filesystem::remove(path); }
};

const std::filesystem::path& File() {
  static const TempFile file{[] {
    auto path = std::filesystem::temp_directory_path() / "qev_md5_bench.bin";
    std::mt19937_64 random(7);
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int64_t written = 0; written < kBytes; written += static_cast<int64_t>(block.size())) {
      for (auto& c : block) c = static_cast<char>(random());
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return path;
  }()};
  return file.path;
}

void BM_Md5Codec(benchmark::State& state) {
  File();  // made before the timing
  for (auto _ : state) benchmark::DoNotOptimize(platform::codec::Md5HexOfFile(File()));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Md5sumTool(benchmark::State& state) {
  const std::string file = File().string();  // made here, before the timing
  for (auto _ : state) {
    platform::ChildProcess md5sum({.arguments = {"md5sum", file}});
    if (!md5sum.Wait().Succeeded() || md5sum.Output().size() < 32) throw std::runtime_error("md5sum failed");
    benchmark::DoNotOptimize(md5sum.Output());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_Md5Codec)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Md5sumTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
