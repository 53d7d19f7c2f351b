/*
 * Registers a fixed list of component types, each keyed by the name the type itself reports.
 */
#include "shell/selection_components.h"

#include "platform/scene/component_registry.h"
#include "shell/logo.h"
#include "shell/navigator_stacker.h"
#include "shell/root_scene.h"
#include "shell/selection_widgets.h"

namespace RootScene {

namespace {

// Builds a temporary T only to ask for its TypeName(), so T must be default-constructible.
template <typename T>
void Add(platform::ComponentRegistry& registry) {
  registry.Register<T>(T().TypeName());
}

}  // namespace

void RegisterSelectionComponents() {
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  Add<::Logo>(registry);
  Add<RootScene>(registry);
  Add<NavigatorStacker>(registry);
  Add<NavigatorGroup>(registry);
  Add<::ScrollToSelection>(registry);
  Add<RandomLoading>(registry);
  Add<Introduce>(registry);
  Add<SoundQueueAsync>(registry);
}

}  // namespace RootScene
