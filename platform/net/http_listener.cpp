/*
 * Accepts HTTP connections on an IPv4 socket and hands their requests to a main loop that polls
 * for them. An acceptor thread starts one thread per admitted connection; that thread reads a
 * request, queues it in a shared slot and sleeps until the slot is answered, times out or is given
 * up at shutdown. Poll hands out the oldest queued slot wrapped in a PendingRequest, whose Answer
 * wakes the connection thread to write the reply. The listener's mutex guards the queue and the
 * connection list, while each slot has its own mutex; the two are never held together.
 */
#include "platform/net/http_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/net/http_request_reader.h"
#include "platform/net/http_wire.h"

namespace platform::net {

// The meeting point of a connection thread and a PendingRequest, kept alive by whichever lets go
// last. The request is filled in before the slot is shared, so it is read without the mutex;
// answer and given_up are guarded by it. At most one of the two is ever set, and whichever comes
// first is final.
struct ListenerSlot {
  ListenerRequest request;
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<ListenerAnswer> answer;
  bool given_up = false;  // the connection stopped waiting
};

// Keeps repeated keys in query order: for "a=1&b=2&a=3" the key "a" gives "1" and "3". Without a
// match the result is empty.
std::vector<std::string> ListenerRequest::QueryValues(std::string_view key) const {
  std::vector<std::string> values;
  for (const auto& [k, v] : query)
    if (k == key) values.push_back(v);
  return values;
}

PendingRequest::PendingRequest(std::shared_ptr<ListenerSlot> slot) : slot_(std::move(slot)) {}
// A request dropped without an answer gets a 500, so its connection need not sit out the answer
// time-out. After an earlier Answer this call changes nothing.
PendingRequest::~PendingRequest() { Answer({.status = 500, .content_type = {}, .body = {}}); }
const ListenerRequest& PendingRequest::Request() const { return slot_->request; }

// The slot joins no listener's queue, so no connection waits on it; an answer given to it is
// simply stored and can be read back with Answered.
std::unique_ptr<PendingRequest> PendingRequest::Detached(ListenerRequest request) {
  auto slot = std::make_shared<ListenerSlot>();
  slot->request = std::move(request);
  return std::make_unique<PendingRequest>(std::move(slot));
}

std::optional<ListenerAnswer> PendingRequest::Answered() const {
  std::lock_guard lock(slot_->mutex);
  return slot_->answer;
}

// The first answer wins. False means that the answer was discarded, because one was already given
// or the connection stopped waiting.
bool PendingRequest::Answer(ListenerAnswer answer) {
  std::lock_guard lock(slot_->mutex);
  if (slot_->answer || slot_->given_up) return false;
  slot_->answer = std::move(answer);
  slot_->answered.notify_all();
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxRequestsPerConnection = 100;
constexpr size_t kReadChunk = 16u << 10;
// After a refusal the client may still be sending: what arrives is read and dropped for a while, so that the
// answer is not lost to a reset, but never for long.
constexpr milliseconds kLingerTime{1000};
constexpr size_t kLingerBytes = 1u << 20;

// Splits first and decodes afterwards, so an escaped '&' or '=' stays inside its key or value.
// Empty items are skipped, a key without '=' gets an empty value, and only the first '='
// separates: "a=1&&b&c=x=y" gives (a, 1), (b, empty) and (c, x=y).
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

// For the target "/a%20b?x=1", raw_url keeps the text as received, path becomes "/a b" and query
// holds (x, 1). Without a '?' the whole target is the path, since substr takes npos as "to the
// end".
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

// One accepted socket, read with deadlines. The socket is closed by its owner.
class Connection final : public RequestStream {
 public:
  Connection(int fd, int read_timeout_ms) : fd_(fd), read_timeout_(read_timeout_ms) {}

  // Never waits longer than the read time-out without a byte.
  Fill More(Clock::time_point deadline) override {
    const Clock::time_point silence = Clock::now() + read_timeout_;
    // The earlier limit wins: with 8 s left to the deadline and a read time-out of 5 s, silence
    // ends the wait after 5 s. The limit is fixed before the loop, so interrupted polls do not
    // extend it.
    const Clock::time_point until = std::min(deadline, silence);
    for (;;) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      if (left <= 0) return Fill::TimedOut;
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Fill::Closed;
      if (ready == 0) continue;
      char chunk[kReadChunk];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      // Zero means the peer has finished sending; it is reported like a read error.
      if (n <= 0) return Fill::Closed;
      Buffer().append(chunk, static_cast<size_t>(n));
      return Fill::Ready;
    }
  }

  bool Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      // A send that runs into the socket's SO_SNDTIMEO also lands here, possibly after part of the
      // bytes went out, so the connection cannot be used for another answer.
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Ends the sending side, then reads and drops what the client still sends, for a bounded time.
  void Linger() {
    ::shutdown(fd_, SHUT_WR);
    const Clock::time_point until = Clock::now() + kLingerTime;
    // The size is checked before each read, so the last chunk may pass the limit slightly. A
    // client that falls silent or closes ends the loop sooner.
    for (size_t dropped = 0; dropped < kLingerBytes;) {
      Buffer().clear();
      if (More(until) != Fill::Ready) return;
      dropped += Buffer().size();
    }
  }

 private:
  int fd_;
  milliseconds read_timeout_;
};

void SetTimeout(int fd, int option, int timeout_ms) {
  // Splits into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

}  // namespace

// The mutex guards queue, waiting, open and stopping. The descriptors and the port are set before
// the acceptor starts and reset after it has been joined, so the accept loop reads them without
// the lock.
struct HttpListener::Impl {
  // Held in a std::list because each connection thread keeps an iterator to its own entry, which
  // must survive insertions and removals of others.
  struct Open {
    std::thread thread;
    int fd = -1;  // -1 once the connection closed
    std::string address;
    bool done = false;
  };

