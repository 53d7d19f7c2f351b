// The video lesson part over the real menu canvas against the local backend: the asset request, the host's
// PlayVideo, bad replies, a part left before the reply, the end notices, and the desktop host playing the sample
// video to its end with ffplay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/child_process.h"
#include "platform/host/host_bridge.h"
#include "platform/host/host_notices.h"
#include "platform/testing/content.h"
#include "shell/menu_manager.h"
#include "shell/single_video.h"
#include "tests/services/services_fixture.h"
#include "tests/shell/support/lesson_fixture.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::GameObject;
using platform::host::HostCall;

// Runs the part against the shared backend, with host_ recording the calls made to the host. Each
// test gets a fresh menu, and the helpers read the recorded calls and the engine's log, which is
// how the tests see what the part did.
class VideoPartTest : public services_test::ServicesTest {
 protected:
  // The base class goes first because it provides backend_. M1 and M3 hold plain text, as their
  // tests check only the address handed over; M2 is the real sample, since ffplay has to decode
  // it.
  static void SetUpTestSuite() {
    ServicesTest::SetUpTestSuite();
    fs::create_directories(backend_->AssetFolder() / "QEVVideo");
    std::ofstream(backend_->AssetFolder() / "QEVVideo/M3.mp4", std::ios::binary) << "not really a video";
    std::ofstream(backend_->AssetFolder() / "QEVVideo/M1.mp4", std::ios::binary) << "nor this one";
    fs::copy_file(platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "bundles/QEVVideo/M2.mp4",
                  backend_->AssetFolder() / "QEVVideo/M2.mp4", fs::copy_options::overwrite_existing);
  }
  void SetUp() override {
    ServicesTest::SetUp();
    f_ = std::make_unique<shell_test::MenuFixture>(Engine());
    PointAt(backend_->Port());  // the fixture points the backend nowhere; this test talks to it
    MarkRequests();
  }
  // The menu was built on the engine, so it is released before the base class takes its own state
  // down.
  void TearDown() override {
    f_.reset();
    ServicesTest::TearDown();
  }

  // The video part as its scene holds it: the object "SingleVideo" with its loading view.
  Navigation::SingleVideo* MakePart() {
    // Both objects are made inactive. The part's object is switched on only after its loading
    // handle is set, so the part does not become active with an empty handle.
    GameObject* loading = Engine().engine().CreateObject("Loading");
    loading->SetActive(false);
    GameObject* o = Engine().engine().CreateObject("SingleVideo");
    o->SetActive(false);
    auto* part = o->AddComponent<Navigation::SingleVideo>();
    part->loading = loading->SelfHandle();
    o->SetActive(true);
    return part;
  }
  // Returns copies in call order, so a result stays as it was when later calls are recorded.
  std::vector<HostCall> Calls(const std::string& method) const {
    std::vector<HostCall> out;
    for (const HostCall& call : host_->Calls())
      if (call.method == method) out.push_back(call);
    return out;
  }
  std::string AllLog() const {
    std::string all;
    for (const auto& e : engine_->log().Entries()) all += e.text + "\n";
    return all;
  }
  // Counts log entries, not occurrences: an entry holding the fragment twice adds one.
  size_t Logged(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& e : engine_->log().Entries()) n += e.text.find(fragment) != std::string::npos;
    return n;
  }

  std::unique_ptr<shell_test::MenuFixture> f_;
};

