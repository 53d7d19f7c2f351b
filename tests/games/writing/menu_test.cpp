// The writing game as a lesson part under the real menu canvas: entered by a jump, started by the intro dialog's
// OK, and in each of its states every control it lists is reached with the remote alone, and the back key leaves
// for the part list.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "foundation/corvix/resource_loader.h"
#include "games/writing/game_controller.h"
#include "games/writing/writing_components.h"
#include "platform/core/paths.h"
#include "platform/testing/content.h"
#include "shell/menu_manager.h"
#include "tests/shell/support/menu_fixture.h"
#include "tests/shell/support/reachability.h"

namespace writing_test {
namespace {

namespace fs = std::filesystem;
using platform::GameObject;
using platform::KeyCode;
using PY_Jiayouzhan::GameController;

class WritingUnderTheMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    PY_Jiayouzhan::RegisterWritingComponents();
    const fs::path local = platform::Paths::CacheFolder() / "QEV2/v1.0.3/py02.ab";
    fs::create_directories(local.parent_path());
    fs::copy_file(platform::testing::BuiltBundle("QEV2/v1.0.3/py02.ab"), local, fs::copy_options::overwrite_existing);
    const auto filter = CorvixEngine::Tools::FilterOfLocalBundle(local.string());
    ASSERT_TRUE(filter && CorvixEngine::Tools::LoadAssetBundle(*filter));
    ASSERT_TRUE(menu.EnterPart(
        {.unit = 2, .section = 2, .ID = "PY02_Jiayouzhan", .dialog = "跟着笔画，一笔一笔写一写。", .title = "写一写"},
        "第二单元"));
    ASSERT_NE(Game(), nullptr);
  }
  GameController* Game() const { return GameController::_instance.Get(); }
  std::set<GameObject*> Listed() const {
    std::set<GameObject*> out;
    for (const auto& target : Game()->rowMajorNavi->_targets) out.insert(target.Get());
    return out;
  }
  // Every listed control reached from the first with the direction keys; then back opens the part list, and
  // back again closes it.
  void ExpectReachedAndBackLeaves(const std::set<GameObject*>& expected) {
    ASSERT_EQ(Listed(), expected);
    shell_test::Reachability reach(h, *menu.Menu().mih);
    const auto first = Game()->rowMajorNavi->_targets.front();
    const std::vector<GameObject*> reached = reach.Reach([&] {
      Game()->rowMajorNavi->SetPos(first.Get());
      h.RunFrames(1);
    });
    EXPECT_EQ(std::set<GameObject*>(reached.begin(), reached.end()), expected);
    menu.Tap(KeyCode::Escape, 2);
    EXPECT_TRUE(menu.Shown("setting")) << "back leaves for the part list";
    menu.Tap(KeyCode::Escape, 2);
    EXPECT_FALSE(menu.Shown("setting"));
  }

  platform::testing::HeadlessEngine h;
  shell_test::MenuFixture menu{h};
};

TEST_F(WritingUnderTheMenu, EveryStateIsPlayedWithTheRemoteAloneAndBackLeaves) {
  GameObject* double_button = Navigator::Get("playmode_double");
  GameObject* single_button = Navigator::Get("playmode_single");
  ASSERT_NE(double_button, nullptr);
  ASSERT_TRUE(h.RunUntil([&] { return Game()->isPlaying; }, 200));
  {
    SCOPED_TRACE("the model animation");
    ExpectReachedAndBackLeaves({double_button});
  }
  ASSERT_TRUE(
      h.RunUntil([&] { return Game()->rowMajorNavi->_targets.size() > 2 && !Game()->maskPanel->ActiveSelf(); }, 2000));
  {
    SCOPED_TRACE("picking");
    std::set<GameObject*> picking{double_button, &Game()->Video_Btn->gameObject()};
    for (GameObject* button : Game()->AnswerButtons())
      if (button->ActiveSelf()) picking.insert(button);
    ExpectReachedAndBackLeaves(picking);
  }
  double_button->GetComponent<platform::Button>()->Press();
  ASSERT_TRUE(Game()->WaitingForPhone());
  {
    SCOPED_TRACE("waiting for a phone");
    EXPECT_TRUE(menu.Shown("playmode/QRCodePanel"));
    ExpectReachedAndBackLeaves({single_button, Navigator::Get("playmode_QRCodePanel")->GetChild(1)});
  }
  Game()->OnPhoneRequest(nullptr);  // a phone loaded the page
  {
    SCOPED_TRACE("joined");
    ExpectReachedAndBackLeaves({single_button});
  }
  single_button->GetComponent<platform::Button>()->Press();
  {
    SCOPED_TRACE("the quit question");
    EXPECT_TRUE(menu.Shown("playmode/quitDoubleModePanel"));
    ExpectReachedAndBackLeaves(
        {Navigator::Get("playmode_quitDoubleModeNO"), Navigator::Get("playmode_quitDoubleModeOK")});
  }
}

}  // namespace
}  // namespace writing_test
