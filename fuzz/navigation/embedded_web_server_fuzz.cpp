// The phone link's request handling, fed the bytes of a connection as a phone (or anyone on the network) sends
// them. The listener's request reader takes requests from the bytes, handed over in pieces of 1 to 13 bytes as a
// socket may deliver them, under the listener's caps (a small body cap here, so that inputs reach it); each request
// becomes the request the program sees (MakeListenerRequest), and the phone-link server routes and answers it, all on
// this thread, without a socket. Requests follow one another while the connection is kept alive. The body is also
// queued for the phone before the request is handled, and each request is handled three times: with no listener, with
// a simple one and with a complex one. For every input:
//   - the reader refuses only with the statuses it names, and never hands on a body over the cap;
//   - each request is answered exactly once, 200, 404 or 500, and its answer head declares no content type;
//   - the route decides the status as the route table says (a path outside the table is 404, "/push" without a listener
//     500), and a file is served only from inside the web folder;
//   - "/pull" gives printable ASCII that reads back, as JSON, to the queued strings (invalid UTF-8 replaced);
//   - "/push" with a simple listener passes it each "op" value of the query, in order, as UTF-8.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_mapper/json_data.h"
#include "foundation/json_mapper/json_mapper.h"
#include "fuzz/fuzz_support.h"
#include "navigation/embedded_web_server.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/net/http_listener.h"
#include "platform/net/http_request_reader.h"
#include "platform/net/http_wire.h"
#include "platform/scene/engine.h"
#include "platform/testing/headless_engine.h"

namespace {

using qev_fuzz::Check;
using QEVUtils_1_0::EmbeddedWebServer;
namespace net = platform::net;
namespace web = QEVUtils_1_0::web;

constexpr size_t kBodyCap = 1024;

// The input as a client's bytes: offered in pieces of 1, 2, ... 13 bytes, then the client goes quiet.
class PiecewiseStream final : public net::RequestStream {
 public:
  explicit PiecewiseStream(std::string_view bytes) : bytes_(bytes) {}
  Fill More(Clock::time_point) override {
    if (at_ == bytes_.size()) return Fill::Closed;
    const size_t piece = std::min(bytes_.size() - at_, size_t{1} + pieces_++ % 13);
    Buffer().append(bytes_.substr(at_, piece));
    at_ += piece;
    return Fill::Ready;
  }
  bool Send(std::string_view) override { return true; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  size_t pieces_ = 0;
};

struct Stage {
  platform::testing::HeadlessEngine h;
  EmbeddedWebServer* server = nullptr;
  std::vector<std::optional<std::string>> simple;  // what reached the simple listener
  int complex_calls = 0;

