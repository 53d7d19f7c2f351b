// The phone link end to end: the sample phone page in headless Chromium against the server on loopback.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/net/http_listener.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_chromium.h"
#include "platform/testing/temp_folder.h"
#include "tests/navigation/server_fixture.h"

namespace nav_test {
namespace {

using platform::testing::FindChromium;

// The DOM headless Chromium leaves of the page at `url` after two seconds of the page's time.
std::optional<std::string> PageAfterTwoSeconds(const std::string& chromium, const std::string& url,
                                               const std::function<void()>& serve) {
  // The serve callback is run while the browser works, since the page's requests are answered on
  // the test's own thread. An empty result means the browser did not finish in time.
  return platform::testing::PageDomAfter(chromium, url, 2000, serve);
}

// Covers both directions of the link. The two events are queued before the page exists, so its
// first pulls have to deliver them, and the queue is empty at the end. The op is written with %2B
// in the address, because a bare plus sign could be read as a space on the way; the listener must
// receive a plus.
TEST(PhoneLinkEndToEnd, PageJoinsPullsTheQueueAndPushesAnOp) {
  const std::string chromium = FindChromium();
  if (chromium.empty())
    GTEST_SKIP() << "chromium is not installed (Debian package chromium; scripts/setup installs it)";

  ServerFixture f;
  auto& heard = f.RecordSimple();
  f.server->pushEvent("你好");
  f.server->pushEvent("ba");
  const auto page = PageAfterTwoSeconds(
      chromium, "http://127.0.0.1:" + std::to_string(f.Port()) + "/#autopush=hello%2Bphone", [&] { f.h.RunFrames(1); });
  ASSERT_TRUE(page) << "chromium did not finish within 30 s";
  const std::string& dom = *page;

  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), std::nullopt) << "the phone-joined notice comes first";
  EXPECT_NE(dom.find("<li>你好</li>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<li>ba</li>"), std::string::npos) << dom;
  EXPECT_NE(std::find(heard.begin(), heard.end(), std::optional<std::string>("hello+phone")), heard.end())
      << "the pushed op reaches the listener unchanged";
  EXPECT_NE(dom.find("data-pushed=\"hello+phone\""), std::string::npos) << "the page saw its push answered";
  EXPECT_TRUE(f.server->PushData().empty());
}

// Reads the whole file in binary, so the bytes reach the page unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadContent(const std::string& relative) {
  std::ifstream in(platform::testing::SourceContent() / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each case lets the page load normally and spoils only the pull. The page must then show the
// matching status, and the op asked for in its address must not be sent.
TEST(PhoneLinkEndToEnd, APollThatGetsNoQueueIsShownAndPushesNothing) {
  const std::string chromium = FindChromium();
  if (chromium.empty())
    GTEST_SKIP() << "chromium is not installed (Debian package chromium; scripts/setup installs it)";
  struct Case {
    std::string name;
    int pull_status;  // 0: the server goes away once the page is loaded
    std::string pull_body, shown;
  };
  const Case cases[] = {
      {"the page served without the TV", 404, "", "no answer (404)"},
      {"a TV that fails", 500, "", "no answer (500)"},
      {"an answer that is no queue", 200, "<html>", "bad answer"},
      {"the TV gone after the page", 0, "", "offline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Port 0 lets the system pick a free port, so the real number is asked for only after Start.
    platform::net::HttpListener listener({.port = 0, .address = "127.0.0.1"});
    ASSERT_EQ(listener.Start(), platform::net::ListenResult::Started);
    std::vector<std::string> pushes;
    int scripts_served = 0;
    auto serve = [&] {
      while (auto pending = listener.Poll()) {
        const std::string& url = pending->Request().raw_url;
        // Stands apart from the chain below, so a push is recorded and still gets the plain 200
        // answer of the last branch.
        if (url.starts_with("/push")) pushes.push_back(url);
        // The browser keeps the part after # to itself, so the request for the page is just "/".
        if (url == "/") {
          pending->Answer({.status = 200, .content_type = "", .body = ReadContent("www/simple.html")});
        } else if (url.starts_with("/static/")) {
          pending->Answer({.status = 200, .content_type = "", .body = ReadContent("www" + url)});
          if (url.ends_with(".js")) ++scripts_served;
          // Both scripts have to be delivered first: stopping earlier would leave no running page
          // to report that the TV is gone.
          if (c.pull_status == 0 && scripts_served == 2) listener.Stop();  // link.js and phone.js
        } else if (url == "/pull") {
          pending->Answer({.status = c.pull_status, .content_type = "", .body = c.pull_body});
        } else {
          pending->Answer({.status = 200, .content_type = "", .body = ""});
        }
      }
    };
    const auto page = PageAfterTwoSeconds(
        chromium, "http://127.0.0.1:" + std::to_string(listener.Port()) + "/#autopush=hello", serve);
    ASSERT_TRUE(page) << "chromium did not finish within 30 s";
    EXPECT_NE(page->find("<p id=\"status\">" + c.shown + "</p>"), std::string::npos) << *page;
    // The message after << is built only when the check fails, and then there is a first push to
    // show.
    EXPECT_TRUE(pushes.empty()) << pushes.front();
    EXPECT_EQ(page->find("data-pushed"), std::string::npos);
  }
}

}  // namespace
}  // namespace nav_test
