#pragma once
// The lesson-selection screen under the in-game menu, as qev shows it after the start-up (21 cards, the shared
// bundle on the device), settled, for the frame benchmarks that measure against it. Main thread only; one at a time.

#include <filesystem>
#include <memory>
#include <string_view>

#include "app/application.h"
#include "bench/platform/empty_frame.h"
#include "bench/shell/menu_frame.h"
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

namespace shell_bench {

// The selection screen, settled: its opening is done and the focus is on the first card.
class SelectionScreen {
 public:
  SelectionScreen() {
    FindTheTree();
    platform::Paths::SetResourcesFolder(platform::testing::BuiltResources());
    platform::Resources::Reset();
    const std::filesystem::path common = platform::Paths::CacheFolder() / "QEV2/v1.0.3/common.ab";
    std::filesystem::create_directories(common.parent_path());
    std::filesystem::copy_file(platform::testing::BuiltBundle("QEV2/v1.0.3/common.ab"), common);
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

}  // namespace shell_bench