  HttpListenerConfig config;
  int listen_fd = -1;
  int wake[2] = {-1, -1};  // the accept loop's stop signal
  std::thread acceptor;
  uint16_t port = 0;

  mutable std::mutex mutex;
  std::deque<std::shared_ptr<ListenerSlot>> queue;
  std::vector<std::shared_ptr<ListenerSlot>> waiting;  // every slot whose connection still waits
  std::list<Open> open;                                // connection threads, finished ones until reaped
  bool stopping = false;

  // Queues the request for the main loop and waits for its answer; nothing when none came in time.
  std::optional<ListenerAnswer> Exchange(ListenerRequest request) {
    auto slot = std::make_shared<ListenerSlot>();
    slot->request = std::move(request);
    {
      std::lock_guard lock(mutex);
      // Stop sets this flag before it wakes the waiting slots, so a request either is refused here
      // or is already in `waiting` when they are woken.
      if (stopping) return std::nullopt;
      queue.push_back(slot);
      waiting.push_back(slot);
    }
    std::optional<ListenerAnswer> answer;
    {
      std::unique_lock lock(slot->mutex);
      slot->answered.wait_for(lock, milliseconds(config.answer_timeout_ms),
                              [&] { return slot->answer.has_value() || slot->given_up; });
      // Decided under the slot's mutex: an answer arriving at the last moment is either used or
      // refused, and Answer tells its caller which.
      if (!slot->answer) slot->given_up = true;
      answer = slot->answer;
    }
    std::lock_guard lock(mutex);
    // A request that timed out before Poll took it must leave the queue, or the main loop would
    // work on something nobody waits for.
    std::erase(queue, slot);
    std::erase(waiting, slot);
    return answer;
  }

