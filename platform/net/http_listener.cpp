#include "platform/net/http_listener.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/text.h"

namespace platform::net {

struct ListenerSlot {
  ListenerRequest request;
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<ListenerAnswer> answer;
  bool given_up = false;  // the connection stopped waiting
};

std::vector<std::string> ListenerRequest::QueryValues(std::string_view key) const {
  std::vector<std::string> values;
  for (const auto& [k, v] : query)
    if (k == key) values.push_back(v);
  return values;
}

PendingRequest::PendingRequest(std::shared_ptr<ListenerSlot> slot) : slot_(std::move(slot)) {}
PendingRequest::~PendingRequest() { Answer({.status = 500, .content_type = {}, .body = {}}); }
const ListenerRequest& PendingRequest::Request() const { return slot_->request; }

std::unique_ptr<PendingRequest> PendingRequest::Detached(ListenerRequest request) {
  auto slot = std::make_shared<ListenerSlot>();
  slot->request = std::move(request);
  return std::make_unique<PendingRequest>(std::move(slot));
}

std::optional<ListenerAnswer> PendingRequest::Answered() const {
  std::lock_guard lock(slot_->mutex);
  return slot_->answer;
}

bool PendingRequest::Answer(ListenerAnswer answer) {
  std::lock_guard lock(slot_->mutex);
  if (slot_->answer || slot_->given_up) return false;
  slot_->answer = std::move(answer);
  slot_->answered.notify_all();
  return true;
}

namespace {

std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (item.empty()) continue;
    const auto eq = item.find('=');
    const auto key = item.substr(0, eq);
    const auto value = eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
    pairs.emplace_back(text::PercentDecodeLenient(key, true), text::PercentDecodeLenient(value, true));
  }
  return pairs;
}

}  // namespace

ListenerRequest MakeListenerRequest(std::string method, std::string target, std::string body,
                                    std::string remote_address) {
  ListenerRequest out;
  out.method = std::move(method);
  out.raw_url = std::move(target);
  const auto question = out.raw_url.find('?');
  out.path = text::PercentDecodeLenient(std::string_view(out.raw_url).substr(0, question));
  if (question != std::string::npos) out.query = ParseQuery(std::string_view(out.raw_url).substr(question + 1));
  out.body = std::move(body);
  out.remote_address = std::move(remote_address);
  return out;
}

namespace {

bool PortTaken(const std::string& address, uint16_t port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) return false;
  int yes = 1;
  ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  const bool taken = ::bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno == EADDRINUSE;
  ::close(probe);
  return taken;
}

}  // namespace

struct HttpListener::Impl {
  HttpListenerConfig config;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  std::deque<std::shared_ptr<ListenerSlot>> queue;
  std::vector<std::shared_ptr<ListenerSlot>> waiting;  // every slot whose connection still waits
  bool stopping = false;

  void Handle(const httplib::Request& req, httplib::Response& res) {
    auto slot = std::make_shared<ListenerSlot>();
    slot->request = MakeListenerRequest(req.method, req.target, req.body, req.remote_addr);
    {
      std::lock_guard lock(mutex);
      if (stopping) {
        res.status = 503;
        return;
      }
      queue.push_back(slot);
      waiting.push_back(slot);
    }
    std::optional<ListenerAnswer> answer;
    {
      std::unique_lock lock(slot->mutex);
      slot->answered.wait_for(lock, std::chrono::milliseconds(config.answer_timeout_ms),
                              [&] { return slot->answer.has_value() || slot->given_up; });
      if (!slot->answer) slot->given_up = true;
      answer = slot->answer;
    }
    {
      std::lock_guard lock(mutex);
      std::erase(queue, slot);
      std::erase(waiting, slot);
    }
    if (!answer) {
      res.status = 503;
      return;
    }
    res.status = answer->status;
    // The answer is sent as the main loop wrote it: the library's own handling of Range headers stays out.
    const_cast<httplib::Request&>(req).ranges.clear();
    if (answer->body.empty()) {
      // Nothing to declare.
    } else if (answer->content_type.empty()) {
      // A plain body would be declared text/plain by the library; a provider with no type declares none.
      auto body = std::make_shared<std::string>(std::move(answer->body));
      res.set_content_provider(body->size(), "", [body](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, length);
      });
    } else
      res.set_content(std::move(answer->body), answer->content_type.c_str());
  }

  void WakeAllWaiting() {
    std::vector<std::shared_ptr<ListenerSlot>> slots;
    {
      std::lock_guard lock(mutex);
      slots = waiting;
      queue.clear();
    }
    for (auto& slot : slots) {
      std::lock_guard lock(slot->mutex);
      if (!slot->answer) slot->given_up = true;
      slot->answered.notify_all();
    }
  }
};

