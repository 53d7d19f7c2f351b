// The desktop host playing a lesson video for real: ffplay (without a display, on SDL's dummy audio driver) over the
// local backend's HTTPS, and the end of the video reaching the video part's object.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/core/child_process.h"
#include "platform/host/host_bridge.h"
#include "platform/host/host_notices.h"
#include "platform/scene/component_registry.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/temp_folder.h"
#include "tools/backend/launcher.h"

namespace platform::host {
namespace {

using namespace std::chrono_literals;

// Stands for the part of a lesson that waits for its video. The end is delivered by name through
// the method table, and a count instead of a flag lets a test see a second report.
class VideoPart : public Component {
 public:
  int completed = 0;
  void VideoComplete() { ++completed; }
  static MethodTable<VideoPart> Methods() {
    return {MakeMethod<VideoPart>("VideoComplete", &VideoPart::VideoComplete)};
  }
};

// Runs the program with -version. One that can't be started throws, which counts as not installed,
// just like a failing exit.
bool Installed(const std::string& program) {
  try {
    return ChildProcess({.arguments = {program, "-version"}}).Wait().Succeeded();
  } catch (const ChildProcessError&) {
    return false;
  }
}

class DesktopVideo : public ::testing::Test {
 protected:
  // Makes the video and starts the backend once for the whole suite. Without ffmpeg or ffplay it
  // returns early, backend_ stays null, and SetUp then skips each test.
  static void SetUpTestSuite() {
    if (!Installed("ffmpeg") || !Installed("ffplay")) return;
    assets_ = new platform::testing::TempFolder();
    std::filesystem::create_directories(*assets_ / "QEVVideo");
    // 3 s, small, with a tone: what the lesson videos of the sample content look like.
    ChildProcess make(
        {.arguments = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                       "testsrc=size=160x90:rate=10:duration=3", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                       "-c:v", "mpeg4", "-c:a", "aac", "-shortest", "-y", (*assets_ / "QEVVideo/M2.mp4").string()}});
    // FAIL returns from the function, so the backend isn't started when there is no video to
    // serve.
    if (!make.Wait().Succeeded()) FAIL() << "ffmpeg could not make the sample video: " << make.Output();
    backend_ = new backend::Launcher(
        {.asset_folder = assets_->Path(), .certificate = "server", .sms_code = "1", .extra_arguments = {}});
  }
  static void TearDownTestSuite() {
    // The backend goes before the folder whose files it serves. After an early return from the
    // set-up the pointers may be null, and delete then does nothing.
    delete backend_;
    delete assets_;
    backend_ = nullptr;
    assets_ = nullptr;
  }
  void SetUp() override {
    if (!backend_) GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg; scripts/setup installs it)";
    ComponentRegistry::Shared().Register<VideoPart>("hosttest.DesktopVideoPart");
    video_ = h_.engine().CreateObject("SingleVideo")->AddComponent<VideoPart>();
  }

  // The authority file is a parameter so that a test can pass one that didn't sign the server's
  // certificate. The bridge is given a pointer to notices_, so it must not outlive the fixture;
  // the tests hold it in a local variable.
  std::unique_ptr<DesktopHostBridge> Bridge(const std::filesystem::path& ca_file) {
    return std::make_unique<DesktopHostBridge>(DesktopHostOptions{.video = {.program = "ffplay",
                                                                            .ca_file = ca_file.string(),
                                                                            .extra_arguments = {"-nodisp"},
                                                                            .environment = {"SDL_AUDIODRIVER=dummy"}}},
                                               &notices_);
  }
  static std::string VideoUrl() { return backend_->BaseUrl() + "/files/QEVVideo/M2.mp4"; }

  // Runs frames in real time until done() holds or the time is up.
  bool RunFor(
      std::chrono::milliseconds limit, const std::function<bool()>& done = [] { return false; }) {
    // The limit is wall-clock time, because ffplay plays at its own pace in another process.
    // Notices reach the video part only while frames run, so each pass runs one frame and then
    // sleeps briefly.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      h_.RunFrames(1);
      std::this_thread::sleep_for(5ms);
    }
    // Asks once more, since the last frame may have delivered the notice just as the time ran out.
    return done();
  }

  static inline platform::testing::TempFolder* assets_ = nullptr;
  static inline backend::Launcher* backend_ = nullptr;
  // Must be declared before notices_, which takes its engine; members are built in this order and
  // destroyed in reverse.
  platform::testing::HeadlessEngine h_;
  HostNotices notices_{h_.engine()};
  VideoPart* video_ = nullptr;
};

TEST_F(DesktopVideo, AVideoPlayedToItsEndIsReportedOnce) {
  auto bridge = Bridge(backend::Launcher::CaFile());
  bridge->Call("PlayVideo", {VideoUrl()});
  EXPECT_TRUE(bridge->VideoPlaying());
  ASSERT_TRUE(RunFor(30s, [&] { return video_->completed > 0; })) << "the end of the video never came";
  // With no condition given this runs the full half second, which leaves time for a wrong second
  // report to show up.
  RunFor(500ms);
  EXPECT_EQ(video_->completed, 1);
  EXPECT_FALSE(bridge->VideoPlaying());
  // The text after << is evaluated only when the check fails, and then there is a first line for
  // front() to return.
  EXPECT_TRUE(h_.log().Lines(LogLevel::Error).empty()) << h_.log().Lines(LogLevel::Error).front();
  EXPECT_TRUE(h_.log().Contains("host call: PlayVideo(\"" + VideoUrl() + "\")"));
}

TEST_F(DesktopVideo, HideViewEndsTheVideoAndNothingIsDelivered) {
  auto bridge = Bridge(backend::Launcher::CaFile());
  bridge->Call("PlayVideo", {VideoUrl()});
  // Long enough for playback to begin, and far less than the video's 3 seconds, so HideView meets
  // a video that hasn't ended.
  RunFor(300ms);
  bridge->Call("HideView", {});
  EXPECT_FALSE(bridge->VideoPlaying());
  RunFor(4s);  // longer than the video
  EXPECT_EQ(video_->completed, 0);
  EXPECT_TRUE(h_.log().Lines(LogLevel::Error).empty());
}

TEST_F(DesktopVideo, AServerOfAnotherAuthorityIsRefusedAndTheFailedEndStillReported) {
  auto bridge = Bridge(backend::Launcher::OtherCaFile());
  bridge->Call("PlayVideo", {VideoUrl()});
  // A playback that fails still calls VideoComplete, so whatever waits for the end of the video
  // isn't left waiting. The reason goes to the log as a single error, with ffplay's exit code and
  // its own message.
  ASSERT_TRUE(RunFor(30s, [&] { return video_->completed > 0; }));
  const auto errors = h_.log().Lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("video: ffplay exit code ")) << errors[0];
  EXPECT_NE(errors[0].find("certificate failed verification"), std::string::npos) << errors[0];
}

TEST_F(DesktopVideo, ANewVideoReplacesThePlayingOneWhoseEndIsNotReported) {
  auto bridge = Bridge(backend::Launcher::CaFile());
  bridge->Call("PlayVideo", {VideoUrl()});
  RunFor(300ms);
  bridge->Call("PlayVideo", {VideoUrl()});
  ASSERT_TRUE(RunFor(30s, [&] { return video_->completed > 0; }));
  // Had the replaced video's end been reported too, the loop above could have stopped at that
  // first report. The extra second covers the roughly 300 ms between the two starts, so the second
  // report would be counted as well.
  RunFor(1s);
  EXPECT_EQ(video_->completed, 1);
}

}  // namespace
}  // namespace platform::host
