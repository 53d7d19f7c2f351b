#include "platform/net/http_listener.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "platform/net/http_client.h"

namespace platform::net {
namespace {

using namespace std::chrono_literals;

class HttpListenerTest : public ::testing::Test {
 protected:
  void Start(HttpListenerConfig config = {}) {
    config.address = "127.0.0.1";
    listener_ = std::make_unique<HttpListener>(config);
    std::string error;
    ASSERT_EQ(listener_->Start(&error), ListenResult::Started) << error;
  }
  std::string Url(const std::string& target) const { return fmt::format("http://127.0.0.1:{}{}", listener_->Port(), target); }

  // Sends from another thread; the reply (or the failure's text) arrives in the future.
  std::future<HttpReply> SendInBackground(std::string target, std::string method = "GET",
                                          std::optional<std::string> body = std::nullopt) {
    return std::async(std::launch::async, [this, target, method, body] {
      HttpClient client({.ca_file = {}, .response_timeout_ms = 10000, .idle_timeout_ms = 10000});
      return client.Fetch({.url = Url(target), .method = method, .content_type = {}, .body = body, .range_from = {}});
    });
  }
  // The main loop's frames: polls until `count` requests wait (bounded), without ever blocking in Poll.
  void WaitForWaiting(size_t count) {
    for (int i = 0; i < 1000 && listener_->Waiting() < count; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_GE(listener_->Waiting(), count);
  }
  int Connect() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener_->Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }
  // Reads until the server closes the connection (bounded by 10 s); what it sent.
  static std::string ReadUntilClosed(int fd) {
    std::string got;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return got;
  }

  std::unique_ptr<HttpListener> listener_;
};

TEST_F(HttpListenerTest, MainLoopAnswersWithRawUrlPathAndDecodedQuery) {
  Start();
  EXPECT_EQ(listener_->Poll(), nullptr);
  auto reply = SendInBackground("/push?op=x&op=y%20z&op=a%252Bb&other=1+2");
  WaitForWaiting(1);
  auto pending = listener_->Poll();
  ASSERT_TRUE(pending);
  const auto& request = pending->Request();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.raw_url, "/push?op=x&op=y%20z&op=a%252Bb&other=1+2");
  EXPECT_EQ(request.path, "/push");
  EXPECT_EQ(request.QueryValues("op"), (std::vector<std::string>{"x", "y z", "a%2Bb"}));
  EXPECT_EQ(request.QueryValues("other"), (std::vector<std::string>{"1 2"}));
  EXPECT_TRUE(pending->Answer({.status = 200, .content_type = "", .body = "[\"a\"]"}));
  EXPECT_FALSE(pending->Answer({.status = 500, .content_type = "", .body = ""}));
  const auto got = reply.get();
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "[\"a\"]");
}

TEST_F(HttpListenerTest, SeveralWaitingRequestsAreAnsweredInOneFrame) {
  Start();
  std::vector<std::future<HttpReply>> replies;
  for (int i = 0; i < 3; ++i) replies.push_back(SendInBackground(fmt::format("/static/{}.js", i), "POST", "body"));
  WaitForWaiting(3);
  int answered = 0;
  while (auto pending = listener_->Poll()) {  // one frame
    EXPECT_EQ(pending->Request().body, "body");
    pending->Answer({.status = 201, .content_type = "text/plain", .body = pending->Request().path});
    ++answered;
  }
  EXPECT_EQ(answered, 3);
  for (auto& reply : replies) {
    const auto got = reply.get();
    EXPECT_EQ(got.status, 201);
    EXPECT_EQ(got.content_type, "text/plain");
    EXPECT_TRUE(got.body.starts_with("/static/"));
  }
}

TEST_F(HttpListenerTest, OversizedBodyIsRefusedWithoutReachingTheMainLoop) {
  Start({.port = 0, .address = {}, .max_body_bytes = 1024, .answer_timeout_ms = 5000, .read_timeout_ms = 5000});
  auto reply = SendInBackground("/push", "POST", std::string(4096, 'x'));
  EXPECT_EQ(reply.get().status, 413);
  EXPECT_EQ(listener_->Poll(), nullptr);
}

TEST_F(HttpListenerTest, UnansweredRequestGets503AfterTheAnswerTimeOut) {
  Start({.port = 0, .address = {}, .max_body_bytes = 1024, .answer_timeout_ms = 200, .read_timeout_ms = 5000});
  auto reply = SendInBackground("/pull");
  EXPECT_EQ(reply.get().status, 503);
  auto late = listener_->Poll();  // taken too late, or already withdrawn
  if (late) EXPECT_FALSE(late->Answer({.status = 200, .content_type = "", .body = ""}));
}

TEST_F(HttpListenerTest, DroppedPendingRequestIsAnswered500) {
  Start();
  auto reply = SendInBackground("/");
  WaitForWaiting(1);
  listener_->Poll().reset();
  EXPECT_EQ(reply.get().status, 500);
}

TEST_F(HttpListenerTest, StopReleasesWaitingConnections) {
  Start();
  auto reply = SendInBackground("/pull");
  WaitForWaiting(1);
  listener_->Stop();
  EXPECT_FALSE(listener_->Running());
  EXPECT_EQ(reply.get().status, 503);
}

TEST_F(HttpListenerTest, SlowSenderIsDroppedAndMalformedRequestRefused) {
  Start({.port = 0, .address = {}, .max_body_bytes = 1024, .answer_timeout_ms = 5000, .read_timeout_ms = 300});
  const int slow = Connect();
  ASSERT_GT(::write(slow, "GET /pu", 7), 0);  // and then nothing more
  const int garbage = Connect();
  ASSERT_GT(::write(garbage, "NONSENSE\r\n\r\n", 12), 0);
  const std::string malformed_reply = ReadUntilClosed(garbage);
  EXPECT_TRUE(malformed_reply.empty() || malformed_reply.starts_with("HTTP/1.1 400")) << malformed_reply;
  EXPECT_EQ(ReadUntilClosed(slow), "");
  EXPECT_EQ(listener_->Poll(), nullptr);
}

TEST_F(HttpListenerTest, PortInUseIsReported) {
  Start();
  HttpListener second({.port = listener_->Port(), .address = "127.0.0.1", .max_body_bytes = 1024,
                       .answer_timeout_ms = 100, .read_timeout_ms = 100});
  std::string error;
  EXPECT_EQ(second.Start(&error), ListenResult::PortInUse);
  EXPECT_NE(error.find("in use"), std::string::npos);
  EXPECT_FALSE(second.Running());
}

TEST_F(HttpListenerTest, AnswerWithoutContentTypeDeclaresNone) {
  Start();
  auto reply = std::async(std::launch::async, [this] {
    HttpClient client;
    auto response = client.Send({.url = Url("/"), .method = "GET", .content_type = {}, .body = {}, .range_from = {}});
    const auto type = response->Header("Content-Type");
    return std::make_pair(type.value_or(""), response->ContentLength());
  });
  WaitForWaiting(1);
  listener_->Poll()->Answer({.status = 200, .content_type = "", .body = "<html>"});
  EXPECT_EQ(reply.get(), (std::pair<std::string, int64_t>{"", 6}));
}

}  // namespace
}  // namespace platform::net