  Stage() {
    qev_fuzz::QuietLog();  // after the engine, which installs a capturing sink of its own
    platform::Paths::SetPackagedFolder(qev_fuzz::SourceContent());
    platform::Engine::ConstructionBatch batch(h.engine());
    server = h.engine().CreateObject("ews")->AddComponent<EmbeddedWebServer>();
    server->SetEnabled(false);  // requests are handed to it here, never through a socket
  }
};

Stage& TheStage() {
  static Stage* stage = new Stage();  // one engine for the whole run
  return *stage;
}

enum class Listening { None, Simple, Complex };

bool InsideWebFolder(const std::string& path) {
  const auto folder = std::filesystem::weakly_canonical(qev_fuzz::SourceContent() / "www");
  const auto file = std::filesystem::weakly_canonical(qev_fuzz::SourceContent() / path);
  const auto [end, _] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return end == folder.end();
}

void CheckPull(const net::ListenerAnswer& answer, const std::vector<std::optional<std::string>>& queued) {
  Check(answer.status == 200, "/pull not answered 200");
  for (unsigned char c : answer.body) Check(c >= 0x20 && c <= 0x7E, "/pull body is not printable ASCII");
  std::vector<std::optional<std::string>> expected;
  for (const auto& s : queued) expected.push_back(s ? std::optional(platform::text::SanitizeUtf8(*s)) : s);
  std::vector<std::optional<std::string>> read;
  try {
    read = JsonMapper_1_0::JsonMapper::ToObject<std::vector<std::optional<std::string>>>(answer.body);
  } catch (const JsonMapper_1_0::JsonException& e) {
    qev_fuzz::Fail("/pull body does not read back (" + std::string(e.what()) + "): " + answer.body);
  }
  Check(read == expected, "/pull body reads back to other strings: " + answer.body);
}

void HandleOnce(Stage& stage, const net::ListenerRequest& request, Listening listening) {
  EmbeddedWebServer& server = *stage.server;
  server._simple_handler.RemoveAllListeners();
  server._complex_handler.RemoveAllListeners();
  stage.simple.clear();
  stage.complex_calls = 0;
  if (listening == Listening::Simple)
    server._simple_handler.AddListener([&stage](const std::optional<std::string>& v) { stage.simple.push_back(v); });
  if (listening == Listening::Complex)
    server._complex_handler.AddListener([&stage](const net::ListenerRequest* request) {
      ++stage.complex_calls;
      // The handwriting page's listener reads the body as JSON.
      if (request) {
        try {
          (void)JsonMapper_1_0::JsonMapper::ToObject<JsonMapper_1_0::JsonData>(request->body);
        } catch (const JsonMapper_1_0::JsonException&) {
        }
      }
    });
  server.pushEvent(request.body);
  const std::vector<std::optional<std::string>> queued = server.PushData();

  auto pending = net::PendingRequest::Detached(request);
  server.Handle(*pending);
  const std::optional<net::ListenerAnswer> answer = pending->Answered();
  Check(answer.has_value(), "a request left unanswered: " + request.raw_url);
  Check(answer->status == 200 || answer->status == 404 || answer->status == 500,
        "an answer outside 200, 404 and 500: " + std::to_string(answer->status));
  const std::string head =
      net::wire::AnswerHead(answer->status, answer->body.size(), answer->content_type, net::wire::Closing::KeepAlive);
  Check(platform::text::ToLowerAscii(head).find("content-type") == std::string::npos,
        "an answer declares a content type: " + head);

  switch (web::RouteOf(request.raw_url)) {
    case web::Route::NotFound: Check(answer->status == 404, "a path outside the table not answered 404"); break;
    case web::Route::Index:
      if (answer->status == 200 && listening == Listening::Simple)
        Check(stage.simple == std::vector<std::optional<std::string>>{std::nullopt}, "no phone-joined notice");
      break;
    case web::Route::Static: {
      const auto path = web::StaticFilePath(server._www_root, request.raw_url);
      if (!path) Check(answer->status == 404, "a refused file path not answered 404: " + request.raw_url);
      if (answer->status == 200)
        Check(path && InsideWebFolder(*path), "a file served from outside: " + request.raw_url);
      break;
    }
    case web::Route::Pull: CheckPull(*answer, queued); break;
    case web::Route::Push: {
      Check(answer->status == (listening == Listening::None ? 500 : 200),
            "/push answered " + std::to_string(answer->status));
      if (listening != Listening::Simple) break;
      const std::vector<std::string> ops = request.QueryValues("op");
      Check(stage.simple.size() == ops.size(), "not every op reached the simple listener");
      for (size_t i = 0; i < ops.size(); ++i) {
        Check(stage.simple[i] == web::UnescapeOp(ops[i]), "an op changed on its way: " + ops[i]);
        Check(platform::text::IsValidUtf8(*stage.simple[i]), "an op is not UTF-8: " + ops[i]);
      }
      break;
    }
  }
  if (listening == Listening::Complex && web::RouteOf(request.raw_url) == web::Route::Push)
    Check(stage.complex_calls == 1, "the complex listener not called once for /push");
  // What the phone did not take stays queued; keep the queue from growing over the run.
  if (web::RouteOf(request.raw_url) != web::Route::Pull)
    server.Handle(*net::PendingRequest::Detached(net::MakeListenerRequest("GET", "/pull", {})));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Stage& stage = TheStage();
  net::HttpListenerConfig config;
  config.max_body_bytes = kBodyCap;
  PiecewiseStream connection(qev_fuzz::AsText(data, size));
  for (;;) {
    net::ReadOutcome read = net::ReadRequest(connection, config);
    if (read.kind == net::ReadOutcome::Kind::Dropped) break;
    if (read.kind == net::ReadOutcome::Kind::Refused) {
      static const std::vector<int> kRefusals{400, 413, 414, 431, 501, 505};
      Check(std::find(kRefusals.begin(), kRefusals.end(), read.status) != kRefusals.end(),
            "a request refused with " + std::to_string(read.status));
      break;
    }
    Check(read.body.size() <= kBodyCap, "a body over the cap handed on");
    const bool keeps_alive = net::wire::KeepsAlive(read.head);
    const net::ListenerRequest request =
        net::MakeListenerRequest(std::move(read.head.method), std::move(read.head.target), std::move(read.body));
    for (Listening listening : {Listening::None, Listening::Simple, Listening::Complex})
      HandleOnce(stage, request, listening);
    if (!keeps_alive) break;
  }
  return 0;
}
