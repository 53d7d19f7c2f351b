// The phone link end to end: the sample phone page in headless Chromium against the server on loopback.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/core/child_process.h"
#include "platform/testing/temp_folder.h"
#include "tests/navigation/server_fixture.h"

namespace nav_test {
namespace {

std::string FindChromium() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return {};
}

TEST(PhoneLinkEndToEnd, PageJoinsPullsTheQueueAndPushesAnOp) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium; scripts/setup installs it)";

  ServerFixture f;
  auto& heard = f.RecordSimple();
  f.server->pushEvent("你好");
  f.server->pushEvent("ba");
  platform::testing::TempFolder profile;
  std::vector<std::string> argv = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--user-data-dir=" + profile.Path().string(),
                                   "--virtual-time-budget=2000",
                                   "--dump-dom"};
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("http://127.0.0.1:" + std::to_string(f.Port()) + "/#autopush=hello%2Bphone");

  platform::ChildProcess browser({.arguments = argv, .errors = platform::ChildOutput::Discard});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!browser.TryWait() && std::chrono::steady_clock::now() < deadline) {
    f.h.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(browser.TryWait()) << "chromium did not finish within 30 s";
  const std::string dom = browser.Output();

  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), std::nullopt) << "the phone-joined notice comes first";
  EXPECT_NE(dom.find("<li>你好</li>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<li>ba</li>"), std::string::npos) << dom;
  EXPECT_NE(std::find(heard.begin(), heard.end(), std::optional<std::string>("hello+phone")), heard.end())
      << "the pushed op reaches the listener unchanged";
  EXPECT_NE(dom.find("data-pushed=\"hello+phone\""), std::string::npos) << "the page saw its push answered";
  EXPECT_TRUE(f.server->PushData().empty());
}

}  // namespace
}  // namespace nav_test
