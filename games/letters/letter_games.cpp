/*
 * Fills the shared component registry with the classes the letter games are built from, so that a
 * type name held as text can be resolved to a class. Each game entry pairs a C++ type with a
 * string key, and the 2D and 3D physics types go in first through the platform's own functions. No
 * state is kept here; it all sits in the registry that ComponentRegistry::Shared returns.
 */
#include "games/letters/letter_games.h"

#include "games/letters/card_machine/zmdmmmf_game_logic.h"
#include "games/letters/card_machine/zmdmmmf_get_design.h"
#include "games/letters/card_machine/zmdmmmf_read_json.h"
#include "games/letters/claw_machine/zww_controller.h"
#include "games/letters/gold_mine/wjk_game_logic.h"
#include "games/letters/letter_hunt/pyzt_game.h"
#include "games/letters/letter_runner/pq_game_logic.h"
#include "games/letters/letter_runner/pq_track.h"
#include "games/letters/photo_completion/oycamera_game.h"
#include "games/letters/pine_nuts/jsz_game_logic.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/component_registry.h"

namespace games::letters {

void RegisterLetterGameComponents() {
  // The games' physics types are registered from here, so the caller of this function need not do
  // it separately.
  platform::RegisterPhysics2DComponents();
  platform::RegisterPhysics3DComponents();
  auto& registry = platform::ComponentRegistry::Shared();
  // The key is written by hand and is independent of the C++ name: renaming a class leaves its key
  // as it was, while changing a key breaks the documents that still use the old one.
  registry.Register<QEV_ZNDMMMF_1_0::ZMDMMMF_ReadJson>("QEV_ZNDMMMF_1_0.ZMDMMMF_ReadJson");
  registry.Register<QEV_ZNDMMMF_1_0::ZMDMMMF_GetDesign>("QEV_ZNDMMMF_1_0.ZMDMMMF_GetDesign");
  registry.Register<QEV_ZNDMMMF_1_0::ZMDMMMF_GameLogic>("QEV_ZNDMMMF_1_0.ZMDMMMF_GameLogic");
  registry.Register<PY_Zhuawawa_1_0::ZWW_Controller>("PY_Zhuawawa_1_0.ZWW_Controller");
  registry.Register<QEVpinyin_Wajinkuang_1_0::WJK_GameLogic>("QEVpinyin_Wajinkuang_1_0.WJK_GameLogic");
  registry.Register<QEVpinyin_Wajinkuang_1_0::MJK_Gold>("QEVpinyin_Wajinkuang_1_0.MJK_Gold");
  registry.Register<QEVpinyin_Wajinkuang_1_0::MJK_Zhuagou>("QEVpinyin_Wajinkuang_1_0.MJK_Zhuagou");
  registry.Register<QEVpinyin_PinyinZhentan_1_0::PYZT_Clip>("QEVpinyin_PinyinZhentan_1_0.PYZT_Clip");
  registry.Register<QEVpinyin_PinyinZhentan_1_0::PYZT_GameLogic>("QEVpinyin_PinyinZhentan_1_0.PYZT_GameLogic");
  registry.Register<QEVpinyin_PinyinZhentan_1_0::PYZT_GameSelect>("QEVpinyin_PinyinZhentan_1_0.PYZT_GameSelect");
  registry.Register<QEV_PQ_1_0::PQ_MoveBG>("QEV_PQ_1_0.PQ_MoveBG");
  registry.Register<QEV_PQ_1_0::PQ_MoveBG1>("QEV_PQ_1_0.PQ_MoveBG1");
  registry.Register<QEV_PQ_1_0::PQ_Player>("QEV_PQ_1_0.PQ_Player");
  // This key is the bare PQ_End, without the namespace that its neighbours carry, so a document
  // must use this exact short form.
  registry.Register<QEV_PQ_1_0::PQ_End>("PQ_End");
  registry.Register<QEV_PQ_1_0::PQ_GameLogic>("QEV_PQ_1_0.PQ_GameLogic");
  registry.Register<QEV_GameSelect_1_0::OYCAMERA_GameSelect>("QEV_GameSelect_1_0.OYCAMERA_GameSelect");
  registry.Register<QEVpinyin_PinyinCamera_1_0::OYCAMERA_GameLogic>("QEVpinyin_PinyinCamera_1_0.OYCAMERA_GameLogic");
  registry.Register<QEVpinyin_PinyinCamera_1_0::OYCAMERA_Fankui>("QEVpinyin_PinyinCamera_1_0.OYCAMERA_Fankui");
  registry.Register<QEVpinyin_PinyinCamera_1_0::OYCAMERA_Fankui1>("QEVpinyin_PinyinCamera_1_0.OYCAMERA_Fankui1");
  registry.Register<QEV_PICKPINENUTS_1_0::JSZ_Attribute>("QEV_PICKPINENUTS_1_0.JSZ_Attribute");
  registry.Register<QEV_PICKPINENUTS_1_0::JSZ_DoublePlayers>("QEV_PICKPINENUTS_1_0.JSZ_DoublePlayers");
  registry.Register<QEV_PICKPINENUTS_1_0::JSZ_GameLogic>("QEV_PICKPINENUTS_1_0.JSZ_GameLogic");
}

}  // namespace games::letters
