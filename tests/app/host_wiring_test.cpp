/*
 * Builds the wiring once for a headless run and once with a renderer standing in for the window,
 * and checks through Host::Bridge and CurrentCaptureBackend what each one installs. The wiring
 * lasts as long as its object, so each case has its own block.
 */
#include "app/host_wiring.h"

#include <gtest/gtest.h>

#include "platform/host/host_bridge.h"
#include "platform/render/renderer.h"
#include "platform/testing/headless_engine.h"

namespace qev {
namespace {

using platform::host::Host;

TEST(HostWiring, HeadlessRunsRecordAndLogTheHostWindowRunsPlayOnTheDesktop) {
  platform::testing::HeadlessEngine h;
  platform::NullRenderer window_stand_in;
  {
    const HostWiring wiring(h.engine(), true, nullptr);
    auto* recording = dynamic_cast<platform::host::RecordingHostBridge*>(&Host::Bridge());
    ASSERT_NE(recording, nullptr);
    Host::Bridge().Call("StartLevel", {std::string("class_01_01")});
    EXPECT_EQ(recording->Calls().size(), 1u);
    EXPECT_TRUE(h.log().Contains("host call: StartLevel(\"class_01_01\")"));
    EXPECT_EQ(platform::CurrentCaptureBackend(), nullptr) << "no window: pictures of the background";
  }
  {
    const HostWiring wiring(h.engine(), false, &window_stand_in);
    EXPECT_NE(dynamic_cast<platform::host::DesktopHostBridge*>(&Host::Bridge()), nullptr);
    EXPECT_EQ(platform::CurrentCaptureBackend(), &window_stand_in);
  }
  EXPECT_EQ(platform::CurrentCaptureBackend(), nullptr);
  EXPECT_EQ(dynamic_cast<platform::host::DesktopHostBridge*>(&Host::Bridge()), nullptr) << "the default is back";
}

}  // namespace
}  // namespace qev
