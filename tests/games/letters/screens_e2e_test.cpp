// Each letter game on the real menu canvas, played a little with the remote, drawn offscreen: the frames are kept
// in the build tree (tests/games/letters/screenshots/) to be looked at. What each frame must hold is asserted in
// the games' own suites; here the games run as the application runs them, voices and all.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "games/letters/letter_games.h"
#include "platform/input/key_code.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/testing/content.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "tests/games/letters/built_bundle.h"
#include "tests/shell/support/menu_fixture.h"

namespace letters_test {
namespace {

namespace fs = std::filesystem;
using platform::KeyCode;

struct Step {
  std::vector<KeyCode> keys;  // tapped one after another
  double then;                // seconds to let run afterwards
  std::string shot;           // the frame kept then ("" none)
};
struct Screen {
  std::string scene, unit;
  std::vector<Step> steps;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.scene; }

class LetterScreens : public ::testing::TestWithParam<Screen> {};

TEST_P(LetterScreens, PlaysAndIsDrawn) {
  const Screen& screen = GetParam();
  platform::testing::HeadlessEngine h;
  std::string error;
  auto window = platform::SdlWindow::Open({"letters", 1280, 720, true}, error);
  ASSERT_NE(window, nullptr) << error;
  shell_test::MenuFixture f(h);
  games::letters::RegisterLetterGameComponents();
  RootScene::MenuManager::unitID = screen.unit;
  Navigator::Param = screen.unit;
  const std::string bundle = screen.unit == "M5" ? "QEV2/v1.0.3/py05.ab" : "QEV2/v1.0.3/py06.ab";
  ASSERT_TRUE(InstallBuiltBundle(bundle));
  ASSERT_TRUE(h.engine().LoadScene(screen.scene));
  ASSERT_TRUE(h.RunUntil([&] { return h.engine().ActiveScene().Name() == screen.scene; }, 600));
  f.Settle();
  auto* ok = f.Find("dialog/ok")->GetComponent<platform::Button>();
  ok->on_click.Invoke(*ok);  // the intro dialog's OK
  const fs::path shots = platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "tests/games/letters/screenshots";
  fs::create_directories(shots);
  platform::ScopedConnection render = platform::AttachRenderer(h.engine(), *window);
  for (const Step& step : screen.steps) {
    for (KeyCode key : step.keys) f.Tap(key);
    h.RunFrames(static_cast<int>(step.then * 64));
    if (step.shot.empty()) continue;
    ASSERT_TRUE(window->SaveScreenshot(shots / (step.shot + ".png"), error)) << error;
    EXPECT_GT(fs::file_size(shots / (step.shot + ".png")), 10000u) << step.shot << " looks empty";
  }
  EXPECT_FALSE(h.log().Contains("the part ends")) << "the game's data and scene hold together";
  render.Disconnect();
  RootScene::MenuManager::unitID.clear();
  Navigator::Param.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Games, LetterScreens,
    ::testing::Values(
        Screen{"PY05_Zhuawawa",
               "M5",
               {{{}, 3.5, "claw_coins"}, {{KeyCode::Return}, 3.5, ""}, {{KeyCode::Return}, 5, "claw_trip"}}},
        Screen{"PY05_Wajinkuang", "M5", {{{}, 1.5, "gold_swing"}, {{KeyCode::Return}, 0.6, "gold_shot"}}},
        Screen{"PY05_PQ", "M5", {{{}, 2.0, "runner_question"}, {{KeyCode::UpArrow}, 2.5, "runner_run"}}},
        Screen{"PY05_ZNDMMMF", "M5", {{{}, 2.5, ""}, {{KeyCode::Return}, 2.0, "card_wheel"}, {{}, 4, "card_after"}}},
        Screen{"PY06_PickPineNuts", "M6", {{{}, 5.5, "nuts_tree"}, {{KeyCode::Return}, 0.3, "nuts_pick"}}},
        Screen{"PY06_PinyinZhentan", "M6", {{{}, 4, "hunt_asked"}, {{KeyCode::Return}, 2.5, "hunt_pick"}}},
        Screen{"PY06_PinyinCamera", "M6", {{{}, 1, "photo_word"}, {{KeyCode::Return}, 4.5, "photo_shot"}}}),
    [](const ::testing::TestParamInfo<Screen>& info) { return info.param.scene; });

// The card machine shows the menu's play-mode part; the next game, reached by the menu's jump, must not.
TEST(LetterScreensLeaving, TheCardMachineLeftForTheNextGameLeavesThePlayModePartHidden) {
  platform::testing::HeadlessEngine h;
  shell_test::MenuFixture f(h);
  games::letters::RegisterLetterGameComponents();
  RootScene::MenuManager::unitID = "M5";
  Navigator::Param = "M5";
  ASSERT_TRUE(InstallBuiltBundle("QEV2/v1.0.3/py05.ab"));
  Navigator::JumpToScene("PY05_ZNDMMMF", false);
  ASSERT_TRUE(h.RunUntil([&] { return h.engine().ActiveScene().Name() == "PY05_ZNDMMMF"; }, 600));
  f.Settle();
  ASSERT_TRUE(f.Find("playmode")->ActiveSelf());
  Navigator::JumpToScene("PY05_Zhuawawa", false);
  ASSERT_TRUE(h.RunUntil([&] { return h.engine().ActiveScene().Name() == "PY05_Zhuawawa"; }, 600));
  f.Settle();
  EXPECT_FALSE(f.Find("playmode")->ActiveSelf());
  RootScene::MenuManager::unitID.clear();
  Navigator::Param.reset();
}

}  // namespace
}  // namespace letters_test
