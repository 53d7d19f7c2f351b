#pragma once
// The lesson-selection scene as the application loads it: the built-in document "RootScene" with its card
// templates, the shared bundle "common.ab" on the device (as the start-up scene leaves it) and the course's tables,
// under a hub that survives scene loads as the menu's does. Backend requests go to a port where nothing listens
// unless a test points them elsewhere. Main thread only.

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "foundation/corvix/components.h"
#include "foundation/corvix/resource_loader.h"
#include "navigation/dynamic_navi.h"
#include "navigation/row_major_navi.h"
#include "platform/assets/resources.h"
#include "platform/core/paths.h"
#include "platform/scene/document.h"
#include "platform/settings/settings.h"
#include "platform/testing/content.h"
#include "platform/ui/event_system.h"
#include "services/backend_settings.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "shell/menu_manager.h"
#include "shell/navigator_stacker.h"
#include "shell/root_scene.h"
#include "games/quiz/quiz_components.h"
#include "shell/selection_widgets.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/support/fixture_part.h"

namespace shell_test {

using RootScene::NavigatorStacker;
using SelectionScene = RootScene::RootScene;

inline constexpr const char* kCommonBundle = "QEV2/v1.0.3/common.ab";

// The application's content as qev has it: the assembled built-in resources, the loader with the build's bundle
// filters, documents finding their assets through it, and every component type the scenes name.
inline void InstallApplicationContent() {
  platform::Paths::SetResourcesFolder(platform::testing::BuiltResources());
  platform::Resources::Reset();
  CorvixEngine::Tools::ResetLoader();
  CorvixEngine::Tools::LoadDocumentAssetsByPath();
  RegisterFixtureComponents();
  CorvixEngine::RegisterComponents();
  games::quiz::RegisterQuizComponents();  // the contest's entry on the selection screen
}
inline void UninstallApplicationContent() {
  platform::SetDocumentAssetLocator(nullptr);
  CorvixEngine::Tools::ResetLoader();
}
// The shared bundle the build packed, copied below `folder` as a download leaves it.
inline void CopyCommonBundle(const std::filesystem::path& folder) {
  const auto target = folder / kCommonBundle;
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(platform::testing::BuiltBundle(kCommonBundle), target,
                             std::filesystem::copy_options::overwrite_existing);
}

class SelectionFixture : public ShellFixture {
 public:
  SelectionFixture() {
    for (GameObject* o : {events->Object(), canvas_object, &hub->gameObject()}) h.engine().DontDestroyOnLoad(o);
    CopyCommonBundle(platform::Paths::CacheFolder());
    InstallApplicationContent();
    BackendSettings::Reset();
    BackendSettings::SetHost("127.0.0.1");
    BackendSettings::SetPort(1);
    CacheHelper::ResetForTests();
    TraceHelper::ResetForTests();
    SelectionScene::unitinfos.clear();
    RootScene::MenuManager::unitName.clear();
    RootScene::MenuManager::unitID.clear();
    RootScene::MenuManager::back = nullptr;
    h.engine().RegisterSceneDocument("RootScene", "Scenes/RootScene");
  }
  ~SelectionFixture() {
    // A unit opened by a test downloads from nowhere, and a reloaded screen asks the backend again: let those
    // requests end before the engine goes, or their pending work outlives it.
    SettleJumps();
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      h.RunFrames(1, 0.0);
    }
    SelectionScene::unitinfos.clear();
    RootScene::MenuManager::back = nullptr;
    CacheHelper::ResetForTests();
    TraceHelper::ResetForTests();
    BackendSettings::Reset();
    UninstallApplicationContent();
  }