HttpListener::HttpListener(HttpListenerConfig config) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
}

HttpListener::~HttpListener() { Stop(); }

ListenResult HttpListener::Start(std::string* error) {
  auto& s = *impl_;
  if (s.server) return ListenResult::Started;
  auto server = std::make_unique<httplib::Server>();
  server->set_payload_max_length(s.config.max_body_bytes);
  server->set_read_timeout(std::chrono::milliseconds(s.config.read_timeout_ms));
  server->set_write_timeout(std::chrono::milliseconds(s.config.read_timeout_ms));
  server->set_keep_alive_timeout(std::max<time_t>(1, (s.config.read_timeout_ms + 999) / 1000));
  // Without the library's SO_REUSEPORT, so a port that another server holds is reported as in use.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
    Log::Exception(e);
    res.status = 500;
  });
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->Handle(req, res); };
  const std::string any = ".*";
  server->Get(any, handler).Post(any, handler).Put(any, handler).Delete(any, handler).Options(any, handler);
  server->Patch(any, handler);

  int port = s.config.port;
  const bool bound = port == 0 ? (port = server->bind_to_any_port(s.config.address)) > 0
                               : server->bind_to_port(s.config.address, port);
  if (!bound) {
    const bool taken = s.config.port != 0 && PortTaken(s.config.address, s.config.port);
    if (error)
      *error = taken ? fmt::format("port {} is in use", s.config.port)
                     : fmt::format("cannot listen on {}:{}", s.config.address, s.config.port);
    return taken ? ListenResult::PortInUse : ListenResult::Failed;
  }
  {
    std::lock_guard lock(s.mutex);
    s.stopping = false;
  }
  s.port = port;
  s.server = std::move(server);
  s.thread = std::thread([server = s.server.get()] { server->listen_after_bind(); });
  // A stop before the server thread runs would be lost and leave it serving: start counts once it runs.
  for (int i = 0; i < 5000 && !s.server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!s.server->is_running()) {
    Stop();
    if (error) *error = fmt::format("the listener on port {} did not start", port);
    return ListenResult::Failed;
  }
  return ListenResult::Started;
}

void HttpListener::Stop() {
  auto& s = *impl_;
  if (!s.server) return;
  {
    std::lock_guard lock(s.mutex);
    s.stopping = true;
  }
  s.WakeAllWaiting();
  s.server->stop();
  if (s.thread.joinable()) s.thread.join();
  s.server.reset();  // joins the connection threads, which no longer wait
  s.port = 0;
}

bool HttpListener::Running() const { return impl_->server != nullptr; }
uint16_t HttpListener::Port() const { return static_cast<uint16_t>(impl_->port); }

std::unique_ptr<PendingRequest> HttpListener::Poll() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->queue.empty()) return nullptr;
  auto slot = std::move(impl_->queue.front());
  impl_->queue.pop_front();
  return std::make_unique<PendingRequest>(std::move(slot));
}

size_t HttpListener::Waiting() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->queue.size();
}

}  // namespace platform::net
