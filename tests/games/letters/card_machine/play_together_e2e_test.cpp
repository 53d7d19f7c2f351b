// Play together end to end: the card machine on the real menu canvas, its phone page in headless Chromium over
// loopback. The page joins, gets the question's initials as buttons and picks one; on the TV the card flies into
// its slot and the finals open. A frame is drawn offscreen and kept in the build tree
// (tests/games/letters/screenshots/) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "games/letters/card_machine/zmdmmmf_game_logic.h"
#include "games/letters/letter_games.h"
#include "navigation/embedded_web_server.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_chromium.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "tests/games/letters/built_bundle.h"
#include "tests/shell/support/menu_fixture.h"

namespace letters_test {
namespace {

namespace fs = std::filesystem;
using QEV_ZNDMMMF_1_0::ZMDMMMF_GameLogic;

TEST(CardMachinePlayTogether, APhoneJoinsGetsTheInitialsAndPicksOneAndTheCardFliesIn) {
  const std::string chromium = platform::testing::FindChromium();
  if (chromium.empty())
    GTEST_SKIP() << "chromium is not installed (Debian package chromium; scripts/setup installs it)";
  platform::testing::HeadlessEngine h;
  std::string error;
  auto window = platform::SdlWindow::Open({"letters", 1280, 720, true}, error);
  ASSERT_NE(window, nullptr) << error;
  shell_test::MenuFixture f(h);
  platform::Paths::SetPackagedFolder(platform::testing::SourceContent());  // the phone pages of content/www
  games::letters::RegisterLetterGameComponents();
  auto* server = f.Find("playmode")->GetComponent<QEVUtils_1_0::EmbeddedWebServer>();
  server->_port = 0;  // any free port: tests run side by side
  server->_bind_address = "127.0.0.1";
  RootScene::MenuManager::unitID = "M5";
  Navigator::Param = "M5";
  ASSERT_TRUE(InstallBuiltBundle("QEV2/v1.0.3/py05.ab"));
  ASSERT_TRUE(h.engine().LoadScene("PY05_ZNDMMMF"));
  ASSERT_TRUE(h.RunUntil([&] { return h.engine().ActiveScene().Name() == "PY05_ZNDMMMF"; }, 600));
  f.Settle();
  auto* logic = h.engine().FindObjectOfType<ZMDMMMF_GameLogic>();
  ASSERT_NE(logic, nullptr);
  auto* ok = f.Find("dialog/ok")->GetComponent<platform::Button>();
  ok->on_click.Invoke(*ok);  // the intro dialog's OK (a scene loaded without a jump shows no dialog)
  h.RunFrames(3);
  ASSERT_TRUE(logic->Started());
  f.Find("playmode/double")->GetComponent<platform::Button>()->Press();  // the child chooses play together
  h.RunFrames(2);
  ASSERT_TRUE(server->Listening());

  const std::optional<std::string> page = platform::testing::PageDomAfter(
      chromium, "http://127.0.0.1:" + std::to_string(server->Port()) + "/#autochoose=b", 4000, [&] { h.RunFrames(1); });
  ASSERT_TRUE(page) << "chromium did not finish within 30 s";
  const std::string& dom = *page;
  EXPECT_NE(dom.find("data-pushed=\"b\""), std::string::npos) << dom;

  EXPECT_EQ(logic->playType, QEV_ZNDMMMF_1_0::PlayType::Together);
  EXPECT_EQ(logic->letter_Press_S, "b") << "the phone's choice";
  ASSERT_EQ(logic->cloneBtnList.size(), 1u) << "the initial card's copy flies";
  ASSERT_TRUE(h.RunUntil(
      [&] {
        for (const auto& b : logic->btns_Y)
          if (b && b->Interactable()) return true;
        return false;
      },
      64 * 10))
      << "the finals open for the child";
  const fs::path shots = platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "tests/games/letters/screenshots";
  fs::create_directories(shots);
  platform::ScopedConnection render = platform::AttachRenderer(h.engine(), *window);
  h.RunFrames(1);
  ASSERT_TRUE(window->SaveScreenshot(shots / "card_machine_play_together.png", error)) << error;
  render.Disconnect();
  RootScene::MenuManager::unitID.clear();
  Navigator::Param.reset();
}

}  // namespace
}  // namespace letters_test
