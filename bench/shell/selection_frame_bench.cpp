// A frame of the lesson-selection screen under the in-game menu, as qev shows it after the start-up (21 cards, the
// shared bundle on the device), idle and while the card strip scrolls, against a frame of an empty engine
// (BM_EmptyFrame).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/application.h"
#include "bench/platform/empty_frame.h"
#include "foundation/corvix/resource_loader.h"
#include "platform/assets/resources.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"
#include "services/backend_settings.h"
#include "shell/navigator.h"
#include "shell/root_scene.h"
#include "shell/selection_widgets.h"

namespace {

namespace fs = std::filesystem;

class DropLog final : public platform::LogSink {
 public:
  void Write(platform::LogLevel, std::string_view) override {}
};

// The selection screen, settled: its opening is done and the focus is on the first card.
class SelectionScreen {
 public:
  SelectionScreen() {
    platform::Paths::SetResourcesFolder(platform::testing::BuiltResources());
    platform::Resources::Reset();
    const fs::path common = platform::Paths::CacheFolder() / "QEV2/v1.0.3/common.ab";
    fs::create_directories(common.parent_path());
    fs::copy_file(platform::testing::BuiltBundle("QEV2/v1.0.3/common.ab"), common);
    CorvixEngine::Tools::ResetLoader();
    BackendSettings::SetHost("127.0.0.1");  // usage uploads go nowhere
    BackendSettings::SetPort(1);
    qev::SetUpApplication(h_.engine());
    NavigatorMenu::BeforeSceneLoad();
    h_.engine().LoadSceneImmediate("RootScene");
    h_.RunFrames(60, platform::bench::kFrame);
    platform::Log::SetSink(std::make_shared<DropLog>());  // the frames' log lines are not what is measured
  }
  ~SelectionScreen() {
    platform::Log::SetSink(nullptr);
    Navigator::Reset();
    RootScene::RootScene::unitinfos.clear();
    CorvixEngine::Tools::ResetLoader();
  }
  platform::Engine& engine() { return h_.engine(); }
  ScrollToSelection& Strip() {
    return *engine().FindObjectOfType<RootScene::RootScene>()->_items_scroll->GetComponent<ScrollToSelection>();
  }

 private:
  platform::testing::HeadlessEngine h_;
};

void BM_SelectionFrameIdle(benchmark::State& state) {
  SelectionScreen screen;
  platform::bench::RunFrames(state, screen.engine());
}
BENCHMARK(BM_SelectionFrameIdle)->Unit(benchmark::kMicrosecond);

// Every frame moves the strip: it is sent between the first and the last card whenever it arrives.
void BM_SelectionFrameScrolling(benchmark::State& state) {
  SelectionScreen screen;
  ScrollToSelection& strip = screen.Strip();
  int64_t scrolled = 0;
  bool to_end = true;
  for (auto _ : state) {
    if (!strip.moving) {
      strip.ScrollTo(to_end ? 20 : 0);
      to_end = !to_end;
    }
    screen.engine().RunFrame(platform::bench::kFrame);
    scrolled += strip.moving;
  }
  state.counters["scrolling_frames"] = benchmark::Counter(static_cast<double>(scrolled), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SelectionFrameScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace
