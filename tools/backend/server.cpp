#include "server.h"

#include <httplib.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include <fmt/format.h>

#include "context.h"
#include "request_body.h"
#include "routes/routes.h"

namespace backend {
namespace {

// A path whose first segment is "qr" (any case, however many slashes lead) names a login session after it.
bool IsQrPath(const std::string& path) {
  const auto start = path.find_first_not_of('/');
  if (start == std::string::npos || path.size() - start < 2) return false;
  const bool qr = std::tolower(static_cast<unsigned char>(path[start])) == 'q' &&
                  std::tolower(static_cast<unsigned char>(path[start + 1])) == 'r';
  return qr && (path.size() == start + 2 || path[start + 2] == '/');
}

std::string EscapeControls(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '\\') out += fmt::format("\\x{:02X}", c);
    else out.push_back(static_cast<char>(c));
  }
  return out;
}

// A request's path as the log shows it: control characters and backslashes escaped, so that no path can forge
// a line, and the login session of every QR path masked whatever follows it. The confirmation page carries
// its session in the query, which is never logged.
std::string LoggedPath(const std::string& path) {
  if (IsQrPath(path) && path != "/qr/confirm") return "/qr/<session>";
  return EscapeControls(path);
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

Server::Server(Options options) : options_(std::move(options)) {
  if (!IsLoopbackHost(options_.host)) throw std::runtime_error("the backend listens on loopback addresses only");
  std::filesystem::create_directories(options_.data_folder);
  server_ =
      std::make_unique<httplib::SSLServer>(options_.cert_file.string().c_str(), options_.key_file.string().c_str());
  if (!server_->is_valid())
    throw std::runtime_error(fmt::format("cannot use the certificate {} and key {}", options_.cert_file.string(),
                                         options_.key_file.string()));
  context_ = std::make_unique<Context>(options_);
  Log();
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "backend error: %s\n", EscapeControls(e.what()).c_str());
    } catch (...) {
    }
    res.status = 500;
    res.set_content("internal error", "text/plain");
  });
  server_->set_payload_max_length(16u << 20);
  Router router(*server_, *context_);
  for (const auto add_group : kRouteGroups) add_group(router);
}

Server::~Server() { Stop(); }

int Server::Bind() {
  int port = options_.port;
  if (port == 0) port = server_->bind_to_any_port(options_.host);
  else if (!server_->bind_to_port(options_.host, port)) port = -1;
  if (port <= 0) throw std::runtime_error(fmt::format("cannot listen on {}:{}", options_.host, options_.port));
  const std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
  context_->base_url = fmt::format("https://{}:{}", host, port);
  return port;
}

void Server::Run() { server_->listen_after_bind(); }
bool Server::Running() const { return server_->is_running(); }

void Server::Stop() {
  if (!context_) return;
  {
    std::lock_guard lock(context_->mutex);
    context_->stopping = true;
  }
  context_->stop_signal.notify_all();
  server_->stop();
}

// One line per request: method, path (no query: queries and bodies may carry sessions and tokens) and status.
// The admin listing keeps the same and the body, its credentials masked.
void Server::Log() {
  Context& ctx = *context_;
  server_->set_logger([&ctx](const httplib::Request& req, const httplib::Response& res) {
    std::printf("%s %s %d\n", EscapeControls(req.method).c_str(), LoggedPath(req.path).c_str(), res.status);
    std::fflush(stdout);
    if (req.path.starts_with("/admin/")) return;
    const auto body = ReadJsonBody(req.body);
    ctx.Record(
        {{"method", req.method},
         {"path", req.path},
         {"range", req.get_header_value("Range")},
         {"content_type", req.has_header("Content-Type") ? json(req.get_header_value("Content-Type")) : json(nullptr)},
         {"body_bytes", req.body.size()},
         {"body", body.object && !req.body.empty() ? MaskSecrets(*body.object) : json(nullptr)},
         {"status", res.status}});
  });
}

}  // namespace backend
