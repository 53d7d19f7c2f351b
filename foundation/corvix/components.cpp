/*
 * Binds each component class to the string that scene documents use for it, through the shared
 * component registry.
 */
#include "foundation/corvix/components.h"

#include "foundation/corvix/cor_global.h"
#include "foundation/corvix/custom_layout.h"
#include "foundation/corvix/sprites_stroke.h"
#include "foundation/corvix/ui_behaviours.h"
#include "platform/scene/component_registry.h"

namespace CorvixEngine {

void RegisterComponents() {
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  // These strings are a contract with stored scenes: renaming one here leaves documents that use
  // the old name without their component.
  registry.Register<ScaleButton>("CorvixEngine.ScaleButton");
  registry.Register<UIFocus>("CorvixEngine.UIFocus");
  registry.Register<WinDiff>("WinDiff");
  registry.Register<CommonShaders_1_0::Sprites_Stroke>("CommonShaders_1_0.Sprites_Stroke");
  registry.Register<CustomLayout>("CorvixEngine.CustomLayout");
  registry.Register<CorGlobal>("CorvixEngine.CorGlobal");
}

}  // namespace CorvixEngine
