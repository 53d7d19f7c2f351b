/*
 * Prepares an engine for its first scene in two steps. SetUpApplication puts the component types
 * into the shared registry and the built-in scene documents into the engine, so it has to run
 * before a scene is loaded. PrepareFirstScene then answers whether a name can be loaded, and opens
 * bundles when the engine does not know the name itself.
 */
#include "app/application.h"

#include "app/demo_scene.h"
#include "app/kit_demo.h"
#include "app/kit_setup.h"
#include "app/phone_sample.h"
#include "app/placeholder_part.h"
#include "foundation/config/app_config.h"
#include "foundation/corvix/components.h"
#include "foundation/corvix/resource_loader.h"
#include "games/letters/letter_games.h"
#include "games/quiz/quiz_components.h"
#include "games/writing/writing_components.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/document.h"
#include "shell/shell_components.h"

namespace qev {

void SetUpApplication(platform::Engine& engine) {
  // Needed even when the demo is never shown: through RegisterAppComponents it also registers the
  // platform's UI, audio and animation types and the navigation types.
  RegisterDemoScene(engine);
  RegisterKitDemo(engine);  // build index 1: where the kit's setup screen's confirm leads
  RegisterKitSetup(engine);
  CorvixEngine::RegisterComponents();
  RootScene::RegisterShellComponents();
  games::letters::RegisterLetterGameComponents();
  PY_Jiayouzhan::RegisterWritingComponents();
  games::quiz::RegisterQuizComponents();
  platform::ComponentRegistry::Shared().Register<PlaceholderPart>("qev.PlaceholderPart");
  platform::ComponentRegistry::Shared().Register<PhoneSample>("qev.PhoneSample");
  CorvixEngine::Tools::LoadDocumentAssetsByPath();
  engine.RegisterSceneDocument(kFirstScene, "Scenes/Logo");
  engine.RegisterSceneDocument("RootScene", "Scenes/RootScene");
  engine.RegisterSceneDocument(kEmptyScene, "Scenes/Empty");
  // On no lesson path: runs reach them with --scene.
  engine.RegisterSceneDocument("Login", "Scenes/Login");
  engine.RegisterSceneDocument("DevTest", "Scenes/DevTest");
  engine.RegisterSceneDocument("PhoneSample", "Scenes/PhoneSample");
}

// A built-in name returns before a bundle is opened. Otherwise the bundles of the configured
// filters are loaded first, because the search at the end looks for the scene in bundles.
bool PrepareFirstScene(platform::Engine& engine, std::string_view name) {
  if (engine.HasScene(name)) return true;
  for (const CorvixEngine::Tools::BundleFilter& filter : AppConfig::GetBundleFilters())
    CorvixEngine::Tools::LoadAssetBundle(filter);
  return platform::FindBundleScene(name).bundle != nullptr;
}

}  // namespace qev