  void Serve(int fd, const std::string& address) {
    Connection c(fd, config.read_timeout_ms);
    for (int served = 1; served <= kMaxRequestsPerConnection; ++served) {
      ReadOutcome read = ReadRequest(c, config);
      if (read.kind == ReadOutcome::Kind::Dropped) return;
      if (read.kind == ReadOutcome::Kind::Refused) {
        c.Send(wire::AnswerHead(read.status, 0, {}, wire::Closing::Close));
        c.Linger();
        return;
      }
      const bool head_only = read.head.method == "HEAD";
      // The last permitted request, number 100, is answered with Close, so the client learns that
      // the connection ends. This and the lines around it read the head before its strings are
      // moved into the request.
      bool keep = wire::KeepsAlive(read.head) && served < kMaxRequestsPerConnection;
      const int minor_version = read.head.minor_version;
      const ListenerAnswer answer =
          Exchange(MakeListenerRequest(std::move(read.head.method), std::move(read.head.target), std::move(read.body),
                                       address))
              .value_or(ListenerAnswer{.status = 503, .content_type = {}, .body = {}});
      {
        std::lock_guard lock(mutex);
        // Looked up again after the wait, because Stop may have begun meanwhile; the answer then
        // announces the close.
        keep = keep && !stopping;
      }
      const wire::Closing closing = !keep                ? wire::Closing::Close
                                    : minor_version == 0 ? wire::Closing::KeepAliveHttp10
                                                         : wire::Closing::KeepAlive;
      // HEAD and bodiless statuses send the head alone, though the head is still built with the
      // size of the answer's body.
      const bool with_body = !head_only && wire::StatusHasBody(answer.status);
      std::string bytes = wire::AnswerHead(answer.status, answer.body.size(), answer.content_type, closing);
      if (with_body) bytes += answer.body;
      if (!c.Send(bytes) || !keep) return;
    }
  }

  void Run(std::list<Open>::iterator self) {
    Serve(self->fd, self->address);
    std::lock_guard lock(mutex);
    ::close(self->fd);
    self->fd = -1;
    self->done = true;
  }

  // Joins the threads of connections that have ended.
  void Reap() {
    std::list<Open> ended;
    {
      std::lock_guard lock(mutex);
      for (auto it = open.begin(); it != open.end();) {
        auto next = std::next(it);
        // Splicing moves the entry into the other list, which is why its successor was fetched
        // first.
        if (it->done) ended.splice(ended.end(), open, it);
        it = next;
      }
    }
    // Joined outside the lock so that a thread still winding down does not hold up the other
    // connections. Ended threads stay in `open` until the next accepted connection or Stop.
    for (Open& o : ended) o.thread.join();
  }

  // Takes over the descriptor: it is either closed here with a 503 or handed to a new connection
  // thread. The refusal is sent without blocking, since it runs on the accept thread under the
  // lock.
  void Admit(int fd, const sockaddr_in& peer) {
    const std::string address = AddressText(peer);
    std::lock_guard lock(mutex);
    const size_t from_client = static_cast<size_t>(
        std::count_if(open.begin(), open.end(), [&](const Open& o) { return !o.done && o.address == address; }));
    const size_t total =
        static_cast<size_t>(std::count_if(open.begin(), open.end(), [](const Open& o) { return !o.done; }));
    if (stopping || total >= config.max_connections || from_client >= config.max_connections_per_client) {
      const std::string busy = wire::AnswerHead(503, 0, {}, wire::Closing::Close);
      ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
      return;
    }
    SetTimeout(fd, SO_SNDTIMEO, config.read_timeout_ms);  // a client that does not read cannot hold a write
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The entry comes first because the thread works on it. The lock is held until the thread
    // object is stored, and Run needs the same lock to set `done`, so Reap cannot find an ended
    // entry without its thread.
    auto it = open.insert(open.end(), Open{.thread = {}, .fd = fd, .address = address, .done = false});
    it->thread = std::thread([this, it] { Run(it); });
  }

