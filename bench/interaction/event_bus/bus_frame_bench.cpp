// A frame in which one named event is raised through the bus and dispatched to one listener, against an idle
// frame of the same engine with the bus running. Without the native library, so the bus's own work is what is
// measured (the library's absence is logged at each finish into a sink that drops it).
#include <benchmark/benchmark.h>

#include "foundation/corvix/cor_global.h"
#include "interaction/event_bus/event_dispatcher.h"
#include "platform/core/log.h"
#include "platform/native/native_library.h"
#include "platform/scene/engine.h"

namespace kit_bench {
namespace {

class DropSink final : public platform::LogSink {
 public:
  void Write(platform::LogLevel, std::string_view) override {}
};

class Listener : public platform::Component {
 public:
  int heard = 0;
};

struct BusEngine {
  BusEngine() {
    platform::native::NativeLibrary::SetPath("/nonexistent/libNative.so");
    engine.CreateObject("CorGlobal")->AddComponent<CorvixEngine::CorGlobal>();
    listener = engine.CreateObject("listener")->AddComponent<Listener>();
    CorvixEngine::EventDispatcher::AddListener(
        "ttest", [this](const CorvixEngine::EventSender&, const std::any&) { ++listener->heard; }, listener);
    engine.RunFrame(1.0 / 60);
  }
  ~BusEngine() {
    CorvixEngine::EventDispatcher::ResetRun();
    CorvixEngine::EventSystem::EventCore::ResetRun();
    CorvixEngine::CorGlobal::ResetRun();
  }
  platform::ScopedLogSink quiet{std::make_shared<DropSink>()};
  platform::Engine engine;
  Listener* listener = nullptr;
};

void BM_IdleFrameWithTheBus(benchmark::State& state) {
  BusEngine bus;
  for (auto _ : state) bus.engine.RunFrame(1.0 / 60);
}
BENCHMARK(BM_IdleFrameWithTheBus)->Unit(benchmark::kMicrosecond);

void BM_FrameDispatchingOneEvent(benchmark::State& state) {
  BusEngine bus;
  const std::string text = "hello from the board";
  for (auto _ : state) {
    CorvixEngine::EventDispatcher::Dispatch("ttest", text);
    bus.engine.RunFrame(1.0 / 60);
  }
  if (bus.listener->heard != static_cast<int>(state.iterations())) state.SkipWithError("events were lost");
}
BENCHMARK(BM_FrameDispatchingOneEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kit_bench
