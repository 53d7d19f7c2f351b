// The real menu canvas over the fixture parts, driven by scripted remote keys against the local backend: a unit's
// first part with its download under the loading bar, the intro dialog, OK, back to the part list, a part chosen
// there, back again, and quit to the stand-in selection scene. Frames of the dialog, the loading bar and the part
// list are drawn offscreen and kept in the build tree (tests/shell/screenshots/) to be looked at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/render/renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/testing/content.h"
#include "platform/ui/graphic.h"
#include "shell/menu_manager.h"
#include "tests/services/services_fixture.h"
#include "tests/shell/support/fixture_part.h"
#include "tests/shell/support/lesson_fixture.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyCode;
using RootScene::MenuManager;

class MenuEndToEnd : public services_test::ServicesTest {
 protected:
  static void SetUpTestSuite() {
    ServicesTest::SetUpTestSuite();
    shell_test::PackFixtureBundle(backend_->AssetFolder() / shell_test::kBundlePath);
  }
  void SetUp() override {
    ServicesTest::SetUp();
    std::string error;
    window_ = platform::SdlWindow::Open({"menu", 1280, 720, true}, error);
    ASSERT_NE(window_, nullptr) << error;
    f_ = std::make_unique<shell_test::MenuFixture>(Engine());
    PointAt(backend_->Port());  // the fixture points usage uploads nowhere; this test talks to the backend
    shots_ = platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "tests/shell/screenshots";
    fs::create_directories(shots_);
  }
  void TearDown() override {
    f_.reset();
    window_.reset();
    ServicesTest::TearDown();
  }

  // Draws one frame offscreen and keeps it as <name>.png.
  void Screenshot(const std::string& name) {
    platform::ScopedConnection render = platform::AttachRenderer(Engine().engine(), *window_);
    Engine().RunFrames(1);
    std::string error;
    ASSERT_TRUE(window_->SaveScreenshot(shots_ / (name + ".png"), error)) << error;
    EXPECT_GT(fs::file_size(shots_ / (name + ".png")), 10000u) << name << " looks empty";
  }
  void Press(KeyCode key) {
    f_->Tap(key, 3);
    Settle();
  }
  bool Settled() {
    return Pump([this] { return !Navigator::IsJumping(); }, 4000) && f_->Settle();
  }
  std::string Scene() { return Engine().engine().ActiveScene().Name(); }
  std::string Focused() { return f_->Focused() ? f_->Focused()->Name() : "nothing"; }

  std::unique_ptr<platform::SdlWindow> window_;
  std::unique_ptr<shell_test::MenuFixture> f_;
  fs::path shots_;
};

TEST_F(MenuEndToEnd, AUnitsPartsThroughTheDialogThePartListAndBackToTheSelection) {
  ASSERT_EQ(Scene(), "RootScene");
  MenuManager::unitName = "第三单元 · b p m f";  // what a unit card hands over
  MenuManager::unitID = "M3";
  Fault(R"({"path": "/files/*", "stall_ms": 1500, "stall_after": 600, "times": 1})");
  Navigator::JumpTo({shell_test::kBundleUnit, 0});
  // The bundle arrives slowly: the loading bar shows its first bytes.
  auto* bar = Navigator::Get<platform::Image>("loading_progress");
  for (int i = 0; i < 300 && bar->fill_amount <= 0.0f; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Engine().RunFrames(1);
  }
  ASSERT_TRUE(f_->Shown("loading"));
  EXPECT_GT(bar->fill_amount, 0.0f);
  EXPECT_LE(bar->fill_amount, 0.5f);
  Screenshot("menu_loading");

  ASSERT_TRUE(Settled());
  EXPECT_EQ(Scene(), "MenuFixture_Game1");
  EXPECT_FALSE(f_->Shown("loading"));
  ASSERT_TRUE(f_->Shown("dialog"));
  EXPECT_EQ(Focused(), "ok");
  Screenshot("menu_dialog");

  Press(KeyCode::Return);  // OK: the part starts
  EXPECT_FALSE(f_->Shown("dialog"));
  auto* part = Engine().engine().FindObjectOfType<shell_test::FixturePart>();
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(part->Started());
  EXPECT_EQ(Focused(), "Go");

  Press(KeyCode::Escape);  // back: the part list
  ASSERT_TRUE(f_->Shown("setting"));
  EXPECT_EQ(Focused(), "part1");
  EXPECT_EQ(Navigator::Get<platform::Text>("setting_title")->GetText(), "第三单元 · b p m f");
  Screenshot("menu_part_list");

  Press(KeyCode::RightArrow);
  EXPECT_EQ(Focused(), "part2");
  Press(KeyCode::Return);  // the second part
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Scene(), "MenuFixture_Game2");
  EXPECT_EQ(Navigator::Location, (std::vector<int>{shell_test::kBundleUnit, 1}));
  EXPECT_TRUE(f_->Shown("dialog"));
  EXPECT_EQ(Navigator::Get<platform::Text>("dialog_title")->GetText(), "unit 3 part 2");
  Press(KeyCode::Return);

  Press(KeyCode::Escape);  // back again
  ASSERT_TRUE(f_->Shown("setting"));
  EXPECT_EQ(Focused(), "part2");
  Press(KeyCode::DownArrow);
  EXPECT_EQ(Focused(), "Button");
  Press(KeyCode::Return);  // quit
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Scene(), "RootScene");
  EXPECT_EQ(Navigator::PrevLocation, (std::vector<int>{shell_test::kBundleUnit, 1}));
  EXPECT_TRUE(Navigator::Location.empty());
  EXPECT_FALSE(f_->Shown("setting"));
  Screenshot("menu_back_in_selection");

  EXPECT_EQ(RequestCount("/files/" + std::string(shell_test::kBundlePath)), 1u) << "downloaded once, on the first part";
  for (const char* absent : {"no back", "Location invalid", "refused"}) EXPECT_FALSE(LogSink().Contains(absent));
  EXPECT_TRUE(LogSink().Lines(platform::LogLevel::Error).empty()) << LogSink().Lines(platform::LogLevel::Error)[0];
}

}  // namespace
