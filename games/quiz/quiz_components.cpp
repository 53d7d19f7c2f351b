/*
 * Fills the shared component registry with the quiz games' classes, pairing each class with the
 * text a scene document uses for it. One function does this as a flat list without conditions; it
 * keeps no state and reports nothing back, so the registry holds the whole result.
 */
#include "games/quiz/quiz_components.h"

#include "games/quiz/card_matching/game_controller.h"
#include "games/quiz/card_matching/panel.h"
#include "games/quiz/extension_page/tzys_controller.h"
#include "games/quiz/flash_cards/end_panels.h"
#include "games/quiz/flash_cards/game_controller.h"
#include "games/quiz/flash_cards/loading.h"
#include "games/quiz/flash_cards/pk_controller.h"
#include "games/quiz/flash_cards/question_panel.h"
#include "games/quiz/maths_quiz/again_dati_controller.h"
#include "games/quiz/maths_quiz/dt_controller.h"
#include "games/quiz/maths_summary/zjyfs_controller.h"
#include "platform/scene/component_registry.h"

namespace games::quiz {

void RegisterQuizComponents() {
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  // The template argument picks the class and the string is the key for it, so a new component
  // needs its header included above and a row here.
  registry.Register<QEV_Math_Dati_1_0::DT_Controller>("QEV_Math_Dati_1_0.DT_Controller");
  registry.Register<CommonGame_2_0::AgainDaTi_Controller>("CommonGame_2_0.AgainDaTi_Controller");
  registry.Register<PY_Shequ::GameController>("PY_Shequ.GameController");
  registry.Register<PY_Shequ::QuestionPanel>("PY_Shequ.QuestionPanel");
  registry.Register<PY_Shequ::PreOverPanel>("PY_Shequ.PreOverPanel");
  registry.Register<PY_Shequ::OverPanel>("PY_Shequ.OverPanel");
  registry.Register<Loading>("Loading");
  registry.Register<PY_Shequ::PKController>("PY_Shequ.PKController");
  registry.Register<PY_Shequ::Cards>("PY_Shequ.Cards");
  // The text equals what ZJYFS_Controller::TypeName() returns, without a namespace prefix; change
  // the two together.
  registry.Register<ZJYFS_Controller>("ZJYFS_Controller");
  registry.Register<Fanfankan_1_0::GameController>("Fanfankan_1_0.GameController");
  registry.Register<Fanfankan_1_0::Panel>("Fanfankan_1_0.Panel");
  registry.Register<Fanfankan_1_0::ButtonController>("Fanfankan_1_0.ButtonController");
  registry.Register<ExpandingPart::TZYS_Controller>("ExpandingPart.TZYS_Controller");
}

}  // namespace games::quiz
