/*
 * Checks the traffic between the program and its host in both directions. Calls go out by method
 * name through a bridge: the desktop one logs them and plays videos, the recording one keeps them
 * for a test to read. Notices come back through HostNotices, which holds them until the main loop
 * runs and then calls the named method on the components of the named object. Addresses are
 * checked before a bridge acts on them. Host's bridge is shared by the whole process, so a test
 * that sets it must reset it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/core/log.h"
#include "platform/host/device_info.h"
#include "platform/host/host_bridge.h"
#include "platform/host/host_notices.h"
#include "platform/scene/component_registry.h"
#include "platform/testing/headless_engine.h"

namespace platform::host {
namespace {

using platform::testing::HeadlessEngine;

// The video part's stand-in: what a notice may reach, and what it must not.
class VideoPart : public Component {
 public:
  int completed = 0;
  std::vector<std::string> heard;
  int unlisted = 0;
  void VideoComplete() { ++completed; }
  void Hear(const std::string& message) { heard.push_back(message); }
  void Unlisted() { ++unlisted; }  // public, but in no table
  // This table is the whole list of what a notice can call by name. A method left out, such as
  // Unlisted, can't be reached even though it is public.
  static MethodTable<VideoPart> Methods() {
    return {MakeMethod<VideoPart>("VideoComplete", &VideoPart::VideoComplete),
            MakeMethod<VideoPart>("Hear", &VideoPart::Hear)};
  }
};

// More than one test calls this in the same process, so registering the same name again has to be
// accepted.
void RegisterVideoPart() { ComponentRegistry::Shared().Register<VideoPart>("hosttest.VideoPart"); }

TEST(HostBridge, DesktopBridgeLogsEachCallByMethodName) {
  auto sink = std::make_shared<CapturingLogSink>();
  ScopedLogSink scoped(sink);
  DesktopHostBridge bridge;
  bridge.Call("OnEventOneParameterAndJson", {std::string("class_out"), std::string(R"({"type":"1"})")});
  bridge.Call("StartLevel", {std::string("class_01_02"), int32_t{3}});
  bridge.Call("HideView", {});
  // Strings are put in quotes but not escaped, so the quotes inside the JSON stand as they are;
  // numbers come without quotes.
  EXPECT_EQ(sink->Lines(LogLevel::Info),
            (std::vector<std::string>{"host call: OnEventOneParameterAndJson(\"class_out\", \"{\"type\":\"1\"}\")",
                                      "host call: StartLevel(\"class_01_02\", 3)", "host call: HideView()"}));
}

TEST(HostBridge, RecordingBridgeKeepsCallsLogsWhenAskedAndCanActWithoutAHost) {
  auto sink = std::make_shared<CapturingLogSink>();
  ScopedLogSink scoped(sink);
  RecordingHostBridge bridge;
  bridge.Call("Login", {std::string("Weixin"), std::string("42")});
  bridge.FailWith("no host activity");
  EXPECT_THROW(bridge.Call("Logout", {}), HostError);
  bridge.Succeed();
  bridge.Call("FinishLevel", {std::string("class_01_01")});
  // Logout is in the list although its call threw: a failure set by FailWith comes after the call
  // is recorded, so a test can see that it was tried.
  EXPECT_EQ(bridge.Calls(), (std::vector<HostCall>{{"Login", {std::string("Weixin"), std::string("42")}},
                                                   {"Logout", {}},
                                                   {"FinishLevel", {std::string("class_01_01")}}}));
  EXPECT_TRUE(sink->Entries().empty());

  RecordingHostBridge logging(true);
  logging.Call("PlayVideo", {std::string("https://127.0.0.1:4430/files/QEVVideo/M3.mp4")});
  EXPECT_EQ(sink->Lines(LogLevel::Info),
            (std::vector<std::string>{"host call: PlayVideo(\"https://127.0.0.1:4430/files/QEVVideo/M3.mp4\")"}));
  EXPECT_EQ(logging.Calls().size(), 1u);
}

TEST(HostBridge, OnlyWebAddressesAreOpened) {
  RecordingHostBridge recording;
  DesktopHostBridge desktop;
  recording.OpenUrl("https://127.0.0.1/agreement.html");
  EXPECT_EQ(recording.OpenedUrls(), (std::vector<std::string>{"https://127.0.0.1/agreement.html"}));
  // Refused are other schemes, a scheme without a host, a space in the address, an option in place
  // of an address, and the empty text.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "http://a b", "--help", ""}) {
    EXPECT_FALSE(IsBrowsableUrl(bad)) << bad;
    EXPECT_THROW(recording.OpenUrl(bad), std::invalid_argument) << bad;
    EXPECT_THROW(desktop.OpenUrl(bad), std::invalid_argument) << bad;
  }
  // The scheme is matched without regard to case, and plain http is allowed here, unlike for
  // videos.
  EXPECT_TRUE(IsBrowsableUrl("HTTP://127.0.0.1/x?y=1"));
}

TEST(HostBridge, VideosOnlyFromHttpsAddressesAndRefusedBeforeTheHostGetsThem) {
  RecordingHostBridge recording;
  DesktopHostBridge desktop({.video = {.program = "qev-no-such-player"}});
  // PlayVideo takes exactly one string, an https address with a host and no white space. The last
  // three cases break the argument list itself: a number, nothing at all, and two addresses.
  const std::vector<std::vector<HostArgument>> refused = {
      {std::string("http://127.0.0.1:4430/files/QEVVideo/M1.mp4")},
      {std::string("file:///etc/passwd")},
      {std::string("-i /etc/passwd")},
      {std::string("https://")},
      {std::string("https://host/a b.mp4")},
      {std::string("https://host/a\nb.mp4")},
      {std::string("")},
      {int32_t{1}},
      {},
      {std::string("https://a/1.mp4"), std::string("https://a/2.mp4")},
  };
  for (const auto& arguments : refused) {
    EXPECT_THROW(recording.Call("PlayVideo", arguments), HostError) << FormatHostCall({"PlayVideo", arguments});
    EXPECT_THROW(desktop.Call("PlayVideo", arguments), HostError);
    EXPECT_FALSE(desktop.VideoPlaying());
  }
  // The address check comes before the recording, so a refused call leaves no trace, unlike one
  // that fails through FailWith.
  EXPECT_TRUE(recording.Calls().empty()) << "the host never saw them";
  EXPECT_TRUE(IsHttpsUrl("HTTPS://127.0.0.1:4430/files/QEVVideo/M1.mp4"));
}

TEST(HostBridge, HostFacadeUsesTheBridgeSetAndLogsWithoutOne) {
  auto recording = std::make_shared<RecordingHostBridge>();
  Host::SetBridge(recording);
  Host::Bridge().Call("FailLevel", {std::string("class_02_01")});
  // Null doesn't leave Host without a bridge: the next call to Bridge returns a recording one that
  // also logs. The earlier bridge gets nothing more and still holds its single call.
  Host::SetBridge(nullptr);
  EXPECT_EQ(recording->Calls().size(), 1u);

  auto sink = std::make_shared<CapturingLogSink>();
  ScopedLogSink scoped(sink);
  Host::Bridge().Call("PlayVideo", {std::string("https://127.0.0.1/v.mp4")});
  EXPECT_NE(dynamic_cast<RecordingHostBridge*>(&Host::Bridge()), nullptr) << "no real player without a host set";
  EXPECT_EQ(sink->Lines(LogLevel::Info),
            (std::vector<std::string>{"host call: PlayVideo(\"https://127.0.0.1/v.mp4\")"}));
}

TEST(HostNotices, ReachTheNamedObjectsTableMethodsOnTheMainLoop) {
  RegisterVideoPart();
  HeadlessEngine h;
  auto* video = h.engine().CreateObject("SingleVideo")->AddComponent<VideoPart>();
  auto* second = video->gameObject().AddComponent<VideoPart>();
  auto* other = h.engine().CreateObject("Other")->AddComponent<VideoPart>();
  HostNotices notices(h.engine());
  std::thread host([&] {
    notices.Deliver("SingleVideo", "VideoComplete");
    notices.Deliver("SingleVideo", "Hear", "message");
  });
  // The join comes before the first check, so both notices are already delivered to the queue, and
  // a count of 0 means that they wait there and not that the thread was late.
  host.join();
  EXPECT_EQ(video->completed, 0) << "not before the main loop runs";
  h.RunFrames(1);
  EXPECT_EQ(video->completed, 1);
  EXPECT_EQ(second->completed, 1) << "every component of the object with the method";
  EXPECT_EQ(video->heard, (std::vector<std::string>{"message"}));
  EXPECT_EQ(other->completed, 0);
  EXPECT_TRUE(h.log().Lines(LogLevel::Warning).empty());
}

TEST(HostNotices, NothingOutsideTheTablesOrTheActiveObjectsIsReached) {
  RegisterVideoPart();
  HeadlessEngine h;
  auto* video = h.engine().CreateObject("SingleVideo")->AddComponent<VideoPart>();
  auto* hidden = h.engine().CreateObject("Hidden")->AddComponent<VideoPart>();
  hidden->gameObject().SetActive(false);
  HostNotices notices(h.engine());
  CancellationSource taken_back;
  // Cancelled before the notice is even delivered. A notice taken back is dropped silently, while
  // one that finds no receiver leaves a warning; that is the difference the warned column holds.
  taken_back.Cancel();
  struct Case {
    std::string object, method;
    CancellationToken cancel;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"SingleVideo", "Unlisted", {}, true},                        // a member function in no table
      {"SingleVideo", "OnDestroy", {}, true},                       // a hook
      {"Hidden", "VideoComplete", {}, true},                        // an inactive object
      {"Nobody", "VideoComplete", {}, true},                        // no such object
      {"SingleVideo", "VideoComplete", taken_back.Token(), false},  // taken back before the main loop ran
  };
  for (const Case& c : cases) {
    // Clears the log so that each case is compared with its own warnings alone.
    h.log().Clear();
    notices.Deliver(c.object, c.method, {}, c.cancel);
    h.RunFrames(1);
    EXPECT_EQ(h.log().Lines(LogLevel::Warning),
              c.warned ? std::vector<std::string>{"host notice without receiver: " + c.object + "." + c.method}
                       : std::vector<std::string>{})
        << c.object << "." << c.method;
  }
  // The sum is 0 only if none of the five notices reached a method, the unlisted one and the
  // hidden object's included.
  EXPECT_EQ(video->completed + video->unlisted + hidden->completed, 0);
  // DeliverNow doesn't wait for a frame and returns how many components it reached. The 1 shows
  // that this object and method do work together, so the zeros above come from the rules and not
  // from a wrong name.
  EXPECT_EQ(HostNotices::DeliverNow(h.engine(), "SingleVideo", "VideoComplete"), 1);
  EXPECT_EQ(video->completed, 1);
}

TEST(VideoPlayer, RunsFfplayOnHttpsAloneWithTheCertificateChecked) {
  // The result is a list of arguments, not a shell line, so & and $(id) in the address stay plain
  // text. The whitelist names https and the two protocols beneath it, so ffplay refuses others,
  // such as file or plain http, even if the video's own data asks for them. Extra arguments go
  // before the address, which stays last.
  const auto line = VideoPlayer::CommandLine(
      {.program = "ffplay", .ca_file = "/certs/ca.pem", .extra_arguments = {"-nodisp"}, .environment = {}},
      "https://127.0.0.1:4430/files/QEVVideo/M2.mp4?a=1&b=$(id)");
  EXPECT_EQ(line, (std::vector<std::string>{"ffplay", "-hide_banner", "-nostats", "-loglevel", "error", "-autoexit",
                                            "-protocol_whitelist", "https,tls,tcp", "-tls_verify", "1", "-ca_file",
                                            "/certs/ca.pem", "-nodisp",
                                            "https://127.0.0.1:4430/files/QEVVideo/M2.mp4?a=1&b=$(id)"}));
  // Without a ca_file its flag is left out entirely, but the certificate check stays on.
  const auto without_ca = VideoPlayer::CommandLine({}, "https://example.org/v.mp4");
  EXPECT_EQ(std::count(without_ca.begin(), without_ca.end(), "-ca_file"), 0) << "the system's authorities alone";
  EXPECT_EQ(std::count(without_ca.begin(), without_ca.end(), "-tls_verify"), 1);
}

TEST(VideoPlayer, NoPlayerIsAHostError) {
  // The address used below is a valid one, so the error can only come from the missing player. It
  // has to arrive as a HostError that names the program, not as the ChildProcessError of the layer
  // beneath.
  DesktopHostBridge bridge({.video = {.program = "qev-no-such-ffplay"}});
  try {
    bridge.Call("PlayVideo", {std::string("https://127.0.0.1:4430/files/QEVVideo/M1.mp4")});
    FAIL() << "played without a player";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find("qev-no-such-ffplay"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(bridge.VideoPlaying());
}

TEST(DeviceInfo, DescribesThisMachineWithAStableHashedIdentifier) {
  const DeviceInfo info = ReadDeviceInfo();
  EXPECT_EQ(info.unique_id.size(), 32u);
  // npos means that no character outside the set was found, so the identifier is lower-case
  // hexadecimal throughout.
  EXPECT_EQ(info.unique_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(ReadDeviceInfo().unique_id, info.unique_id);
  EXPECT_FALSE(info.model.empty());
  EXPECT_GT(info.memory_mb, 0);
  EXPECT_TRUE(info.operating_system.starts_with("Linux"));
}

TEST(DeviceInfo, TheNameCanBeGivenForDevicesSharingOneMachine) {
  // Read before the variable is set, so that it holds the machine's own name. The test needs
  // QEV_DEVICE_NAME to be unset when it starts.
  const std::string host_name = ReadDeviceInfo().name;
  setenv("QEV_DEVICE_NAME", "board-2", 1);
  EXPECT_EQ(ReadDeviceInfo().name, "board-2");
  // An empty value counts as no value, so the name falls back to the machine's own.
  setenv("QEV_DEVICE_NAME", "", 1);
  EXPECT_EQ(ReadDeviceInfo().name, host_name);
  // The environment belongs to the whole process, so a value left here would reach the tests that
  // run later.
  unsetenv("QEV_DEVICE_NAME");
}

}  // namespace
}  // namespace platform::host
