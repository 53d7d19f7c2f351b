/*
 * Tests HttpListener, which takes in connections in the background and hands complete requests to
 * a main loop through Poll(). The test thread plays that main loop: it waits for requests, polls
 * them and answers, while the clients run on other threads, because a client blocks until its
 * answer comes. SendInBackground uses HttpClient for ordinary exchanges; RawInBackground writes
 * exact bytes for framing, malformed input and byte-for-byte replies. Requests the listener
 * refuses itself must get their status without appearing in Poll(), so those tests check both the
 * client's side and the main loop's.
 */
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
  // The address is forced to loopback, so the configurations below can leave it empty. With port 0
  // the system chooses, and Port() gives the port to connect to.
  void Start(HttpListenerConfig config = {}) {
    config.address = "127.0.0.1";
    listener_ = std::make_unique<HttpListener>(config);
    std::string error;
    ASSERT_EQ(listener_->Start(&error), ListenResult::Started) << error;
  }
  std::string Url(const std::string& target) const {
    return fmt::format("http://127.0.0.1:{}{}", listener_->Port(), target);
  }

  // Sends from another thread; the reply (or the failure's text) arrives in the future.
  std::future<HttpReply> SendInBackground(std::string target, std::string method = "GET",
                                          std::optional<std::string> body = std::nullopt) {
    // The future of std::async waits for its thread when destroyed. Tests keep it as a local, so
    // the fixture behind `this` outlives the request.
    return std::async(std::launch::async, [this, target, method, body] {
      // Longer than the answer and read time-outs of 5 s and less that most tests set, so the
      // listener's own time-out is what the client sees.
      HttpClient client({.ca_file = {}, .response_timeout_ms = 10000, .idle_timeout_ms = 10000});
      return client.Fetch({.url = Url(target), .method = method, .content_type = {}, .body = body, .range_from = {}});
    });
  }
  // The main loop's frames: polls until `count` requests wait (bounded), without ever blocking in Poll.
  void WaitForWaiting(size_t count) {
    // Gives up after 1000 waits of 5 ms, about five seconds; the check below then reports it.
    for (int i = 0; i < 1000 && listener_->Waiting() < count; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_GE(listener_->Waiting(), count);
  }
  // Opens a blocking connection and sends nothing. The caller owns the descriptor; ReadUntilClosed
  // and RawInBackground close it for their callers.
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
    // The ten seconds apply to each wait for more data and start again after every read.
    while (::poll(&p, 1, 10000) > 0) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // Zero is an orderly close and a negative value a reset; either way, what arrived before it
      // is returned.
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return got;
  }

  // Sends `bytes` on a new connection while reading what comes back (so a server that answers before the whole
  // request is sent is heard), until the server closes the connection or 10 s pass; what the server sent.
  std::future<std::string> RawInBackground(std::string bytes) {
    // Connects on the calling thread, so the connection exists before this returns; only the
    // exchange runs in the background.
    const int fd = Connect();
    return std::async(std::launch::async, [fd, bytes = std::move(bytes)] {
      std::string got;
      size_t sent = 0;
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < deadline) {
        // Asks for writability only while bytes remain. A connected socket is nearly always
        // writable, so asking for it afterwards would make poll return at once and the loop spin.
        pollfd p{fd, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
        // The short wait lets the loop look at the deadline about ten times a second, even when
        // the server stays silent.
        if (::poll(&p, 1, 100) <= 0) continue;
        // Reading goes first: a refusal that arrives in the middle of an upload is picked up
        // before more is sent.
        if (p.revents & POLLIN) {
          char buffer[4096];
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          got.append(buffer, static_cast<size_t>(n));
        } else if (p.revents & POLLOUT) {
          // Sends at most 16384 bytes before looking for a reply again. MSG_NOSIGNAL makes a write
          // to a closed connection return an error instead of raising SIGPIPE, which would end the
          // test process.
          const ssize_t n = ::send(fd, bytes.data() + sent, std::min<size_t>(bytes.size() - sent, 16384), MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<size_t>(n);
        } else {
          // Neither readable nor writable, so poll reported only an error or a hang-up.
          break;
        }
      }
      ::close(fd);
      return got;
    });
  }
  // The main loop: answers every request with answer(request) until `done` is ready (bounded by 15 s); the
  // requests it saw.
  template <typename T>
  std::vector<ListenerRequest> AnswerUntil(std::future<T>& done,
                                           const std::function<ListenerAnswer(const ListenerRequest&)>& answer) {
    std::vector<ListenerRequest> seen;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    // The wait of 1 ms also sets the pace of the loop, so it does not spin while no request is
    // there.
    while (done.wait_for(1ms) != std::future_status::ready && std::chrono::steady_clock::now() < deadline) {
      while (auto pending = listener_->Poll()) {
        // Copied before answering, because `pending` is destroyed at the end of each round while
        // the caller inspects the requests later.
        seen.push_back(pending->Request());
        pending->Answer(answer(pending->Request()));
      }
    }
    return seen;
  }
  static ListenerAnswer Plain(const ListenerRequest&) { return {.status = 200, .content_type = "", .body = "abc"}; }

  std::unique_ptr<HttpListener> listener_;
};

