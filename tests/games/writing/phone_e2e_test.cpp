// Phone mode end to end: the phone page write_pinyin.html in headless Chromium joins the game running on loopback,
// shows the unit's keys and sends a scripted "b"; its two strokes appear on the TV, the replay draws the model of
// "b", and a second drawing keeps the first as a snapshot. The frames are drawn offscreen and kept in the build
// tree (tests/games/writing/screenshots/) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/render/camera_capture.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_chromium.h"
#include "tests/games/writing/writing_fixture.h"

namespace writing_test {
namespace {

namespace fs = std::filesystem;

TEST(PhoneModeEndToEnd, APhoneWritesBAndTheTvShowsItAndItsModel) {
  const std::string chromium = platform::testing::FindChromium();
  if (chromium.empty())
    GTEST_SKIP() << "chromium is not installed (Debian package chromium; scripts/setup installs it)";
  platform::testing::HeadlessEngine h;
  std::string error;
  auto window = platform::SdlWindow::Open({"writing", 1280, 720, true}, error);
  ASSERT_NE(window, nullptr) << error;
  platform::ScopedCaptureBackend captures(window.get());
  WritingFixture f(h);
  ASSERT_TRUE(f.Loaded());
  const fs::path shots = platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "tests/games/writing/screenshots";
  fs::create_directories(shots);
  auto screenshot = [&](const std::string& name) {
    platform::ScopedConnection render = platform::AttachRenderer(h.engine(), *window);
    h.RunFrames(1);
    std::string failure;
    ASSERT_TRUE(window->SaveScreenshot(shots / (name + ".png"), failure)) << failure;
  };
  f.Start();
  ASSERT_TRUE(f.UntilPicking());
  screenshot("writing_picking");
  f.Double().Press();
  ASSERT_TRUE(f.C().WaitingForPhone());

  const auto page = platform::testing::PageDomAfter(
      chromium, "http://127.0.0.1:" + std::to_string(f.Server().Port()) + "/#autowrite=b", 2000,
      [&] { h.RunFrames(8); });
  ASSERT_TRUE(page) << "chromium did not finish within 30 s";
  const std::string& dom = *page;
  // The page's last request may be answered as Chromium ends: the game takes it in on a later frame.
  h.RunUntil([&] { return f.C().PhoneStrokes().size() == 2; }, 30);
  EXPECT_TRUE(f.C().PhoneJoined());
  for (const char* key : {"b", "m", "o", "v", "w", "zh", "ang", "yuan"})
    EXPECT_NE(dom.find(std::string(">") + key + "</button>"), std::string::npos) << key << " shown on the phone";
  EXPECT_NE(dom.find("class=\"chosen\">b</button>"), std::string::npos);
  EXPECT_NE(dom.find("data-sent=\"b:2\""), std::string::npos) << dom;
  EXPECT_EQ(f.C().letterPhone, "b");
  ASSERT_EQ(f.C().PhoneStrokes().size(), 2u) << "the two strokes of the b written on the phone";
  screenshot("writing_phone_drawing");

  f.C().Video_Btn2->Press();
  ASSERT_TRUE(h.RunUntil([&] { return f.Animator().AllDrawnBeyond(0.999f); }, 1000));
  EXPECT_EQ(f.Animator().letter, "b");
  EXPECT_EQ(f.Animator().Drawers().size(), 2u);
  screenshot("writing_phone_model");
  ASSERT_TRUE(h.RunUntil([&] { return f.C().Video_Btn2->Interactable() && !f.C().isPlaying; }, 1000));

  ASSERT_EQ(f.Http("/push", "POST", DrawingOf("m")).status, 200);
  ASSERT_EQ(f.C().texLis.size(), 1u) << "the b kept as a snapshot";
  EXPECT_EQ(f.C().texLis[0]->Width(), 960);
  h.RunFrames(1);
  screenshot("writing_phone_ring");
}

}  // namespace
}  // namespace writing_test
