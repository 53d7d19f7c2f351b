#pragma once
// A phone-link server on a free loopback port serving the sample phone pages of content/www.

#include <optional>
#include <string>
#include <vector>

#include "navigation/embedded_web_server.h"
#include "platform/core/paths.h"
#include "platform/scene/engine.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/loopback_http.h"

namespace nav_test {

using platform::testing::RawReply;
using platform::testing::Serve;
using QEVUtils_1_0::EmbeddedWebServer;

class ServerFixture {
 public:
  ServerFixture() {
    platform::Paths::SetPackagedFolder(platform::testing::SourceContent());
    platform::Engine::ConstructionBatch batch(h.engine());
    server = h.engine().CreateObject("ews")->AddComponent<EmbeddedWebServer>();
    server->_port = 0;
    server->_bind_address = "127.0.0.1";
  }
  uint16_t Port() const { return static_cast<uint16_t>(server->Port()); }
  RawReply Get(const std::string& target, const std::string& method = "GET", const std::string& body = {}) {
    return Serve(h, Port(), target, method, body);
  }
  // Records what reaches the simple slot; nullopt stands for the phone-joined notice.
  std::vector<std::optional<std::string>>& RecordSimple() {
    server->_simple_handler.AddListener([this](const std::optional<std::string>& v) { simple.push_back(v); });
    return simple;
  }

  platform::testing::HeadlessEngine h;
  EmbeddedWebServer* server = nullptr;
  std::vector<std::optional<std::string>> simple;
};

}  // namespace nav_test