// Encodes each string as one chunk with its size in hexadecimal, then the closing zero chunk.
// {"hello", " world"} becomes 5, hello, 6, " world", 0, each ended by CR LF, and one more CR LF.
// An empty string would produce a zero chunk and end the body early.
std::string Chunked(const std::vector<std::string>& chunks) {
  std::string body;
  for (const std::string& chunk : chunks) body += fmt::format("{:x}\r\n{}\r\n", chunk.size(), chunk);
  return body + "0\r\n\r\n";
}

TEST_F(HttpListenerTest, MainLoopAnswersWithRawUrlPathAndDecodedQuery) {
  Start();
  // With nothing waiting, Poll returns null at once instead of blocking.
  EXPECT_EQ(listener_->Poll(), nullptr);
  auto reply = SendInBackground("/push?op=x&op=y%20z&op=a%252Bb&other=1+2");
  WaitForWaiting(1);
  auto pending = listener_->Poll();
  ASSERT_TRUE(pending);
  const auto& request = pending->Request();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.raw_url, "/push?op=x&op=y%20z&op=a%252Bb&other=1+2");
  EXPECT_EQ(request.path, "/push");
  // Decoding happens exactly once: %252B becomes %2B and not a plus sign. In `other`, a bare plus
  // becomes a space. Repeated names keep their order.
  EXPECT_EQ(request.QueryValues("op"), (std::vector<std::string>{"x", "y z", "a%2Bb"}));
  EXPECT_EQ(request.QueryValues("other"), (std::vector<std::string>{"1 2"}));
  EXPECT_TRUE(pending->Answer({.status = 200, .content_type = "", .body = "[\"a\"]"}));
  // Only the first answer counts. The second is refused, and the client still receives the 200.
  EXPECT_FALSE(pending->Answer({.status = 500, .content_type = "", .body = ""}));
  const auto got = reply.get();
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "[\"a\"]");
}

TEST_F(HttpListenerTest, SeveralWaitingRequestsAreAnsweredInOneFrame) {
  Start();
  std::vector<std::future<HttpReply>> replies;
  for (int i = 0; i < 3; ++i) replies.push_back(SendInBackground(fmt::format("/static/{}.js", i), "POST", "body"));
  // All three must be waiting before the first Poll, or the loop below could end early and leave a
  // client without an answer.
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
  // The client gets its 413 while nobody polls, so the refusal does not depend on the main loop.
  EXPECT_EQ(reply.get().status, 413);
  EXPECT_EQ(listener_->Poll(), nullptr);
}

TEST_F(HttpListenerTest, UnansweredRequestGets503AfterTheAnswerTimeOut) {
  // The main loop deliberately does nothing for longer than 200 ms, so the listener has to answer
  // by itself.
  Start({.port = 0, .address = {}, .max_body_bytes = 1024, .answer_timeout_ms = 200, .read_timeout_ms = 5000});
  auto reply = SendInBackground("/pull");
  EXPECT_EQ(reply.get().status, 503);
  auto late = listener_->Poll();  // taken too late, or already withdrawn
  if (late) {
    EXPECT_FALSE(late->Answer({.status = 200, .content_type = "", .body = ""}));
  }
}

TEST_F(HttpListenerTest, DroppedPendingRequestIsAnswered500) {
  Start();
  auto reply = SendInBackground("/");
  WaitForWaiting(1);
  // Poll gives ownership away. Destroying the request unanswered sends the 500, so a handler that
  // forgets or throws does not leave its client hanging.
  listener_->Poll().reset();
  EXPECT_EQ(reply.get().status, 500);
}

