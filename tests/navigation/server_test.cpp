/*
 * Tests the embedded web server with HTTP requests over loopback, and its routing, path and
 * encoding helpers by direct calls. The fixture starts a server on a free port, and a test fills a
 * listener slot before it sends a push, because a push that nobody hears is answered with 500.
 * Events for the phone wait in a queue until a pull empties it. Texts from the phone reach the
 * simple slot, or the whole request reaches the complex slot when no simple listener is set.
 * Loading the index page also notifies the listeners, with an empty value in place of data.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/paths.h"
#include "tests/navigation/server_fixture.h"

namespace nav_test {
namespace {

using QEVUtils_1_0::web::EncodePullQueue;
using QEVUtils_1_0::web::Route;
using QEVUtils_1_0::web::RouteOf;
using QEVUtils_1_0::web::StaticFilePath;
using QEVUtils_1_0::web::UnescapeOp;

// Read in binary mode so that the bytes and their count match the served body exactly.
std::string PageText(const std::string& relative) {
  std::ifstream in(platform::testing::SourceContent() / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ServerRoutes, EveryRowOfTheRouteTable) {
  struct Case {
    std::string target;
    int status;
    std::string body;  // "*": the page file
  };
  ServerFixture f;
  ASSERT_TRUE(f.server->Listening());
  // The push rows expect 200, which needs a listener. Without this line they would answer 500.
  f.RecordSimple();
  const std::string page = PageText("www/simple.html");
  // Matching is literal: a query is accepted after /push but turns /pull into an unknown target.
  // An unknown target gives 404, while a static target whose file cannot be loaded gives 500.
  const Case cases[] = {
      {"/", 200, page},
      {"/static/phone.css", 200, PageText("www/static/phone.css")},
      {"/pull", 200, "[]"},
      {"/pull?x=1", 404, ""},
      {"/push", 200, ""},
      {"/push?op=a", 200, ""},
      {"/pushx", 404, ""},
      {"/push/x", 404, ""},
      {"/index.html", 404, ""},
      {"/static/a.js?v=2", 500, ""},
      {"/static/missing.js", 500, ""},
  };
  // All rows use the same server, so each answer after a 404 or 500 row also shows that the
  // failure did not stop it.
  for (const Case& c : cases) {
    const RawReply reply = f.Get(c.target);
    EXPECT_EQ(reply.status, c.status) << c.target;
    EXPECT_EQ(reply.body, c.body) << c.target;
    // The listener can send no body without the header, so the header stays empty: no type is declared.
    EXPECT_EQ(reply.headers.count("content-type") ? reply.headers.at("content-type") : "", "") << c.target;
    if (!c.body.empty()) {
      EXPECT_EQ(reply.headers.at("content-length"), std::to_string(c.body.size())) << c.target;
    }
  }
  EXPECT_EQ(f.Get("/static/phone.css", "POST", "x").status, 200) << "every method alike";
  EXPECT_TRUE(f.h.log().Contains("loadStreamingAsset failed")) << "a missing file is logged";
  EXPECT_TRUE(f.h.log().Contains("/www/static/a.js?v=2\"")) << "the query is part of the file name";
}

TEST(ServerRoutes, PushWithoutAnyListenerIs500) {
  ServerFixture f;
  EXPECT_EQ(f.Get("/push?op=a").status, 500);
}

// The refused list mixes plain and percent-encoded spellings, so the check has to judge the
// decoded path: %2e%2e is a parent step and %5c a backslash. Empty segments, single dots, a zero
// byte and a missing file name are refused too.
TEST(ServerStatic, NoSpellingOfTheUrlLeavesTheWebFolder) {
  const char* refused[] = {
      "/static/../secret",   "/static/a/../../x", "/static/%2e%2e/secret", "/static/%2E%2E%2Fsecret",
      "/static/..%5csecret", "/static/a\\b",      "/static/a%00b",         "/static//etc/passwd",
      "/static/./phone.css", "/static/",          "/static/%2fetc/passwd",
  };
  for (const char* url : refused) EXPECT_EQ(StaticFilePath("www", url), std::nullopt) << url;
  EXPECT_EQ(StaticFilePath("www", "/static/app.js"), "www/static/app.js");
  EXPECT_EQ(StaticFilePath("www", "/static/a.js?v=2"), "www/static/a.js?v=2");

  ServerFixture f;
  // www/simple.html exists, so a path that climbed out of the static folder would find it and
  // answer 200.
  EXPECT_EQ(f.Get("/static/../simple.html").status, 404);
  EXPECT_EQ(f.Get("/static/%2e%2e/simple.html").status, 404);
  EXPECT_FALSE(f.h.log().Contains("loadStreamingAsset failed")) << "refused before any file is read";
}

// The URL is compared before any decoding or splitting. An empty query still counts as a push, but
// /static without its trailing slash names nothing.
TEST(ServerRoutes, RouteOfTheRawUrl) {
  EXPECT_EQ(RouteOf("/"), Route::Index);
  EXPECT_EQ(RouteOf("/?a=1"), Route::NotFound);
  EXPECT_EQ(RouteOf("/static/x"), Route::Static);
  EXPECT_EQ(RouteOf("/static"), Route::NotFound);
  EXPECT_EQ(RouteOf("/pull"), Route::Pull);
  EXPECT_EQ(RouteOf("/push?"), Route::Push);
}

TEST(ServerPull, QueueIsSentAsEscapedJsonAndEmptied) {
  ServerFixture f;
  f.server->pushEvent("a");
  f.server->pushEvent("好");
  // The character is U+597D and leaves as an ASCII escape. This request also drains the queue,
  // which the second pull confirms.
  EXPECT_EQ(f.Get("/pull").body, "[\"a\",\"\\u597D\"]");
  EXPECT_EQ(f.Get("/pull").body, "[]");
}

TEST(ServerPull, EscapesOfEveryKind) {
  EXPECT_EQ(EncodePullQueue({}), "[]");
  // A missing value becomes a bare null, while an empty text stays an empty string. The forward
  // slash is left unescaped.
  EXPECT_EQ(EncodePullQueue({std::string("q\"b\\/"), std::nullopt, std::string("")}), "[\"q\\\"b\\\\/\",null,\"\"]");
  EXPECT_EQ(EncodePullQueue({std::string("\b\t\n\f\r\x01\x7f")}), "[\"\\b\\t\\n\\f\\r\\u0001\\u007F\"]");
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(EncodePullQueue({std::string("\xF0\x9F\x98\x80")}), "[\"\\uD83D\\uDE00\"]")
      << "two escapes outside the BMP";
  // An event that is itself JSON travels as a string, so the receiver gets the inner array only by
  // parsing that string again.
  EXPECT_EQ(EncodePullQueue({std::string("[1,\"x\"]")}), "[\"[1,\\\"x\\\"]\"]");
}

TEST(ServerPush, OpsReachTheSimpleListenerInOrderDecodedTwice) {
  struct Case {
    std::string query;
    std::vector<std::optional<std::string>> ops;
  };
  // The query is decoded once, then each op a second time. So a%252Bb becomes a%2Bb and then a+b,
  // while a%2Bb becomes a+b and then a space, because the second pass reads a plus as a space. A
  // query without op calls nobody, yet an empty op delivers an empty text.
  const Case cases[] = {
      {"op=x&op=y", {"x", "y"}},
      {"op=a%252Bb", {"a+b"}},
      {"op=a%2Bb", {"a b"}},
      {"op=%25zz", {"%zz"}},                // a malformed second escape is kept
      {"op=%25E4%25BD", {"\xEF\xBF\xBD"}},  // cut-off UTF-8 becomes U+FFFD
      {"other=1", {}},
      {"op=", {""}},
  };
  for (const Case& c : cases) {
    // A new server for each case keeps the recorded ops of one query out of the next.
    ServerFixture f;
    auto& seen = f.RecordSimple();
    const RawReply reply = f.Get("/push?" + c.query);
    EXPECT_EQ(reply.status, 200) << c.query;
    EXPECT_EQ(reply.body, "") << c.query;
    EXPECT_EQ(seen, c.ops) << c.query;
  }
  EXPECT_EQ(UnescapeOp("%E5%A5%BD+%"), "好 %");
}

TEST(ServerPush, ComplexListenerGetsTheWholeRequestWhenNoSimpleOneIsSet) {
  ServerFixture f;
  std::string body;
  f.server->_complex_handler.AddListener([&](const platform::net::ListenerRequest* r) {
    // The pointer is null for the phone-joined notice, so it is tested before use.
    if (r) body = r->body;
  });
  EXPECT_EQ(f.Get("/push", "POST", R"({"pinyin":"a","lines":[]})").status, 200);
  EXPECT_EQ(body, R"({"pinyin":"a","lines":[]})");
}

TEST(ServerJoined, IndexNotifiesOnlyTheSimpleSlotWhenBothAreSet) {
  ServerFixture f;
  auto& simple = f.RecordSimple();
  int complex_calls = 0;
  f.server->_complex_handler.AddListener([&](const platform::net::ListenerRequest*) { ++complex_calls; });
  EXPECT_EQ(f.Get("/").status, 200);
  EXPECT_EQ(simple, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(complex_calls, 0);

  f.server->_simple_handler.RemoveAllListeners();
  // The value 1 is only compared, never dereferenced. Starting from null would let the test pass
  // even if the listener were not called.
  const platform::net::ListenerRequest* seen = reinterpret_cast<const platform::net::ListenerRequest*>(1);
  f.server->_complex_handler.RemoveAllListeners();
  f.server->_complex_handler.AddListener([&](const platform::net::ListenerRequest* r) { seen = r; });
  EXPECT_EQ(f.Get("/").status, 200);
  EXPECT_EQ(seen, nullptr) << "the complex slot hears of the phone with no request";
}

// The notice depends on the page: when the index file cannot be loaded, no listener hears of a
// phone.
TEST(ServerJoined, MissingPageIs500WithoutNotice) {
  ServerFixture f;
  auto& simple = f.RecordSimple();
  f.server->_index = "no_such_page.html";
  EXPECT_EQ(f.Get("/").status, 500);
  EXPECT_TRUE(simple.empty());
}

TEST(ServerFailures, ListenerThatThrowsGives500AndTheServerGoesOn) {
  ServerFixture f;
  f.server->_simple_handler.AddListener([](const std::optional<std::string>& v) {
    // The notice arrives without a value, so the optional is checked before its text is compared.
    if (v && *v == "boom") throw std::runtime_error("listener broke");
  });
  EXPECT_EQ(f.Get("/push?op=boom").status, 500);
  EXPECT_TRUE(f.h.log().Contains("listener broke"));
  EXPECT_EQ(f.Get("/push?op=fine").status, 200);
  f.server->_simple_handler.RemoveAllListeners();
  // This listener throws on every call, including the notice sent for the index page.
  f.server->_simple_handler.AddListener([](const std::optional<std::string>&) { throw std::runtime_error("x"); });
  EXPECT_EQ(f.Get("/").status, 200) << "the page was sent before the notice failed";
}

TEST(ServerFailures, ListenerThatRefusesGives400AndTheServerGoesOn) {
  ServerFixture f;
  f.server->_complex_handler.AddListener([](const platform::net::ListenerRequest* r) {
    // BadRequest is answered with 400, unlike other exceptions from a listener, which give 500.
    if (r && r->body == "bad") throw QEVUtils_1_0::BadRequest("not a message");
  });
  EXPECT_EQ(f.Get("/push", "POST", "bad").status, 400);
  EXPECT_TRUE(f.h.log().Contains("not a message"));
  EXPECT_EQ(f.Get("/push", "POST", "good").status, 200);
}

// Exercises the slot type alone, without a server. Each listener is removed by the handle
// AddListener returned, and hasListener must stay true until the last one is gone.
TEST(ServerListeners, RemovingOneListenerKeepsTheOthersAndTheLastFreesTheSlot) {
  QEVUtils_1_0::EmbeddedWebServer::ComplexEvent slot;
  std::vector<int> calls;
  const auto first = slot.AddListener([&](const platform::net::ListenerRequest*) { calls.push_back(1); });
  const auto second = slot.AddListener([&](const platform::net::ListenerRequest*) { calls.push_back(2); });
  slot.RemoveListener(first);
  slot.Invoke(nullptr);
  EXPECT_EQ(calls, std::vector<int>{2});
  EXPECT_TRUE(slot.hasListener);
  slot.RemoveListener(first);  // gone already: nothing
  slot.RemoveListener(second);
  EXPECT_FALSE(slot.hasListener);
}

TEST(ServerFailures, OversizedBodyIsRefusedWithoutReachingTheFrame) {
  ServerFixture f;
  int calls = 0;
  f.server->_complex_handler.AddListener([&](const platform::net::ListenerRequest*) { ++calls; });
  // One byte over the limit is enough for 413, and the counter shows that no listener saw the
  // request.
  EXPECT_EQ(f.Get("/push", "POST", std::string(QEVUtils_1_0::EmbeddedWebServer::kMaxBodyBytes + 1, 'x')).status, 413);
  EXPECT_EQ(calls, 0);
}

TEST(ServerFailures, StalledClientDoesNotHoldTheFrame) {
  ServerFixture f;
  // A raw socket is used because the request must stay unfinished, which the fixture's Get has no
  // way to express.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(f.Port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string partial = "GET /pull HTTP/1.1\r\nHost: 127.0.0.1\r\n";  // never finished
  // MSG_NOSIGNAL turns a connection closed by the peer into an error result, where SIGPIPE would
  // end the test process.
  ASSERT_GT(::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL), 0);
  f.h.RunFrames(10);  // returns: the frame never waits for the half-sent request
  f.server->pushEvent("still served");
  // The stalled connection is still open here, so this answer shows that a second client is served
  // beside it.
  EXPECT_EQ(f.Get("/pull").body, "[\"still served\"]");
  ::close(fd);
}

TEST(ServerLifecycle, DisablingStopsListeningAndKeepsQueueAndSlots) {
  ServerFixture f;
  f.RecordSimple();
  f.server->pushEvent("kept");
  f.server->SetEnabled(false);
  EXPECT_FALSE(f.server->Listening());
  EXPECT_EQ(f.server->PushData().size(), 1u);
  EXPECT_TRUE(f.server->_simple_handler.hasListener);
  // The configured port is 0, so listening again may bind another port. Get asks the server for
  // its port on each call and follows the change.
  f.server->SetEnabled(true);
  EXPECT_EQ(f.Get("/pull").body, "[\"kept\"]");
}

TEST(ServerLifecycle, PortInUseIsLoggedAndServesNothing) {
  ServerFixture f;
  EmbeddedWebServer* second = nullptr;
  {
    // The inner scope ends the batch before the checks. The port and address are set inside it so
    // that the server starts with them.
    platform::Engine::ConstructionBatch batch(f.h.engine());
    second = f.h.engine().CreateObject("ews2")->AddComponent<EmbeddedWebServer>();
    second->_port = f.Port();
    second->_bind_address = "127.0.0.1";
  }
  EXPECT_FALSE(second->Listening());
  EXPECT_TRUE(f.h.log().Contains("cannot listen"));
}

}  // namespace
}  // namespace nav_test