  void AcceptLoop() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      // After an interrupted poll both revents are still zero, so the loop just polls again. The
      // stop signal is looked at before new connections.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors: wait a little rather than spin until connections end.
        if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(milliseconds(10));
        continue;
      }
      Reap();
      Admit(fd, peer);
    }
  }

  void WakeAllWaiting() {
    std::vector<std::shared_ptr<ListenerSlot>> slots;
    {
      std::lock_guard lock(mutex);
      // Copied so that the slots are locked after the listener's mutex is released. Slots already
      // answered keep their answer, and their connections still send it.
      slots = waiting;
      queue.clear();
    }
    for (auto& slot : slots) {
      std::lock_guard lock(slot->mutex);
      if (!slot->answer) slot->given_up = true;
      slot->answered.notify_all();
    }
  }

  void CloseSockets() {
    for (int* fd : {&listen_fd, &wake[0], &wake[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
};

HttpListener::HttpListener(HttpListenerConfig config) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
}

HttpListener::~HttpListener() { Stop(); }

ListenResult HttpListener::Start(std::string* error) {
  Impl& s = *impl_;
  if (s.listen_fd >= 0) return ListenResult::Started;
  // The reason is formatted before this runs, so closing the sockets cannot disturb the errno it
  // reports. Afterwards listen_fd is -1 and Start may be tried again.
  auto fail = [&](ListenResult result, std::string reason) {
    s.CloseSockets();
    if (error) *error = std::move(reason);
    return result;
  };
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(s.config.port);
  if (::inet_pton(AF_INET, s.config.address.c_str(), &address.sin_addr) != 1)
    return fail(ListenResult::Failed, fmt::format("\"{}\" is no IPv4 address", s.config.address));
  s.listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s.listen_fd < 0) return fail(ListenResult::Failed, fmt::format("no socket: {}", std::strerror(errno)));
  const int yes = 1;
  ::setsockopt(s.listen_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(s.listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EADDRINUSE) return fail(ListenResult::PortInUse, fmt::format("port {} is in use", s.config.port));
    return fail(ListenResult::Failed,
                fmt::format("cannot listen on {}:{}: {}", s.config.address, s.config.port, std::strerror(errno)));
  }
  // Reads back the bound address, which gives the real port when the configured one is 0 and the
  // system chose it.
  socklen_t length = sizeof address;
  if (::listen(s.listen_fd, 64) != 0 ||
      ::getsockname(s.listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(s.wake, O_CLOEXEC) != 0)
    return fail(ListenResult::Failed,
                fmt::format("cannot listen on {}:{}: {}", s.config.address, s.config.port, std::strerror(errno)));
  s.port = ntohs(address.sin_port);
  {
    std::lock_guard lock(s.mutex);
    // Cleared so that a listener can be started again after Stop.
    s.stopping = false;
  }
  s.acceptor = std::thread([&s] { s.AcceptLoop(); });
  return ListenResult::Started;
}

// The order matters: the flag turns new requests away, joining the acceptor ends additions to
// `open`, and only then are the waiting and reading connections woken and joined. The sockets
// close last, when no thread uses them. Does nothing when not running.
void HttpListener::Stop() {
  Impl& s = *impl_;
  if (s.listen_fd < 0) return;
  {
    std::lock_guard lock(s.mutex);
    s.stopping = true;
  }
  const char stop = 1;
  while (::write(s.wake[1], &stop, 1) < 0 && errno == EINTR) {
  }
  s.acceptor.join();
  s.WakeAllWaiting();
  {
    // Connection threads waiting for a client's bytes wake at once; those woken from waiting for an answer can
    // still send their 503.
    std::lock_guard lock(s.mutex);
    for (const Impl::Open& o : s.open)
      if (o.fd >= 0) ::shutdown(o.fd, SHUT_RD);
  }
  // Joined without the mutex, because each connection thread needs it to finish; the list itself
  // no longer changes once the acceptor is gone.
  for (Impl::Open& o : s.open) o.thread.join();
  s.open.clear();
  s.CloseSockets();
  s.port = 0;
}

bool HttpListener::Running() const { return impl_->listen_fd >= 0; }
uint16_t HttpListener::Port() const { return impl_->port; }

// Never blocks; null means nothing is queued. The slot stays in `waiting`, so a time-out or Stop
// can still give it up while the caller works on it.
std::unique_ptr<PendingRequest> HttpListener::Poll() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->queue.empty()) return nullptr;
  auto slot = std::move(impl_->queue.front());
  impl_->queue.pop_front();
  return std::make_unique<PendingRequest>(std::move(slot));
}

// Counts requests not yet taken by Poll; those being worked on are not included.
size_t HttpListener::Waiting() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->queue.size();
}

}  // namespace platform::net