  // Loads the selection scene and runs until its set-up is done (the frame after it starts).
  void Visit() {
    SelectionScene* before = Controller();
    ASSERT_TRUE(h.engine().LoadScene("RootScene"));
    ASSERT_TRUE(h.RunUntil([&] { return Controller() && Controller() != before && Controller()->HasStarted(); }, 60));
    // As the menu does when a scene is active: only the hub's event system stays.
    for (platform::EventSystem* system : h.engine().FindObjectsOfType<platform::EventSystem>())
      if (system != events) system->gameObject().SetActive(false);
    h.RunFrames(2);
    // The first refresh wires the cards once its answers are in (an account request may go to the network).
    ASSERT_TRUE(WaitFor([&] { return Controller()->CardActions().size() == SelectionScene::unitinfos.size(); }));
  }

  // Runs frames, a millisecond of wall time apart, until done holds; false after `seconds`. For what waits on
  // worker threads (network failures), which frames alone do not pace.
  bool WaitFor(const std::function<bool()>& done, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      h.RunFrames(1);
    }
    return true;
  }

  // Until no jump has loaded for a while: a unit opened by a test fails its download (nothing serves it) and then
  // returns to the selection, a second jump that starts once the first has ended.
  bool SettleJumps() {
    int quiet = 0;
    return WaitFor([&quiet] {
      quiet = Navigator::IsJumping() ? 0 : quiet + 1;
      return quiet > 20;
    });
  }

  // Where the last jump to a lesson part went. Nothing serves a unit's bundle here: when its download fails at once
  // (it can, before the press returns), the jump has already handed back to the selection, and the location it set
  // is the previous one.
  static std::vector<int> JumpedTo() {
    return Navigator::Location.empty() ? Navigator::PrevLocation : Navigator::Location;
  }

  SelectionScene* Controller() { return h.engine().FindObjectOfType<SelectionScene>(); }
  NavigatorStacker* Stack() { return Controller()->stacker.Get(); }
  GameObject* Strip() { return Controller()->selectioncontent.Get(); }
  GameObject* Card(size_t i) { return Strip()->GetChild(i); }
  GameObject* Body(size_t i) { return Card(i)->GetChild(0); }
  platform::Button* CardButton(size_t i) { return Body(i)->GetComponent<platform::Button>(); }
  GameObject* Page(const std::string& name) { return Stack()->content->FindChild(name); }
  QEVUtils_1_0::DynamicNavi* SelectionNavi() { return Controller()->SelectionNavi(); }
  platform::Vec2 ScreenOf(const GameObject* o) {
    const platform::Vec3 p = QEVUtils_1_0::MultiInputHelper::GetScreenPos(QEVUtils_1_0::FocusPoint(o));
    return {p.x, p.y};
  }
  // The traces logged since the last MarkTraces, as "tags" or "tags params".
  std::vector<std::string> Traces() {
    std::vector<std::string> out;
    const auto lines = h.log().Lines(platform::LogLevel::Info);
    for (size_t i = trace_mark_; i < lines.size(); ++i) {
      constexpr std::string_view kPrefix = "    Trace: '";
      const std::string& line = lines[i];
      if (line.rfind(kPrefix, 0) != 0) continue;
      const size_t tag_end = line.find("', '", kPrefix.size());
      if (tag_end == std::string::npos || line.size() < tag_end + 5) continue;
      const std::string tags = line.substr(kPrefix.size(), tag_end - kPrefix.size());
      const std::string params = line.substr(tag_end + 4, line.size() - tag_end - 5);
      out.push_back(params == "null" ? tags : tags + " " + params);
    }
    return out;
  }
  void MarkTraces() { trace_mark_ = h.log().Lines(platform::LogLevel::Info).size(); }
  static platform::Settings& Store() { return platform::Settings::Default(); }
  // Stores per-user values on the device, as a logged-out child's progress.
  static void StoreValues(const std::string& stars, const std::string& diamonds) {
    Store().SetString(std::string(CacheHelper::kKeyDataPrefix) + "stars", stars);
    Store().SetString(std::string(CacheHelper::kKeyDataPrefix) + "diamonds", diamonds);
  }

 private:
  size_t trace_mark_ = 0;
};

}  // namespace shell_test