TEST_F(HttpListenerTest, StopReleasesWaitingConnections) {
  Start();
  auto reply = SendInBackground("/pull");
  WaitForWaiting(1);
  listener_->Stop();
  EXPECT_FALSE(listener_->Running());
  // The request was waiting and never polled. Stop has to answer it with 503, or this get would
  // last until the client's own time-out.
  EXPECT_EQ(reply.get().status, 503);
}

TEST_F(HttpListenerTest, SlowSenderIsDroppedAndMalformedRequestRefused) {
  Start({.port = 0, .address = {}, .max_body_bytes = 1024, .answer_timeout_ms = 5000, .read_timeout_ms = 300});
  const int slow = Connect();
  // Seven bytes without a line end, so the head stays incomplete until the read time-out of 300
  // ms.
  ASSERT_GT(::write(slow, "GET /pu", 7), 0);  // and then nothing more
  const int garbage = Connect();
  ASSERT_GT(::write(garbage, "NONSENSE\r\n\r\n", 12), 0);
  const std::string malformed_reply = ReadUntilClosed(garbage);
  // A bare close is accepted as well as a 400; what matters is that the request is not served.
  EXPECT_TRUE(malformed_reply.empty() || malformed_reply.starts_with("HTTP/1.1 400")) << malformed_reply;
  // An incomplete head is dropped without a reply.
  EXPECT_EQ(ReadUntilClosed(slow), "");
  EXPECT_EQ(listener_->Poll(), nullptr);
}

TEST_F(HttpListenerTest, PortInUseIsReported) {
  Start();
  // Takes the port that the first listener holds, so binding it must fail with its own result and
  // leave the second one not running.
  HttpListener second({.port = listener_->Port(),
                       .address = "127.0.0.1",
                       .max_body_bytes = 1024,
                       .answer_timeout_ms = 100,
                       .read_timeout_ms = 100});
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
    // An absent header and an empty one look the same here; the test of the raw answer below
    // compares the exact bytes.
    const auto type = response->Header("Content-Type");
    return std::make_pair(type.value_or(""), response->ContentLength());
  });
  WaitForWaiting(1);
  listener_->Poll()->Answer({.status = 200, .content_type = "", .body = "<html>"});
  EXPECT_EQ(reply.get(), (std::pair<std::string, int64_t>{"", 6}));
}

TEST_F(HttpListenerTest, BodiesOverTheCapAreRefusedWhateverTheirFraming) {
  Start({.port = 0, .address = {}, .max_body_bytes = 1024, .answer_timeout_ms = 5000, .read_timeout_ms = 5000});
  struct Case {
    std::string name, framing, body;
    std::string answer;  // how the raw reply starts
    std::string seen;    // the body the main loop saw; "-" when the request never reached it
  };
  // Each chunk is below the cap but together they are far above it. The listener has to add the
  // sizes up as they come and answer before the upload ends.
  const std::string endless = Chunked(std::vector<std::string>(2048, std::string(1000, 'x')));  // 2 MB
  // The cap is 1024. Two chunks of 600 make 1200, so the sum counts and not the single chunk.
  // 5f5e100 is 100000000 in hexadecimal: the announced size alone is refused, with only three
  // bytes sent. A request with both framings is ambiguous about where its body ends and gets 400,
  // and a coding other than chunked gets 501.
  const Case cases[] = {
      {"chunks within the cap", "Transfer-Encoding: chunked", Chunked({"hello", " world"}), "HTTP/1.1 200 OK",
       "hello world"},
      {"chunks past the cap", "Transfer-Encoding: chunked", Chunked({std::string(600, 'a'), std::string(600, 'b')}),
       "HTTP/1.1 413 ", "-"},
      {"one huge chunk announced", "Transfer-Encoding: chunked", "5f5e100\r\nabc", "HTTP/1.1 413 ", "-"},
      {"a chunked stream that never ends", "Transfer-Encoding: chunked", endless, "HTTP/1.1 413 ", "-"},
      {"a length past the cap", "Content-Length: 4096", std::string(4096, 'x'), "HTTP/1.1 413 ", "-"},
      {"chunked and a length", "Transfer-Encoding: chunked\r\nContent-Length: 5", Chunked({"hello"}), "HTTP/1.1 400 ",
       "-"},
      {"another coding", "Transfer-Encoding: gzip", "abc", "HTTP/1.1 501 ", "-"},
      {"a chunk size that is no number", "Transfer-Encoding: chunked", "zz\r\nabc\r\n0\r\n\r\n", "HTTP/1.1 400 ", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply =
        RawInBackground("POST /push HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + c.framing + "\r\n\r\n" + c.body);
    const auto seen = AnswerUntil(reply, Plain);
    EXPECT_TRUE(reply.get().starts_with(c.answer));
    if (c.seen == "-") {
      EXPECT_TRUE(seen.empty());
    } else {
      // Stops the test here if the request is missing, since the next line indexes the first
      // element.
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].body, c.seen);
    }
  }
}

