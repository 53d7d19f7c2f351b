// Download of a 64 MiB bundle from the local backend over HTTPS: the platform's client against the curl tool
// fetching the same address. Both discard the bytes, so the transfer itself is compared.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/core/child_process.h"
#include "platform/net/http_client.h"
#include "tools/backend/launcher.h"

namespace {

constexpr int64_t kBytes = 64 << 20;

// Started on first use; stopped (with its temporary folder removed) when the program exits.
backend::Launcher& Backend() {
  static backend::Launcher launcher;
  static const bool written = [] {
    std::mt19937_64 random(11);
    std::ofstream out(launcher.AssetFolder() / "bundle.ab", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int64_t written = 0; written < kBytes; written += static_cast<int64_t>(block.size())) {
      for (auto& c : block) c = static_cast<char>(random());
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return true;
  }();
  (void)written;
  return launcher;
}

std::string BundleUrl() { return Backend().BaseUrl() + "/files/bundle.ab"; }

void BM_DownloadPlatformClient(benchmark::State& state) {
  const platform::net::HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  const std::string url = BundleUrl();
  for (auto _ : state) {
    auto response = client.Send({.url = url, .method = "GET", .content_type = {}, .body = {}, .range_from = 0});
    int64_t received = 0;
    response->ReadEach([&](const uint8_t*, size_t n) { received += static_cast<int64_t>(n); });
    if (received != kBytes) throw std::runtime_error("short download");
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_DownloadCurlTool(benchmark::State& state) {
  const std::vector<std::string> curl = {
      "curl", "--silent", "--show-error", "--fail",    "--cacert", backend::Launcher::CaFile().string(),
      "-r",   "0-",       "-o",           "/dev/null", BundleUrl()};
  for (auto _ : state)
    if (!platform::ChildProcess({.arguments = curl}).Wait().Succeeded()) throw std::runtime_error("curl failed");
  state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_DownloadPlatformClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadCurlTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
