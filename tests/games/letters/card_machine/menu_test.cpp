// The card machine as a lesson part under the real menu canvas: entered by a jump and started by the intro
// dialog's OK, its finals are reached with the remote alone, and the back key leaves for the part list.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "games/letters/card_machine/zmdmmmf_game_logic.h"
#include "games/letters/letter_games.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "tests/games/letters/built_bundle.h"
#include "tests/shell/support/menu_fixture.h"
#include "tests/shell/support/reachability.h"

namespace letters_test {
namespace {

using platform::GameObject;
using platform::KeyCode;
using QEV_ZNDMMMF_1_0::ZMDMMMF_GameLogic;
using QEV_ZNDMMMF_1_0::ZMDMMMF_GetDesign;

TEST(CardMachineUnderTheMenu, TheFinalsAreReachedByTheRemoteAndBackLeaves) {
  platform::testing::HeadlessEngine h;
  shell_test::MenuFixture menu(h);
  games::letters::RegisterLetterGameComponents();
  ASSERT_TRUE(InstallBuiltBundle("QEV2/v1.0.3/py05.ab"));
  ASSERT_TRUE(menu.EnterPart(
      {.unit = 5, .section = 2, .ID = "PY05_ZNDMMMF", .dialog = "选一张声母卡，再选一张韵母卡。", .title = "拼一拼"},
      "第五单元"));
  auto* logic = h.engine().FindObjectOfType<ZMDMMMF_GameLogic>();
  auto* design = h.engine().FindObjectOfType<ZMDMMMF_GetDesign>();
  ASSERT_NE(logic, nullptr);
  ASSERT_NE(design, nullptr);
  ASSERT_TRUE(h.RunUntil(
      [&] {
        for (const auto& b : logic->btns_Y)
          if (b && b->Interactable()) return true;
        return false;
      },
      64 * 20));
  auto* navi = design->rowMagorNavi.Get();
  std::set<GameObject*> listed;
  for (const auto& target : navi->_targets) listed.insert(target.Get());
  EXPECT_TRUE(listed.count(Navigator::Get("playmode_double")));
  shell_test::Reachability reach(h, *menu.Menu().mih);
  const std::vector<GameObject*> reached = reach.Reach([&] {
    navi->SetPos(0, 0);
    h.RunFrames(1);
  });
  EXPECT_EQ(std::set<GameObject*>(reached.begin(), reached.end()), listed);
  menu.Tap(KeyCode::Escape, 2);
  EXPECT_TRUE(menu.Shown("setting")) << "back leaves for the part list";
  menu.Tap(KeyCode::Escape, 2);
  EXPECT_FALSE(menu.Shown("setting"));
  RootScene::MenuManager::unitID.clear();
  Navigator::Param.reset();
}

}  // namespace
}  // namespace letters_test
