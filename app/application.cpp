#include "app/application.h"

#include "app/demo_scene.h"
#include "app/placeholder_part.h"
#include "foundation/config/app_config.h"
#include "foundation/corvix/components.h"
#include "foundation/corvix/resource_loader.h"
#include "platform/assets/resources.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/document.h"
#include "shell/selection_components.h"

namespace qev {

namespace {

// Documents name built-in resources, entries of their own bundle, and paths of the course ("common/...",
// "PY03/...") that the resource loader finds in the downloaded bundles.
std::shared_ptr<platform::Asset> LocateForDocument(const platform::AssetKind& kind, std::string_view path,
                                                   platform::AssetBundle* origin) {
  if (auto built_in = platform::Resources::Load(kind, platform::StripExtension(path))) return built_in;
  if (origin)
    if (auto own = origin->Load(kind, path)) return own;
  return CorvixEngine::Tools::LoadResourceByPath(kind, path);
}

}  // namespace

void SetUpApplication(platform::Engine& engine) {
  RegisterDemoScene(engine);
  CorvixEngine::RegisterComponents();
  RootScene::RegisterSelectionComponents();
  platform::ComponentRegistry::Shared().Register<PlaceholderPart>("qev.PlaceholderPart");
  platform::SetDocumentAssetLocator(LocateForDocument);
  engine.RegisterSceneDocument(kFirstScene, "Scenes/Logo");
  engine.RegisterSceneDocument("RootScene", "Scenes/RootScene");
  engine.RegisterSceneDocument(kEmptyScene, "Scenes/Empty");
}

bool PrepareFirstScene(platform::Engine& engine, std::string_view name) {
  if (engine.HasScene(name)) return true;
  for (const CorvixEngine::Tools::BundleFilter& filter : AppConfig::GetBundleFilters())
    CorvixEngine::Tools::LoadAssetBundle(filter);
  return platform::FindBundleScene(name).bundle != nullptr;
}

}  // namespace qev
