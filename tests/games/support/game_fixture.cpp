/*
 * Builds the surroundings a game scene expects and drives them frame by frame. The constructor
 * first resets the process-wide state, then registers the components, and last builds the
 * persistent canvas, the input hub and the recording menu. Tests then provide voices and bundles,
 * load a scene, and move time on with keys and frames, all through the one headless engine. The
 * engine must outlive the fixture, which holds only a reference to it.
 */
#include "tests/games/support/game_fixture.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "foundation/corvix/components.h"
#include "foundation/corvix/resource_loader.h"
#include "navigation/component_types.h"
#include "platform/anim/anim_components.h"
#include "platform/assets/resources.h"
#include "platform/audio/audio_components.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/testing/content.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_components.h"
#include "services/backend_settings.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"
#include "tests/shell/support/reachability.h"
#include "tools/bundle_packer/packer.h"

namespace games_test {

using platform::GameObject;

namespace {

void RegisterDocumentComponents() {
  platform::RegisterUiComponents();
  platform::RegisterAudioComponents();
  platform::RegisterAnimComponents();
  CorvixEngine::RegisterComponents();
  QEVUtils_1_0::RegisterNavigationComponents();
}

void RegisterStandInRootScene(platform::Engine& engine) {
  // The camera is all this scene has, so a jump to it ends with no game objects running.
  engine.RegisterScene(Navigator::kRootScene, [](platform::Scene& scene) {
    GameObject* camera = scene.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<platform::Camera>();
  });
}

// Nothing is uploaded: the backend is a port where nobody listens.
void TracesGoNowhere() {
  BackendSettings::Reset();
  BackendSettings::SetHost("127.0.0.1");
  BackendSettings::SetPort(1);
}

}  // namespace

GameFixture::GameFixture(platform::testing::HeadlessEngine& h, Options options)
    : h_(h), backend_nowhere_(options.backend_nowhere) {
  // The folder is set and old state dropped before anything is registered or created, so that a
  // previous fixture's loader, navigator or traces cannot leak into this one.
  platform::Paths::SetResourcesFolder(platform::testing::BuiltResources());
  platform::Resources::Reset();
  CorvixEngine::Tools::ResetLoader();
  Navigator::Reset();
  TraceHelper::ResetForTests();
  TraceHelper::SetLocationProvider([] { return Navigator::Location; });
  if (backend_nowhere_) TracesGoNowhere();
  platform::Random::Global().Seed(options.seed);
  RegisterDocumentComponents();
  platform::Engine& engine = h.engine();
  if (options.stand_in_root_scene) RegisterStandInRootScene(engine);
  {
    // The hub's links to the event system, the input module and the cursor are filled in before
    // the batch closes; the menu is made after it, on the finished hub.
    platform::Engine::ConstructionBatch batch(engine);
    canvas_ = engine.CreateObject("MenuCanvas");
    canvas_->AddComponent<platform::Canvas>();
    GameObject* events = engine.CreateObject("EventSystem_MenuCanvas", canvas_);
    auto* system = events->AddComponent<platform::EventSystem>();
    auto* module = events->AddComponent<platform::InputModule>();
    GameObject* cursor = engine.CreateObject("Cursor", canvas_);
    hub_ = engine.CreateObject("MultiInputHelper", canvas_)->AddComponent<QEVUtils_1_0::MultiInputHelper>();
    hub_->_event_system = system->HandleAs<platform::EventSystem>();
    hub_->_base_input_module = module->HandleAs<platform::InputModule>();
    hub_->_cursor = cursor->SelfHandle();
    // Scene loads must not destroy this tree: canvas_ and hub_ are plain pointers used for the
    // fixture's whole life.
    engine.DontDestroyOnLoad(canvas_);
  }
  menu_ = std::make_unique<RecordingMenu>(h.log(), &hub_->gameObject());
  // The navigator gets a plain pointer while the fixture keeps ownership.
  Navigator::SetMenu(menu_.get());
}

GameFixture::~GameFixture() {
  // Must come before menu_ is destroyed, which happens after this body, or the navigator would be
  // left with a dangling pointer.
  Navigator::Reset();
  TraceHelper::ResetForTests();
  // Settings the test made itself are left alone, as the fixture did not change them.
  if (backend_nowhere_) BackendSettings::Reset();
  CorvixEngine::Tools::ResetLoader();
}

void GameFixture::Advance(double seconds) {
  // Rounds up to whole frames: 1.5 s is 96 frames, and 0.1 s (6.4 frames) becomes 7. The small
  // subtraction stops a floating-point remainder from adding a frame to an exact multiple.
  const auto frames = static_cast<int>(std::ceil(seconds / platform::testing::kFrameDelta - 1e-9));
  if (frames > 0) h_.RunFrames(frames);
}

double GameFixture::Now() const { return h_.engine().Time().time; }

std::shared_ptr<platform::AudioClip> GameFixture::Voice(std::string_view path, double seconds) {
  // The clip is registered under the full path without its extension but named by the last part:
  // "PY03/zongjie/fenlei1.mp3" answers for "PY03/zongjie/fenlei1" and appears as "fenlei1" in the
  // play log. A path without a slash is its own name.
  const std::string_view stem = platform::StripExtension(path);
  const size_t slash = stem.rfind('/');
  auto clip = platform::AudioClip::Silent(std::string(slash == std::string_view::npos ? stem : stem.substr(slash + 1)),
                                          seconds);
  platform::Resources::Provide<platform::AudioClip>(stem, clip);
  return clip;
}

bool GameFixture::InstallBundle(std::string_view relative) {
  namespace fs = std::filesystem;
  const fs::path local = platform::Paths::CacheFolder() / relative;
  std::error_code error;
  // A failure here is not tested by itself: the copy into the missing folder then fails too and
  // puts its own error in the same variable.
  fs::create_directories(local.parent_path(), error);
  fs::copy_file(platform::testing::BuiltBundle(std::string(relative)), local, fs::copy_options::overwrite_existing,
                error);
  if (error) {
    platform::Log::Error(fmt::format("bundle \"{}\" not installed: {}", relative, error.message()));
    return false;
  }
  return OpenInstalled(local);
}

bool GameFixture::InstallBundleFolder(std::string_view relative, const std::filesystem::path& folder) {
  const std::filesystem::path local = platform::Paths::CacheFolder() / relative;
  std::string error;
  // The packer writes straight to the place in the cache where a downloaded bundle would lie, so
  // both ways of installing end in OpenInstalled.
  if (!tools::PackFolder(folder, local, error)) {
    platform::Log::Error(fmt::format("bundle \"{}\" not packed: {}", relative, error));
    return false;
  }
  return OpenInstalled(local);
}

bool GameFixture::OpenInstalled(const std::filesystem::path& local) {
  // The loader opens bundles by filter, not by path, so a file that no filter covers cannot be
  // opened even though it is in the cache.
  const auto filter = CorvixEngine::Tools::FilterOfLocalBundle(local.string());
  if (!filter) {
    platform::Log::Error(fmt::format("no bundle filter serves \"{}\"", local.string()));
    return false;
  }
  return CorvixEngine::Tools::LoadAssetBundle(*filter) != nullptr;
}

bool GameFixture::LoadScene(std::string_view name, int max_frames) {
  if (!h_.engine().LoadScene(name)) return false;
  const std::string wanted(name);
  // The load is only requested above; it has happened once the active scene bears the name. If a
  // scene of that name is already running, this is true at once, so a caller that wants a fresh
  // copy must leave it first.
  if (!h_.RunUntil([&] { return h_.engine().ActiveScene().Name() == wanted; }, max_frames)) return false;
  return true;
}

void GameFixture::Tap(platform::KeyCode key, int frames) {
  // The key is set for the next frame, the first one run below. With frames at 0 it would stay
  // pending until something else runs the engine.
  h_.keys().Tap(h_.Frame() + 1, key);
  h_.RunFrames(frames);
}

// The helper is built anew for each call over the same engine and hub, so the fixture keeps no
// focus state of its own.
GameObject* GameFixture::Focused() const { return shell_test::Reachability(h_, *hub_).Focused(); }

::testing::AssertionResult GameFixture::EveryControlReachable(const GameObject& page,
                                                              const std::function<void()>& to_first_focus,
                                                              const std::vector<std::string>& outside) {
  return shell_test::Reachability(h_, *hub_).EveryButtonReachable(page, to_first_focus, outside);
}

}  // namespace games_test
