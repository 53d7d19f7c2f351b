// The scene document reader, fed the documents and object templates that bundles bring. Each input is parsed as a scene
// document and as an object template; what parses is built into a headless engine with the platform's own component
// types (UI, audio, animation), its objects live for two frames (creation hooks, start, update, late update, drawing)
// with a click on every button between them, and the scene is unloaded again. For every input:
//   - parsing fails only with a reason, and never throws;
//   - building and the frames after it survive the document, whatever it holds, and leave nothing behind once the scene
//     is unloaded (no object of its own in the persistent scene).

#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/anim/anim_components.h"
#include "platform/audio/audio_components.h"
#include "platform/core/paths.h"
#include "platform/scene/document.h"
#include "platform/scene/engine.h"
#include "platform/testing/headless_engine.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_components.h"

namespace {

using qev_fuzz::Check;

constexpr const char* kEmptyScene = "fuzz.Empty";

// One engine for the whole run: making one per input would spend the time on worker threads and folders.
platform::testing::HeadlessEngine& Stage() {
  static platform::testing::HeadlessEngine* stage = [] {
    auto* h = new platform::testing::HeadlessEngine();
    qev_fuzz::QuietLog();  // after the engine, which installs a capturing sink of its own
    platform::Paths::SetResourcesFolder(qev_fuzz::SourceContent() / "resources");
    platform::RegisterUiComponents();
    platform::RegisterAudioComponents();
    platform::RegisterAnimComponents();
    h->engine().RegisterScene(kEmptyScene, [](platform::Scene&) {});
    return h;
  }();
  return *stage;
}

platform::AssetSource Source(const std::uint8_t* data, std::size_t size, const char* name) {
  platform::AssetSource source;
  source.name = name;
  source.location = std::string("fuzz input (") + name + ")";
  source.bytes.assign(data, data + size);
  return source;
}

void LiveAndUnload(platform::testing::HeadlessEngine& h) {
  h.RunFrames(1);
  // A click runs the document's bindings: its methods with its arguments.
  for (platform::Button* button : h.engine().FindObjectsOfType<platform::Button>()) button->Press();
  h.RunFrames(1);
  h.engine().LoadSceneImmediate(kEmptyScene);
  h.RunFrames(1);
  Check(h.engine().ActiveScene().RootCount() == 0, "objects left after the scene was unloaded");
  Check(h.engine().PersistentScene().RootCount() == 0, "a document's object outlived its scene");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::testing::HeadlessEngine& h = Stage();

  std::string error;
  if (auto scene = platform::SceneDocument::Parse(Source(data, size, "scene"), error)) {
    scene->Preload();
    scene->Build(h.engine().ActiveScene());
    LiveAndUnload(h);
  } else {
    Check(!error.empty(), "a scene document refused without a reason");
  }

  error.clear();
  if (auto object_template = platform::ObjectTemplate::Parse(Source(data, size, "template"), error)) {
    object_template->Preload();
    platform::Instantiate(*object_template);
    LiveAndUnload(h);
  } else {
    Check(!error.empty(), "an object template refused without a reason");
  }
  return 0;
}
