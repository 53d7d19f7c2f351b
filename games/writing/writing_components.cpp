/*
 * Enters the six writing components in the shared registry, each under the name by which scene
 * documents ask for it.
 */
#include "games/writing/writing_components.h"

#include "games/writing/button_controller.h"
#include "games/writing/cz_write_gui_handler.h"
#include "games/writing/game_controller.h"
#include "games/writing/linerender_animation.h"
#include "games/writing/phone_line.h"
#include "platform/scene/component_registry.h"

namespace PY_Jiayouzhan {

void RegisterWritingComponents() {
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  // Each string must match the type's TypeName() and the text in scene documents, so renaming a
  // C++ class alone must not change it.
  registry.Register<GameController>("PY_Jiayouzhan.GameController");
  registry.Register<ButtonController>("PY_Jiayouzhan.ButtonController");
  registry.Register<LinerenderAnimation>("PY_Jiayouzhan.LinerenderAnimation");
  registry.Register<DrawLineRender>("PY_Jiayouzhan.DrawLineRender");
  registry.Register<PhoneLine>("PY_Jiayouzhan.PhoneLine");
  registry.Register<CZwriteGuiHandler>("PY_Jiayouzhan.CZwriteGuiHandler");
}

}  // namespace PY_Jiayouzhan
