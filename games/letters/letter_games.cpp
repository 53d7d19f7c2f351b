#include "games/letters/letter_games.h"

#include "games/letters/claw_machine/zww_controller.h"
#include "platform/scene/component_registry.h"

namespace games::letters {

void RegisterLetterGameComponents() {
  auto& registry = platform::ComponentRegistry::Shared();
  registry.Register<PY_Zhuawawa_1_0::ZWW_Controller>("PY_Zhuawawa_1_0.ZWW_Controller");
}

}  // namespace games::letters
