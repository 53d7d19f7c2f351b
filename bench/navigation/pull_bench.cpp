// The phone-link server answering 1,000 "/pull" requests from a loopback client while frames run: requests per
// second, and the slowest frames against the client's round trip per request (a frame only ever handles
// requests that are already waiting, so no frame should take longer than a round trip).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "navigation/embedded_web_server.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/loopback_http.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_Pull1000WhileFrames(benchmark::State& state) {
  platform::testing::HeadlessEngine h;
  QEVUtils_1_0::EmbeddedWebServer* server = nullptr;
  {
    platform::Engine::ConstructionBatch batch(h.engine());
    server = h.engine().CreateObject("ews")->AddComponent<QEVUtils_1_0::EmbeddedWebServer>();
    server->_port = 0;
    server->_bind_address = "127.0.0.1";
  }
  const auto port = static_cast<uint16_t>(server->Port());
  constexpr int kRequests = 1000;
  std::vector<double> frame_us;
  double seconds = 0;
  int failures = 0;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::thread client([&] {
      for (int i = 0; i < kRequests; ++i)
        if (platform::testing::RawRequest(port, "/pull").body != "[]") ++failures;
      done = true;
    });
    const auto start = Clock::now();
    while (!done) {
      const auto frame_start = Clock::now();
      h.engine().RunFrame(platform::testing::kFrameDelta);
      frame_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - frame_start).count());
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    client.join();
  }
  const double requests = static_cast<double>(state.iterations()) * kRequests;
  state.counters["requests_per_s"] = requests / seconds;
  state.counters["round_trip_us"] = seconds * 1e6 / requests;
  std::sort(frame_us.begin(), frame_us.end());
  const auto at = [&](double q) { return frame_us[static_cast<size_t>(q * (frame_us.size() - 1))]; };
  state.counters["frames"] = static_cast<double>(frame_us.size());
  state.counters["p99.9_frame_us"] = at(0.999);
  state.counters["max_frame_us"] = frame_us.back();
  state.counters["failures"] = failures;
}
BENCHMARK(BM_Pull1000WhileFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
