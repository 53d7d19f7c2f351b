#pragma once
// The phone-link web server. It serves the phone page and its files from the packaged web folder, hands the phone
// the strings the running game queued ("/pull"), and passes the phone's messages ("/push") to whoever listens.
// Requests are accepted and read on the listener's own threads (bodies over the listener's cap and clients that
// never finish are dealt with there); the component takes waiting requests every frame and handles them one after
// another on the main thread, so listeners may touch scene objects directly.
//
// Routes, chosen by the raw URL exactly as sent (every method alike); no answer declares a content type:
//   "/"                      200, the page _www_root/_index; then the phone-joined notice
//   "/static/..."            200, the file _www_root + raw URL (a query is part of the file name); 404 for a URL
//                            that would leave the web folder (".." or "." segments, also percent-escaped, empty
//                            segments, backslashes, NUL); 500 for a missing file
//   "/pull"                  200, the queue as a JSON array of strings (plain ASCII); the queue is emptied
//   "/push", "/push?..."     200 when a listener slot is in use, else 500; 400 when the listener refuses the
//                            request (BadRequest)
// Request bodies are capped at kMaxBodyBytes (413 above it, from the listener): the largest a phone page sends is a
// handwriting message.
//   anything else            404
// A failure while a request is handled (a missing file, a listener that throws) is logged as an error and an
// answer not yet sent becomes 500; the server goes on with the next request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/texture.h"
#include "platform/net/http_listener.h"
#include "platform/net/local_addresses.h"
#include "platform/scene/component.h"

namespace QEVUtils_1_0 {

// A listener slot: callbacks added by code, and whether any was added. Callbacks run in the order added; a
// callback that throws stops the call and the failure reaches the caller.
template <typename Arg>
class ListenerSlot {
 public:
  using Callback = std::function<void(Arg)>;
  using ListenerId = uint64_t;
  // Returns the id that removes this callback again.
  ListenerId AddListener(Callback callback) {
    callbacks_.push_back({next_id_, std::move(callback)});
    hasListener = true;
    return next_id_++;
  }
  // Removes one callback (nothing when it is gone already); the slot is unused once none is left.
  void RemoveListener(ListenerId id) {
    std::erase_if(callbacks_, [id](const Entry& e) { return e.id == id; });
    hasListener = !callbacks_.empty();
  }
  void RemoveAllListeners() {
    callbacks_.clear();
    hasListener = false;
  }
  void Invoke(Arg arg) const {
    const auto calls = callbacks_;  // a callback may change the slot
    for (const auto& call : calls) call.callback(arg);
  }
  bool hasListener = false;

 private:
  struct Entry {
    ListenerId id;
    Callback callback;
  };
  std::vector<Entry> callbacks_;
  ListenerId next_id_ = 1;
};

// Thrown by a listener that refuses what a phone sent: the phone is answered 400 and the reason is logged.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EmbeddedWebServer : public platform::Component {
 public:
  // One "op" value, or nullopt when a phone has opened the page.
  using SimpleEvent = ListenerSlot<const std::optional<std::string>&>;
  // The whole request (its body may be read during the call), or nullptr when a phone has opened the page and no
  // simple listener is set.
  using ComplexEvent = ListenerSlot<const platform::net::ListenerRequest*>;

  struct ButtonInfo {
    std::string type, name, url, op;
  };
  struct ButtonsConfig {
    std::string style;
    std::vector<ButtonInfo> buttons;
  };

  static constexpr int kDefaultPort = 12480;
  static constexpr size_t kMaxBodyBytes = 256 * 1024;

  int _port = kDefaultPort;               // 0: any free port (see Port())
  std::string _bind_address = "0.0.0.0";  // all interfaces
  std::string _www_root = "www";
  std::string _index = "simple.html";
  SimpleEvent _simple_handler;
  ComplexEvent _complex_handler;
  // Where GetIPs looks; not owned, outlives the component. nullptr: the system's interfaces.
  const platform::net::AddressSource* _address_source = nullptr;

  template <typename V>
  void Describe(V& v) {
    v.Field("_port", _port);
    v.Field("_www_root", _www_root);
    v.Field("_index", _index);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.EmbeddedWebServer"; }

  void pushEvent(std::optional<std::string> evt);  // nullopt is sent as JSON null
  const std::vector<std::optional<std::string>>& PushData() const { return _push_data; }

  // The device's IPv4 addresses (empty without a network).
  std::vector<std::string> GetIPs();
  // The QR code of "http://{ip}:{port}/", 128 pixels square: the bound port while listening, else _port.
  std::shared_ptr<platform::Texture> GetQRCode(const std::string& ip) const;
  // A QR code of content (UTF-8), size x size pixels, no quiet zone, dark on light.
  static std::shared_ptr<platform::Texture> GenQRCode(std::string_view content, int size);

  // The bound port while listening, else 0.
  int Port() const;
  bool Listening() const;

  // Handles, one after another, every request waiting now; the component does this every frame while enabled.
  void Poll();
  // Routes and answers one request (see the table above); Poll hands it each one it takes from the listener.
  void Handle(platform::net::PendingRequest& pending);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override { Poll(); }

 private:
  void ServeIndex(platform::net::PendingRequest& pending);
  void ServeStatic(platform::net::PendingRequest& pending);
  void ServePush(platform::net::PendingRequest& pending);
  void NotifyJoined();

  std::unique_ptr<platform::net::HttpListener> _http_listener;
  std::vector<std::string> _ips;
  std::vector<std::optional<std::string>> _push_data;
};

namespace web {

enum class Route { Index, Static, Pull, Push, NotFound };
Route RouteOf(std::string_view raw_url);

// The packaged file a "/static/" URL names (www_root followed by the raw URL), or nullopt when the URL would leave
// the web folder.
std::optional<std::string> StaticFilePath(std::string_view www_root, std::string_view raw_url);

// The second unescape of an "op" value: percent escapes as UTF-8, "+" as a space; a malformed escape is kept
// literally and invalid UTF-8 becomes U+FFFD.
std::string UnescapeOp(std::string_view value);

// The "/pull" body: a JSON array of the strings (null for nullopt), everything outside printable ASCII escaped.
std::string EncodePullQueue(const std::vector<std::optional<std::string>>& queue);

}  // namespace web
}  // namespace QEVUtils_1_0