TEST_F(VideoPartTest, AsksForTheVideoOfItsUnitAndHandsTheAddressToTheHost) {
  struct Row {
    const char* name;
    std::optional<std::string> unit;
    const char* path;
  };
  // Without a unit in Navigator::Param the part falls back to the video of M1.
  const Row rows[] = {{"a part of unit 3", "M3", "QEVVideo/M3.mp4"},
                      {"no lesson location", std::nullopt, "QEVVideo/M1.mp4"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both records are cut off here, so that the second row cannot be satisfied by the first row's
    // call or request.
    host_->Clear();
    MarkRequests();
    Navigator::Param = row.unit;
    Navigation::SingleVideo* part = MakePart();
    Engine().RunFrames(1);
    EXPECT_TRUE(part->loading->ActiveSelf()) << "loading while the address comes";
    // The reply arrives over a real connection, so frames are pumped until the host has been
    // called. ASSERT is needed because Calls("PlayVideo")[0] is read below.
    ASSERT_TRUE(Pump([&] { return !Calls("PlayVideo").empty(); }, 400));
    const auto requests = Requests();
    const auto& asked = requests.back();
    EXPECT_EQ(asked["path"], "/qev/v1/get_asset_info");
    EXPECT_TRUE(asked["content_type"].is_null() || asked["content_type"] == "");
    EXPECT_EQ(asked["body"]["asset_path"], row.path);
    EXPECT_EQ(asked["body"]["app_version"], "QEV1-1.0.0");
    // Four fields in all, the two checked above among them, so an added or lost field fails here.
    EXPECT_EQ(asked["body"].size(), 4u);
    // The whole argument list is compared: one address and nothing after it, such as the base
    // address followed by /files/QEVVideo/M3.mp4.
    EXPECT_EQ(Calls("PlayVideo")[0].arguments,
              std::vector<platform::host::HostArgument>{backend_->BaseUrl() + "/files/" + row.path});
    EXPECT_FALSE(part->loading->ActiveSelf());
    // Removed at once, so that the next row's object of the same name is the only one.
    Engine().engine().DestroyImmediate(&part->gameObject());
  }
}

TEST_F(VideoPartTest, BadRepliesEndThePlaybackWithTheLoadingViewShownAndNoVideo) {
  struct Row {
    const char* name;
    const char* unit;
    const char* fault;   // nullptr: none
    const char* logged;  // what the log says of the failure
  };
  // Each row fails at a different stage: an unknown asset, a refused request, a reply that arrives
  // but cannot be parsed, and no connection at all. The last fragment is the address itself, which
  // the log names when nothing answers.
  const Row rows[] = {
      {"a unit without a video", "M9", nullptr, "get_asset_info answered 404"},
      {"an error status", "M3", R"({"path": "/qev/v1/get_asset_info", "status": 500})", "get_asset_info answered 500"},
      {"a reply that is no JSON", "M3", R"({"path": "/qev/v1/get_asset_info", "status": 200})", "invalid JSON"},
      {"no backend", "M3", nullptr, "127.0.0.1:1/qev/v1/get_asset_info"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host_->Clear();
    if (row.fault) Fault(row.fault);
    // Chosen by the row's name, so that name and this text have to change together.
    if (std::string(row.name) == "no backend") PointAt(1);  // nothing listens there
    Navigator::Param = row.unit;
    // The log is kept across rows, so the wait below looks for a count above this one and not
    // merely for the text.
    const size_t before = Logged(row.logged);
    Navigation::SingleVideo* part = MakePart();
    ASSERT_TRUE(Pump([&] { return Logged(row.logged) > before; }, 600)) << AllLog();
    // The failure is logged by now; two more frames give a wrongly continued playback the chance
    // to call the host.
    Engine().RunFrames(2);
    EXPECT_TRUE(Calls("PlayVideo").empty());
    EXPECT_TRUE(part->loading->ActiveSelf());
    Engine().engine().DestroyImmediate(&part->gameObject());
    // These faults have no "times" and would answer the next row too; the address is put back for
    // the same reason.
    backend_->ClearFaults();
    PointAt(backend_->Port());
  }
}

TEST_F(VideoPartTest, APartLeftBeforeTheReplyHidesTheHostsViewAndPlaysNothing) {
  // The delay keeps the reply outstanding while the part is destroyed two frames later.
  Fault(R"({"path": "/qev/v1/get_asset_info", "delay_ms": 800, "times": 1})");
  Navigator::Param = "M3";
  Navigation::SingleVideo* part = MakePart();
  Engine().RunFrames(2);
  Engine().engine().DestroyImmediate(&part->gameObject());
  EXPECT_EQ(Calls("HideView").size(), 1u);
  // Shows that the request did reach the backend. Without it, the missing PlayVideo could simply
  // mean that nothing had been asked.
  ASSERT_TRUE(Pump([&] { return RequestCount("/qev/v1/get_asset_info") == 1; }, 400));
  Engine().RunFrames(5);
  EXPECT_TRUE(Calls("PlayVideo").empty());
}

// Leaving the part calls the host while the host is set to fail. The error must end as one log
// entry carrying the host's message, and must not surface as an unhandled one.
TEST_F(VideoPartTest, AFailingHideViewOnLeavingIsLoggedAndGoesNoFurther) {
  Fault(R"({"path": "/qev/v1/get_asset_info", "delay_ms": 500, "times": 1})");
  Navigation::SingleVideo* part = MakePart();
  // Set after the part is made, so that the failure meets the call made on leaving.
  host_->FailWith("no host activity");
  Engine().engine().DestroyImmediate(&part->gameObject());
  EXPECT_EQ(Logged("SingleVideo: the host's view did not hide: no host activity"), 1u);
  EXPECT_EQ(Logged("unhandled"), 0u);
  host_->Succeed();
}

TEST_F(VideoPartTest, EachEndNoticeGoesOnToTheNextPartOnce) {
  // Starts at the first part of a three-part unit, so there is a next part to go to, and a second
  // step would show as index 2.
  Navigator::Location = {shell_test::kThreePartUnit, 0};
  Navigator::Param = "M2";
  Navigation::SingleVideo* part = MakePart();
  ASSERT_TRUE(Pump([&] { return !Calls("PlayVideo").empty(); }, 400));
  // The notice is addressed by object name and method name, as the host sends it; the result 1
  // shows that it was taken.
  EXPECT_EQ(platform::host::HostNotices::DeliverNow(Engine().engine(), "SingleVideo", "VideoComplete"), 1);
  EXPECT_EQ(Logged("收到信息了---------------"), 1u);
  EXPECT_TRUE(Navigator::IsJumping());
  EXPECT_EQ(Navigator::Location, (std::vector<int>{shell_test::kThreePartUnit, 1}));
  // The jump is still under way and the part still exists, so this notice is delivered and logged
  // as well.
  EXPECT_EQ(platform::host::HostNotices::DeliverNow(Engine().engine(), "SingleVideo", "VideoComplete"), 1);
  EXPECT_EQ(Logged("收到信息了---------------"), 2u) << "the second notice calls Next too, which refuses to jump twice";
  // Checked again once the jump has finished, because a second jump might only take effect then.
  ASSERT_TRUE(f_->Settle());
  EXPECT_EQ(Navigator::Location, (std::vector<int>{shell_test::kThreePartUnit, 1}));
  (void)part;
}

// A program that cannot be started throws, and one that starts but fails gives an unsuccessful
// result; both count as not installed.
bool Installed(const std::string& program) {
  try {
    return platform::ChildProcess({.arguments = {program, "-version"}}).Wait().Succeeded();
  } catch (const platform::ChildProcessError&) {
    return false;
  }
}

TEST_F(VideoPartTest, TheDesktopHostPlaysTheSampleVideoToItsEndAndThePartHearsOfItOnce) {
  if (!Installed("ffplay")) GTEST_SKIP() << "ffplay is not installed (Debian package ffmpeg)";
  // Declared before the bridge, which keeps a pointer to it and reports the video's end through
  // it.
  platform::host::HostNotices notices(Engine().engine());
  platform::host::DesktopHostOptions options;
  // ffplay fetches the video from the local backend over HTTPS and needs this certificate file to
  // accept it. The other two options let it run without a window or a sound device.
  options.video.ca_file = backend::Launcher::CaFile().string();
  options.video.extra_arguments = {"-nodisp"};
  options.video.environment = {"SDL_AUDIODRIVER=dummy"};
  auto desktop = std::make_shared<platform::host::DesktopHostBridge>(options, &notices);
  // From here the part's calls go to the desktop host and no longer to host_, which is put back at
  // the end for the code that follows.
  platform::host::Host::SetBridge(desktop);
  Navigator::Location = {shell_test::kThreePartUnit, 0};
  Navigator::Param = "M2";
  MakePart();
  // Waiting for the start first separates a player that never ran from one whose end was not
  // reported.
  ASSERT_TRUE(Engine().RunUntilWithin([&] { return desktop->VideoPlaying(); }, 10s));
  ASSERT_TRUE(Engine().RunUntilWithin([&] { return Logged("收到信息了") > 0; }, 30s)) << "the video's end never came";
  // The condition is never true, so this runs the engine for the full 500 ms; its result means
  // nothing.
  Engine().RunUntilWithin([] { return false; }, 500ms);  // a second notice would come in this time
  EXPECT_EQ(Logged("收到信息了"), 1u) << "once";
  EXPECT_EQ(Navigator::Location, (std::vector<int>{shell_test::kThreePartUnit, 1}));
  ASSERT_TRUE(f_->Settle());
  platform::host::Host::SetBridge(host_);
}

}  // namespace
