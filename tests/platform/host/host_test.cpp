#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/core/dispatcher.h"
#include "platform/core/log.h"
#include "platform/host/device_info.h"
#include "platform/host/host_bridge.h"
#include "platform/host/host_notices.h"

namespace platform::host {
namespace {

TEST(HostBridge, DesktopBridgeLogsEachCallByMethodName) {
  auto sink = std::make_shared<CapturingLogSink>();
  ScopedLogSink scoped(sink);
  DesktopHostBridge bridge;
  bridge.Call("PlayVideo", {std::string("https://127.0.0.1:4430/files/QEVVideo/M3.mp4")});
  bridge.Call("OnEventOneParameterAndJson", {std::string("class_out"), std::string(R"({"type":"1"})")});
  bridge.Call("StartLevel", {std::string("class_01_02"), int32_t{3}});
  bridge.Call("HideView", {});
  EXPECT_EQ(sink->Lines(LogLevel::Info),
            (std::vector<std::string>{"host call: PlayVideo(\"https://127.0.0.1:4430/files/QEVVideo/M3.mp4\")",
                                      "host call: OnEventOneParameterAndJson(\"class_out\", \"{\"type\":\"1\"}\")",
                                      "host call: StartLevel(\"class_01_02\", 3)", "host call: HideView()"}));
}

TEST(HostBridge, RecordingBridgeKeepsCallsAndCanActWithoutAHost) {
  RecordingHostBridge bridge;
  bridge.Call("Login", {std::string("Weixin"), std::string("42")});
  bridge.FailWith("no host activity");
  EXPECT_THROW(bridge.Call("Logout", {}), HostError);
  bridge.Succeed();
  bridge.Call("FinishLevel", {std::string("class_01_01")});
  EXPECT_EQ(bridge.Calls(), (std::vector<HostCall>{{"Login", {std::string("Weixin"), std::string("42")}},
                                                   {"Logout", {}},
                                                   {"FinishLevel", {std::string("class_01_01")}}}));
}

TEST(HostBridge, OnlyWebAddressesAreOpened) {
  RecordingHostBridge recording;
  DesktopHostBridge desktop;
  recording.OpenUrl("https://127.0.0.1/agreement.html");
  EXPECT_EQ(recording.OpenedUrls(), (std::vector<std::string>{"https://127.0.0.1/agreement.html"}));
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "http://a b", "--help", ""}) {
    EXPECT_FALSE(IsBrowsableUrl(bad)) << bad;
    EXPECT_THROW(recording.OpenUrl(bad), std::invalid_argument) << bad;
    EXPECT_THROW(desktop.OpenUrl(bad), std::invalid_argument) << bad;
  }
  EXPECT_TRUE(IsBrowsableUrl("HTTP://127.0.0.1/x?y=1"));
}

TEST(HostBridge, HostFacadeUsesTheBridgeSet) {
  auto recording = std::make_shared<RecordingHostBridge>();
  Host::SetBridge(recording);
  Host::Bridge().Call("FailLevel", {std::string("class_02_01")});
  Host::SetBridge(nullptr);
  EXPECT_NE(dynamic_cast<DesktopHostBridge*>(&Host::Bridge()), nullptr);
  EXPECT_EQ(recording->Calls().size(), 1u);
}

TEST(HostNotices, DeliveredOnTheMainLoopByObjectAndMethod) {
  MainThreadDispatcher main;
  HostNotices notices(main);
  std::vector<std::string> got;
  auto video = notices.Register("SingleVideo", "VideoComplete", [&](const std::string& m) {
    EXPECT_TRUE(main.IsMainThread());
    got.push_back("video:" + m);
  });
  notices.Register("Other", "VideoComplete", [&](const std::string&) { got.push_back("other"); });
  std::thread host([&] { notices.Deliver("SingleVideo", "VideoComplete"); });
  host.join();
  EXPECT_TRUE(got.empty());  // not before the main loop runs
  main.Drain();
  EXPECT_EQ(got, (std::vector<std::string>{"video:"}));
  notices.Deliver("SingleVideo", "VideoComplete", "again");
  main.Drain();
  EXPECT_EQ(got, (std::vector<std::string>{"video:", "video:again"}));
}

TEST(HostNotices, NoticeWithoutReceiverIsLoggedAndDisconnectedReceiversAreSkipped) {
  auto sink = std::make_shared<CapturingLogSink>();
  ScopedLogSink scoped(sink);
  MainThreadDispatcher main;
  int calls = 0;
  {
    HostNotices notices(main);
    auto connection = notices.Register("SingleVideo", "VideoComplete", [&](const std::string&) { ++calls; });
    connection.Disconnect();
    notices.Deliver("SingleVideo", "VideoComplete");
    main.Drain();
    notices.Deliver("SingleVideo", "VideoComplete");
  }
  main.Drain();  // the notices object is gone: nothing runs
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sink->Lines(LogLevel::Warning),
            (std::vector<std::string>{"host notice without receiver: SingleVideo.VideoComplete"}));
}

TEST(DeviceInfo, DescribesThisMachineWithAStableHashedIdentifier) {
  const DeviceInfo info = ReadDeviceInfo();
  EXPECT_EQ(info.unique_id.size(), 32u);
  EXPECT_EQ(info.unique_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(ReadDeviceInfo().unique_id, info.unique_id);
  EXPECT_FALSE(info.model.empty());
  EXPECT_GT(info.memory_mb, 0);
  EXPECT_TRUE(info.operating_system.starts_with("Linux"));
}

TEST(DeviceInfo, TheNameCanBeGivenForDevicesSharingOneMachine) {
  const std::string host_name = ReadDeviceInfo().name;
  setenv("QEV_DEVICE_NAME", "board-2", 1);
  EXPECT_EQ(ReadDeviceInfo().name, "board-2");
  setenv("QEV_DEVICE_NAME", "", 1);
  EXPECT_EQ(ReadDeviceInfo().name, host_name);
  unsetenv("QEV_DEVICE_NAME");
}

}  // namespace
}  // namespace platform::host
