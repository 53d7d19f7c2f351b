/*
 * Answers a phone's HTTP requests from the component's own update. OnEnable starts the listener,
 * Poll takes the waiting requests, and Handle picks a route with the helpers in web and lets a
 * Serve method answer, turning exceptions into error answers. Strings go out through _push_data,
 * which pushEvent fills and a pull empties. Messages come in through two listener slots, of which
 * the simple one takes precedence.
 */
#include "navigation/embedded_web_server.h"

#include <fmt/format.h>

#include <stdexcept>

#include "foundation/corvix/resource_loader.h"
#include "platform/assets/packaged_files.h"
#include "platform/codec/qr.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace QEVUtils_1_0 {

namespace net = platform::net;

namespace {

// The one read of the phone pages from the packaged web folder; a missing file is logged as the loader logs it.
// The loader logs a failed read itself.
std::optional<std::string> LoadWebFile(const std::string& path) {
  auto read = CorvixEngine::Tools::loadStreamingAsset(path);
  if (!read) return std::nullopt;
  return std::string(read->Text());
}

net::ListenerAnswer Status(int status, std::string body = {}) { return {status, {}, std::move(body)}; }

// The path must begin with "/", since the first character is dropped unread. "/static/a//b" splits
// into "static", "a" and an empty segment and is refused; "/static/" also ends in an empty
// segment, so a bare folder is refused too.
bool HasUnsafeSegment(std::string_view path) {
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return true;
  path.remove_prefix(1);  // the leading "/"
  for (;;) {
    const auto slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return true;
    if (slash == std::string_view::npos) return false;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

namespace web {

Route RouteOf(std::string_view raw_url) {
  // Apart from "/static/" and "/push?", the match is exact: "/pull?x" and "/?x" both end as
  // NotFound.
  if (raw_url == "/") return Route::Index;
  if (raw_url.starts_with("/static/")) return Route::Static;
  if (raw_url == "/pull") return Route::Pull;
  if (raw_url == "/push" || raw_url.starts_with("/push?")) return Route::Push;
  return Route::NotFound;
}

std::optional<std::string> StaticFilePath(std::string_view www_root, std::string_view raw_url) {
  if (!raw_url.starts_with("/static/")) return std::nullopt;
  // The URL is a file name as it stands, but no spelling of it may step outside the folder: decoded escapes are
  // held to the same rules as the raw text.
  if (HasUnsafeSegment(raw_url) || HasUnsafeSegment(platform::text::PercentDecodeLenient(raw_url))) return std::nullopt;
  // The decoded form serves the check alone; the file name keeps the raw spelling. With root
  // "www", "/static/a%20b.js" names "www/static/a%20b.js".
  std::string path = std::string(www_root) + std::string(raw_url);
  if (!platform::PackagedFiles::IsAllowedPath(path)) return std::nullopt;
  return path;
}

std::string UnescapeOp(std::string_view value) {
  // Decoding has to come first, because escapes can bring in invalid bytes: "%FF" is plain ASCII
  // until it is decoded, and only then can it be replaced. "a+b%21" becomes "a b!".
  return platform::text::SanitizeUtf8(platform::text::PercentDecodeLenient(value, true));
}

std::string EncodePullQueue(const std::vector<std::optional<std::string>>& queue) {
  std::string out = "[";
  for (size_t i = 0; i < queue.size(); ++i) {
    if (i) out += ',';
    if (!queue[i]) {
      out += "null";
      continue;
    }
    out += '"';
    for (char16_t unit : platform::text::Utf8ToUtf16(*queue[i])) {
      switch (unit) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\b': out += "\\b"; break;
        case u'\t': out += "\\t"; break;
        case u'\n': out += "\\n"; break;
        case u'\f': out += "\\f"; break;
        case u'\r': out += "\\r"; break;
        default:
          if (unit < 0x20 || unit > 0x7E) out += fmt::format("\\u{:04X}", static_cast<unsigned>(unit));
          else out += static_cast<char>(unit);
      }
    }
    out += '"';
  }
  return out + "]";
}

}  // namespace web

// Strings pile up without a limit until a pull takes them all, whether or not the server is
// listening.
void EmbeddedWebServer::pushEvent(std::optional<std::string> evt) { _push_data.push_back(std::move(evt)); }

std::vector<std::string> EmbeddedWebServer::GetIPs() {
  static const net::SystemAddressSource system;
  // The cast gives both branches one type. The system source is a function static, built once on
  // first use and shared by all instances.
  _ips = (_address_source ? *_address_source : static_cast<const net::AddressSource&>(system)).Ipv4Addresses();
  return _ips;
}

std::shared_ptr<platform::Texture> EmbeddedWebServer::GetQRCode(const std::string& ip) const {
  // Listening on "any free port" (_port 0), the phone must be sent to the port the system chose.
  return GenQRCode(fmt::format("http://{0}:{1}/", ip, Listening() ? Port() : _port), 128);
}

std::shared_ptr<platform::Texture> EmbeddedWebServer::GenQRCode(std::string_view content, int size) {
  const platform::PixelImage image = platform::codec::EncodeQr(content, {.size = size, .margin = 0});
  auto texture = std::make_shared<platform::Texture>("QRCode", image.width, image.height);
  texture->SetRgba(platform::Bytes(image.rgba.begin(), image.rgba.end()));
  texture->Apply();
  return texture;
}

int EmbeddedWebServer::Port() const { return Listening() ? _http_listener->Port() : 0; }

bool EmbeddedWebServer::Listening() const { return _http_listener && _http_listener->Running(); }

void EmbeddedWebServer::OnEnable() {
  net::HttpListenerConfig config;
  // _port has to lie in 0 to 65535, as the cast keeps only the low 16 bits.
  config.port = static_cast<uint16_t>(_port);
  config.address = _bind_address;
  config.max_body_bytes = kMaxBodyBytes;
  _http_listener = std::make_unique<net::HttpListener>(config);
  std::string error;
  if (_http_listener->Start(&error) != net::ListenResult::Started) {
    platform::Log::Error(fmt::format("EmbeddedWebServer: cannot listen on {0}:{1}: {2}", _bind_address, _port, error));
    // After a failed start the component stays enabled without a listener: Poll returns at once,
    // Port() gives 0, and the next try comes with the next OnEnable.
    _http_listener.reset();
  }
}

// Only the listener goes; queued strings and registered callbacks are kept for the next enable.
void EmbeddedWebServer::OnDisable() { _http_listener.reset(); }

void EmbeddedWebServer::Poll() {
  if (!_http_listener) return;
  // Only those waiting now: requests that keep arriving while these are handled wait for the next frame, so a
  // busy phone cannot hold one frame for ever.
  for (size_t waiting = _http_listener->Waiting(); waiting > 0; --waiting) {
    auto pending = _http_listener->Poll();
    // Fewer requests may be ready than were counted, so an empty result ends the loop.
    if (!pending) break;
    Handle(*pending);
  }
}

void EmbeddedWebServer::Handle(net::PendingRequest& pending) {
  const std::string& raw_url = pending.Request().raw_url;
  // BadRequest derives from std::runtime_error, so its handler must stand before the one for
  // std::exception; otherwise a refusal would be logged as an error and answered 500.
  try {
    switch (web::RouteOf(raw_url)) {
      case web::Route::Index: ServeIndex(pending); break;
      case web::Route::Static: ServeStatic(pending); break;
      case web::Route::Pull:
        pending.Answer(Status(200, web::EncodePullQueue(_push_data)));
        // Cleared after the answer has been handed over: if building it throws, the strings remain
        // for the next pull.
        _push_data.clear();
        break;
      case web::Route::Push: ServePush(pending); break;
      case web::Route::NotFound: pending.Answer(Status(404)); break;
    }
  } catch (const BadRequest& e) {
    platform::Log::Warning(fmt::format("EmbeddedWebServer: {0} refused: {1}", raw_url, e.what()));
    pending.Answer(Status(400));
  } catch (const std::exception& e) {
    platform::Log::Error(fmt::format("EmbeddedWebServer: {0} failed: {1}", raw_url, e.what()));
    pending.Answer(Status(500));
  } catch (...) {
    platform::Log::Error(fmt::format("EmbeddedWebServer: {0} failed", raw_url));
    pending.Answer(Status(500));
  }
}

void EmbeddedWebServer::ServeIndex(net::PendingRequest& pending) {
  auto page = LoadWebFile(_www_root + "/" + _index);
  // The exception is what turns a missing page into a 500, through the handlers in Handle.
  if (!page) throw std::runtime_error("no page " + _index);
  // The page is answered before the notice goes out, so a listener that throws does not cost the
  // phone its page.
  pending.Answer(Status(200, std::move(*page)));
  NotifyJoined();
}

void EmbeddedWebServer::ServeStatic(net::PendingRequest& pending) {
  const auto path = web::StaticFilePath(_www_root, pending.Request().raw_url);
  if (!path) {
    pending.Answer(Status(404));
    return;
  }
  auto file = LoadWebFile(*path);
  if (!file) throw std::runtime_error("no file " + *path);
  pending.Answer(Status(200, std::move(*file)));
}

void EmbeddedWebServer::ServePush(net::PendingRequest& pending) {
  // With both slots in use, the complex one is not called. "/push?op=a&op=b" invokes the simple
  // slot twice, in that order; a push without "op" invokes nothing and still gets 200. If the
  // second value is refused, the first has already taken effect.
  if (_simple_handler.hasListener) {
    for (const std::string& op : pending.Request().QueryValues("op"))
      _simple_handler.Invoke(std::optional<std::string>(web::UnescapeOp(op)));
  } else if (_complex_handler.hasListener) {
    _complex_handler.Invoke(&pending.Request());
  } else {
    pending.Answer(Status(500));
    return;
  }
  // Answered only after the listeners have run, so that their exceptions can still decide the
  // status.
  pending.Answer(Status(200));
}

void EmbeddedWebServer::NotifyJoined() {
  // With no listener at all the notice is dropped silently, whereas a push in that state is
  // answered 500.
  if (_simple_handler.hasListener) _simple_handler.Invoke(std::nullopt);
  else if (_complex_handler.hasListener) _complex_handler.Invoke(nullptr);
}

}  // namespace QEVUtils_1_0