TEST_F(HttpListenerTest, SlowClientsCannotStarveTheOthers) {
  // Half-sent requests that would each hold their connection for a minute.
  Start({.port = 0,
         .address = {},
         .max_body_bytes = 1024,
         .answer_timeout_ms = 5000,
         .read_timeout_ms = 60000,
         .head_timeout_ms = 60000});
  std::vector<int> slow;
  // Each connection is left in the middle of its request line. If such connections used up what
  // the listener needs to serve others, the complete request below would not reach Poll.
  for (int i = 0; i < 16; ++i) {
    slow.push_back(Connect());
    ASSERT_GT(::send(slow.back(), "GET /pu", 7, MSG_NOSIGNAL), 0);
  }
  auto reply = SendInBackground("/pull");
  WaitForWaiting(1);
  listener_->Poll()->Answer({.status = 200, .content_type = "", .body = "[]"});
  EXPECT_EQ(reply.get().status, 200);
  for (int fd : slow) ::close(fd);
}

TEST_F(HttpListenerTest, AHeadThatTricklesInIsDroppedAtTheHeadTimeOut) {
  // Never silent long enough for the read time-out, and still not done when the head time-out ends.
  Start({.port = 0,
         .address = {},
         .max_body_bytes = 1024,
         .answer_timeout_ms = 5000,
         .read_timeout_ms = 60000,
         .head_timeout_ms = 200});
  const int fd = Connect();
  const std::string head = "GET /pull HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: trickling\r\n\r\n";
  size_t sent = 0;
  // One byte about every 100 ms: the 58 bytes would take almost six seconds, so the limit of 200
  // ms cuts the head off after a few.
  for (; sent < head.size(); ++sent) {
    if (::send(fd, head.data() + sent, 1, MSG_NOSIGNAL) <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // Serves as the pause between bytes and as the check for a close, since a closed connection
    // becomes readable.
    if (::poll(&p, 1, 100) > 0) break;  // the server closed
  }
  EXPECT_LT(sent, head.size());
  EXPECT_EQ(ReadUntilClosed(fd), "");
  EXPECT_EQ(listener_->Poll(), nullptr);
}

TEST_F(HttpListenerTest, ConnectionsPastTheCapsAreRefusedAtOnce) {
  Start({.port = 0,
         .address = {},
         .max_body_bytes = 1024,
         .answer_timeout_ms = 5000,
         .read_timeout_ms = 60000,
         .head_timeout_ms = 60000,
         .max_connections = 128,
         .max_connections_per_client = 4});
  std::vector<int> idle;
  // Four connections fill the allowance per client while staying far below the total of 128, so
  // the fifth can only meet the limit per client.
  for (int i = 0; i < 4; ++i) idle.push_back(Connect());
  // The 503 comes although this connection sends no request, so the refusal happens on connecting.
  EXPECT_TRUE(ReadUntilClosed(Connect()).starts_with("HTTP/1.1 503 ")) << "a fifth from the same address";
  for (int fd : idle) ::close(fd);
  // Once the idle ones have gone, the client is served again.
  int status = 0;
  // The listener notices the closed connections in its own time, so early attempts may still get
  // 503. Tries up to 100 times with a pause of 20 ms.
  for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
    auto reply = SendInBackground("/pull");
    auto seen = AnswerUntil(reply, Plain);
    status = reply.get().status;
    if (status != 200) std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(status, 200);
}

TEST_F(HttpListenerTest, EveryMethodReachesTheMainLoopWithRangeOrNot) {
  Start();
  struct Case {
    std::string method, extra_headers, body;
  };
  // A range is not applied by the listener: even the backward 5-1 gives a plain 200 and not a
  // range error. The method is passed on as text, so a made-up one such as BREW arrives as well.
  const Case cases[] = {
      {"GET", "Range: bytes=5-1\r\n", ""},
      {"GET", "Range: bytes=0-\r\n", ""},
      {"POST", "Range: bytes=5-1\r\nContent-Length: 5\r\n", "op=x&"},
      {"PUT", "Content-Length: 3\r\n", "abc"},
      {"DELETE", "Content-Length: 2\r\n", "{}"},
      {"PATCH", "Transfer-Encoding: chunked\r\n", Chunked({"pa", "tch"})},
      {"OPTIONS", "", ""},
      {"BREW", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.extra_headers);
    auto reply = RawInBackground(c.method + " /push?op=a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                 c.extra_headers + "\r\n" + c.body);
    const auto seen = AnswerUntil(reply, Plain);
    // Compared in full, so an added, missing or reordered header fails the test.
    EXPECT_EQ(reply.get(), "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method);
    EXPECT_EQ(seen[0].raw_url, "/push?op=a");
    // The PATCH body was sent as two chunks, "pa" and "tch", and the main loop must see them
    // joined without framing.
    EXPECT_EQ(seen[0].body, c.method == "PATCH" ? "patch" : c.body);
  }
  // The answer to HEAD keeps the length of the three bytes that a GET would get but must not send
  // them. A body here would be read as the start of the next reply.
  auto head = RawInBackground("HEAD / HTTP/1.1\r\nConnection: close\r\n\r\n");
  AnswerUntil(head, Plain);
  EXPECT_EQ(head.get(), "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n");
}

TEST_F(HttpListenerTest, TheRawAnswerCarriesAContentTypeOnlyWhenOneIsGiven) {
  Start();
  struct Case {
    std::string content_type, head;
  };
  // In the last row the content type contains a line break, which would start a second header. The
  // whole value is left out, so the reply equals the one without a content type.
  const Case cases[] = {
      {"", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"},
      {"text/plain", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n"},
      {"text/plain\r\nSet-Cookie: x=1", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"},
  };
  for (const Case& c : cases) {
    auto reply = RawInBackground("GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    AnswerUntil(reply, [&](const ListenerRequest&) {
      return ListenerAnswer{.status = 200, .content_type = c.content_type, .body = "abc"};
    });
    EXPECT_EQ(reply.get(), c.head + "abc") << c.content_type;
  }
}

TEST_F(HttpListenerTest, MalformedRequestsAreAnsweredAndClosed) {
  Start();
  struct Case {
    std::string request, answer;
  };
  // By row: no version, a space before the colon, a folded header line, two lengths in one header,
  // and a version that is not supported. The last two exceed the size limits: a target of about
  // 9000 characters gets 414 and a header of 20000 gets 431.
  const Case cases[] = {
      {"GET /\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/1.1\r\nHost : x\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/1.1\r\nContent-Length: 1, 2\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 505 "},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414 "},
      {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", "HTTP/1.1 431 "},
  };
  for (const Case& c : cases) {
    // None of these requests asks for the connection to be closed, so the listener has to end it
    // after its refusal; otherwise the read runs on to its deadline.
    auto reply = RawInBackground(c.request);
    const auto seen = AnswerUntil(reply, Plain);
    EXPECT_TRUE(reply.get().starts_with(c.answer)) << c.request.substr(0, 40);
    EXPECT_TRUE(seen.empty());
  }
}

TEST_F(HttpListenerTest, KeptAliveConnectionsServeRequestsInOrder) {
  // Three requests share one connection. The first two use HTTP/1.1 and leave it open; the last
  // uses HTTP/1.0, which closes it and ends the raw read.
  Start({.port = 0, .address = {}, .max_body_bytes = 1024, .answer_timeout_ms = 5000, .read_timeout_ms = 500});
  // Pipelined: the second request is sent before the first is answered.
  auto reply = RawInBackground(
      "GET /one HTTP/1.1\r\n\r\nPOST /two HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiGET /three HTTP/1.0\r\n\r\n");
  // Each answer repeats its request's path and body, so a swapped or mixed-up reply would show in
  // the text.
  const auto seen = AnswerUntil(reply, [](const ListenerRequest& r) {
    return ListenerAnswer{.status = 200, .content_type = "", .body = r.path + r.body};
  });
  // The replies come in the order sent, and only the last declares the close. "/twohi" shows that
  // exactly two body bytes were taken and the GET right behind them was parsed as the next
  // request.
  EXPECT_EQ(reply.get(),
            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n/one"
            "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n/twohi"
            "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\n/three");
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace platform::net
