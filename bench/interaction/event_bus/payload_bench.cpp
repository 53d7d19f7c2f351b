// Reading a 1 KiB named event from its record stream against writing it: the ratio of the two times says what the
// strict reader's checks cost over the writer.
#include <benchmark/benchmark.h>

#include "interaction/event_bus/event_dispatcher.h"
#include "interaction/event_bus/payload_codec.h"

namespace kit_bench {
namespace {

// A named event whose stream is 1 KiB.
std::any KibEvent() {
  std::string text(1024 - 116, 'a');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = 'z';
  return CorvixEngine::EventDispatcher::Event{"ttest", text};
}

void BM_WriteEvent1KiB(benchmark::State& state) {
  const std::any event = KibEvent();
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> stream = CorvixEngine::Tools::Serialize(event);
    bytes = stream.size();
    benchmark::DoNotOptimize(stream);
  }
  state.counters["stream_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteEvent1KiB);

void BM_ReadEvent1KiB(benchmark::State& state) {
  const std::vector<uint8_t> stream = CorvixEngine::Tools::Serialize(KibEvent());
  for (auto _ : state) {
    std::any event = CorvixEngine::Tools::Deserialize(stream);
    benchmark::DoNotOptimize(event);
  }
  state.counters["stream_bytes"] = static_cast<double>(stream.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ReadEvent1KiB);

}  // namespace
}  // namespace kit_bench
