/*
 * Drives the demo scene with scripted keys in a headless engine, then checks the log, the recorded
 * sounds, the last frame's texts and the quit request. One engine serves the whole test, so the
 * second group of keys starts from the focus the first one left.
 */
#include <gtest/gtest.h>

#include "app/demo_scene.h"
#include "platform/render/renderer.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"

namespace qev {
namespace {

TEST(DemoScene, ArrowKeysAndReturnClickTheButtonsThroughTheHub) {
  platform::testing::HeadlessEngine h;
  platform::Paths::SetResourcesFolder(platform::testing::SourceContent() / "resources");
  RegisterDemoScene(h.engine());
  h.engine().LoadScene(kDemoSceneName);
  platform::NullRenderer renderer;
  auto render = platform::AttachRenderer(h.engine(), renderer);
  h.keys()
      .Tap(5, platform::KeyCode::Return)
      .Tap(10, platform::KeyCode::RightArrow)
      .Tap(15, platform::KeyCode::Return, 4);
  h.RunFrames(25);
  EXPECT_EQ(h.log().Lines(platform::LogLevel::Info),
            (std::vector<std::string>{"AttachNavi(Add): Pointer (QEVUtils_1_0.RowMajorNavi)", "UpdateActiveNavi: 1",
                                      "qev demo: clicked Start", "qev demo: clicked Settings"}));
  EXPECT_EQ(h.audio().Lines(), (std::vector<std::string>{"play click on Start", "play click on Settings"}));
  const auto texts = renderer.LastFrame().Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "点击了：设置 shèzhì"), texts.end());
  EXPECT_FALSE(h.engine().QuitRequested());
  EXPECT_TRUE(h.log().Lines(platform::LogLevel::Error).empty()) << h.log().Lines(platform::LogLevel::Error).front();

  // Frame numbers count from the engine's start: 25 frames have run, so 30, 32 and 35 fall within
  // the next 15. The focus starts on Settings here, and the Return at 35 clicks Exit.
  h.keys().Tap(30, platform::KeyCode::LeftArrow).Tap(32, platform::KeyCode::LeftArrow);  // past Start: round to Exit
  h.keys().Tap(35, platform::KeyCode::Return);
  h.RunFrames(15);
  EXPECT_TRUE(h.engine().QuitRequested());
}

}  // namespace
}  // namespace qev
