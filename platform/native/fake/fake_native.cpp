// The fake native library: see fake_native.h.
#include "platform/native/fake/fake_native.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/native/native_abi.h"

namespace {

constexpr size_t kMaxCalls = 10000;
// 64 MiB, checked against the length in a received header before memory is reserved for the
// payload.
constexpr uint32_t kMaxWireBytes = 64u << 20;
// Serves as poll timeout and as pause between connection attempts, so it bounds how long an idle
// thread takes to notice its stop flag.
constexpr int kWaitMs = 50;

struct Event {
  int32_t is_temp = 0;
  uint16_t level = 0;
  std::vector<uint8_t> bytes;
};

// One prepared answer to a poll. Event polls use result and size alone; the picture fields are for
// camera polls.
struct ScriptedPoll {
  int32_t result, w, h, fmt, size;
};

bool NetworkFromEnvironment() {
  const char* value = std::getenv("QEV_FAKE_NATIVE_NETWORK");
  return value && std::strcmp(value, "1") == 0;
}

// Everything but the sockets, under one lock.
struct State {
  std::mutex mutex;
  std::deque<Event> queue;
  bool held = false;          // the oldest event was handed out and waits for its finish
  bool head_refused = false;  // the oldest event was refused for its size
  std::deque<ScriptedPoll> event_script, camera_script;
  int32_t get_calls = 0, camera_calls = 0, protocol_errors = 0;
  std::deque<std::string> calls;
  int32_t camera_w = 320, camera_h = 240, camera_fmt = 3;
  bool preview = false;
  int32_t mic_result = 1;
  bool network = NetworkFromEnvironment();
};

// Never destroyed: threads of the network may outlive any static destructor at exit.
State& S() {
  static State* state = new State;
  return *state;
}

// Takes the state's lock itself, as Enqueue does. The mutex is not recursive, so callers must not
// hold it.
void Record(std::string line) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.calls.push_back(std::move(line));
  // Once the log is full the oldest line goes, so index 0 is no longer the first call made and the
  // count stays at 10000.
  if (s.calls.size() > kMaxCalls) s.calls.pop_front();
}

// Two digits a byte, high half first: the bytes 10 and 255 give "0aff". A size of zero gives an
// empty string, unlike a null pointer.
std::string Hex(const uint8_t* bytes, int32_t size) {
  if (!bytes) return "null";
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int32_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

void Enqueue(Event event) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.queue.push_back(std::move(event));
}

// ---- sockets ----

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
    // would end the process by default. send may take fewer bytes than asked, hence the loop.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly size bytes; false at the end of the stream, on an error, or when stop is set.
bool ReadAll(int fd, uint8_t* data, size_t size, const std::atomic<bool>& stop) {
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    // Waits with a timeout instead of blocking in recv, so that stop is seen even when the peer
    // sends nothing.
    const int ready = ::poll(&p, 1, kWaitMs);
    if (stop) return false;
    if (ready <= 0) continue;
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Wire form: payload length in four bytes, the temp flag in one, the level in two, then the
// payload; numbers have their low byte first. 300 bytes at level 258 with the flag set start with
// 44 1 0 0 1 2 1. Any nonzero is_temp travels as 1.
std::vector<uint8_t> Frame(const Event& e) {
  const uint32_t length = static_cast<uint32_t>(e.bytes.size());
  std::vector<uint8_t> out{
      static_cast<uint8_t>(length),       static_cast<uint8_t>(length >> 8),       static_cast<uint8_t>(length >> 16),
      static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(e.is_temp ? 1 : 0), static_cast<uint8_t>(e.level),
      static_cast<uint8_t>(e.level >> 8)};
  out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

// Reverses Frame. After a false result the stream may have stopped in the middle of a frame, so
// the connection cannot be read further and both callers give it up.
bool ReadFrame(int fd, Event& e, const std::atomic<bool>& stop) {
  uint8_t head[7];
  if (!ReadAll(fd, head, sizeof head, stop)) return false;
  // The top byte is widened to unsigned first; shifted as an int, a value from 128 up would reach
  // the sign bit.
  const uint32_t length = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
  if (length > kMaxWireBytes) return false;
  e.is_temp = head[4];
  e.level = static_cast<uint16_t>(head[5] | head[6] << 8);
  e.bytes.resize(length);
  return length == 0 || ReadAll(fd, e.bytes.data(), length, stop);
}

// Relays events between clients: one thread accepts connections and each connection gets a reader
// thread. mutex_ guards the descriptors and the thread list, and also serializes the writes.
class Server {
 public:
  bool Start(int32_t port) {
    std::lock_guard lock(mutex_);
    if (listen_fd_ >= 0) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Binds to the loopback address, so other machines cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
      std::fprintf(stderr, "fake native: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
      ::close(fd);
      return false;
    }
    // With port 0 the system picks a free port; reading the address back gives Port() the real
    // number.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen_fd_ = fd;
    stop_ = false;
    accept_ = std::thread([this] { AcceptLoop(); });
    return true;
  }

  // The shutdown wakes readers that wait for data. The joins run without the lock, because the
  // accept and reader threads take it before they finish. Descriptors are closed after the joins,
  // so no thread can still use a number the system has given to something else. listen_fd_ stays
  // set until then, which makes a Start in between fail.
  void Stop() {
    std::vector<std::thread> readers;
    {
      std::lock_guard lock(mutex_);
      if (listen_fd_ < 0) return;
      stop_ = true;
      for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
      readers.swap(readers_);
    }
    accept_.join();
    for (std::thread& t : readers) t.join();
    std::lock_guard lock(mutex_);
    for (int fd : clients_) ::close(fd);
    clients_.clear();
    ::close(listen_fd_);
    listen_fd_ = -1;
    port_ = 0;
  }

  int32_t Port() {
    std::lock_guard lock(mutex_);
    return port_;
  }
  int32_t Clients() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(clients_.size());
  }

 private:
  void AcceptLoop() {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, kWaitMs) <= 0) continue;
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      // A connection accepted while Stop was taking the lock would miss its shutdown and join, so
      // it is closed here instead of being added.
      if (stop_) {
        ::close(fd);
        break;
      }
      clients_.push_back(fd);
      readers_.emplace_back([this, fd] { ReadLoop(fd); });
    }
  }

  // Every event from a client goes to every client, the sender too.
  void ReadLoop(int fd) {
    Event e;
    while (ReadFrame(fd, e, stop_)) {
      const std::vector<uint8_t> frame = Frame(e);
      // Held for the whole broadcast, so frames from two readers cannot interleave on one socket
      // and no client is closed halfway. A failed write is ignored here; that client's own reader
      // removes it.
      std::lock_guard lock(mutex_);
      for (int client : clients_) WriteAll(client, frame.data(), frame.size());
    }
    std::lock_guard lock(mutex_);
    // During a stop the descriptor belongs to Stop, which closes it; closing it here as well would
    // close it twice.
    if (stop_) return;
    std::erase(clients_, fd);
    ::close(fd);
  }

  std::mutex mutex_;
  int listen_fd_ = -1;
  int32_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread accept_;
  std::vector<std::thread> readers_;
  std::vector<int> clients_;
};

// Keeps one connection on a thread of its own, which connects, retries and reads, while Send
// writes from the caller's thread. fd_ is set just while connected; events sent before that wait
// in outbox_.
class Client {
 public:
  bool Start(std::string address, int32_t port) {
    std::lock_guard lock(mutex_);
    // The thread stays joinable until Stop, so this refuses a second Start even while the client
    // is still trying to connect.
    if (thread_.joinable()) return false;
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
      std::fprintf(stderr, "fake native: \"%s\" is not an IPv4 address\n", address.c_str());
      return false;
    }
    stop_ = false;
    thread_ = std::thread([this, parsed, port] { Run(parsed, port); });
    return true;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      if (!thread_.joinable()) return;
      stop_ = true;
      if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }
    // Joined without the lock, since Run needs it to close the descriptor on its way out.
    thread_.join();
    std::lock_guard lock(mutex_);
    // Events that never found a connection are dropped, so they do not appear in a later session.
    outbox_.clear();
  }

  // Holding the lock across the choice and the write keeps the order: Run publishes fd_ and
  // empties the outbox under the same lock, so a new event cannot overtake the waiting ones.
  void Send(const Event& e) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
      const std::vector<uint8_t> frame = Frame(e);
      WriteAll(fd_, frame.data(), frame.size());
    } else {
      outbox_.push_back(e);
    }
  }

  bool Started() {
    std::lock_guard lock(mutex_);
    return thread_.joinable();
  }
  bool Connected() {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
  }

 private:
  void Run(in_addr host, int32_t port);

  std::mutex mutex_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int fd_ = -1;
  std::deque<Event> outbox_;
};

struct Network {
  Server server;
  Client client;
};

// Left undestroyed on purpose, like the state: destroying a std::thread that is still joinable
// would terminate the process.
Network& N() {
  static Network* network = new Network;
  return *network;
}

// Connects again whenever the connection is lost, until stop_ is set. The port is looked up anew
// on each attempt, so a client started with port 0 before the server just keeps trying.
void Client::Run(in_addr host, int32_t port) {
  while (!stop_) {
    // Port 0 means the server of this library, wherever it listens.
    const int32_t target = port == 0 ? N().server.Port() : port;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(target));
    address.sin_addr = host;
    if (target == 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      fd_ = fd;
      for (const Event& e : outbox_) {
        const std::vector<uint8_t> frame = Frame(e);
        WriteAll(fd_, frame.data(), frame.size());
      }
      outbox_.clear();
    }
    // Reused for each frame although its contents are moved away: ReadFrame sets all three fields
    // again.
    Event e;
    while (ReadFrame(fd, e, stop_)) Enqueue(std::move(e));
    // Closing and clearing fd_ under one lock keeps Send from writing to a closed descriptor.
    std::lock_guard lock(mutex_);
    ::close(fd);
    fd_ = -1;
  }
}

// Draws a white border around four quadrants: red and green on top, blue and yellow below, so a
// swapped channel or a flipped picture shows at once. Formats 1 and 3 take three bytes a pixel,
// the others four with alpha 255; formats 2 and 3 store blue first. The border is a fortieth of
// the shorter side, at least one pixel: 6 for 320 by 240.
void FillPattern(uint8_t* out, int32_t w, int32_t h, int32_t fmt) {
  const int bytes = fmt == 1 || fmt == 3 ? 3 : 4;
  const bool bgr = fmt == 2 || fmt == 3;
  const int border = std::max(1, std::min(w, h) / 40);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x, out += bytes) {
      uint8_t r = 255, g = 255, b = 255;
      if (x >= border && y >= border && x < w - border && y < h - border) {
        const bool left = x < w / 2, top = y < h / 2;
        r = (left && top) || (!left && !top) ? 255 : 0;
        g = !left ? 255 : 0;
        b = left && !top ? 255 : 0;
      }
      out[0] = bgr ? b : r;
      out[1] = g;
      out[2] = bgr ? r : b;
      if (bytes == 4) out[3] = 255;
    }
}

}  // namespace

extern "C" {

// ---- the library's functions ----

int32_t Native_startEventServer(int32_t port) {
  Record("startEventServer port=" + std::to_string(port));
  bool network;
  {
    std::lock_guard lock(S().mutex);
    network = S().network;
  }
  // With the network off the call is just recorded and succeeds. The state's lock has been
  // released before the server's is taken.
  return network && !N().server.Start(port) ? -1 : 0;
}

int32_t Native_startEventClient(const char* address, int32_t port, uint8_t role) {
  Record(std::string("startEventClient address=") + (address ? address : "null") + " port=" + std::to_string(port) +
         " role=" + std::to_string(role));
  bool network;
  {
    std::lock_guard lock(S().mutex);
    network = S().network;
  }
  return network && (!address || !N().client.Start(address, port)) ? -1 : 0;
}

int32_t Native_sendEvent(int32_t is_temp, uint16_t level, const uint8_t* bytes, int32_t size) {
  Record("sendEvent is_temp=" + std::to_string(is_temp) + " level=" + std::to_string(level) +
         " size=" + std::to_string(size));
  if (size < 0 || (size > 0 && !bytes)) return -1;
  Event e{is_temp, level, std::vector<uint8_t>(bytes, bytes + size)};
  // A started client sends the event out, and it comes back through a server that echoes to its
  // senders. Without one it goes straight into the local queue, so the sender receives its own
  // event either way.
  if (N().client.Started()) N().client.Send(e);
  else Enqueue(std::move(e));
  return 0;
}

// Hands out the oldest event but leaves it in the queue until finishEvent. Returns 0 with an
// event, -11 when there is none to give and -12 when the buffer is too small.
int32_t Native_getEvent(int32_t* is_temp, uint16_t* level, uint8_t* buffer, int32_t* size, int32_t max_size) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  ++s.get_calls;
  // Scripted answers come before the real queue and are used up one per call. They set the size
  // alone and leave the queue and the held flag as they were.
  if (!s.event_script.empty()) {
    const ScriptedPoll scripted = s.event_script.front();
    s.event_script.pop_front();
    *size = scripted.size;
    return scripted.result;
  }
  // Polling again before finishEvent breaks the protocol; it is counted for
  // FakeNative_protocolErrors and answered as if nothing were waiting.
  if (s.held) {
    ++s.protocol_errors;
    return -11;
  }
  if (s.queue.empty()) return -11;
  const Event& head = s.queue.front();
  *size = static_cast<int32_t>(head.bytes.size());
  if (*size > max_size) {
    // The size is already reported, so the caller can choose: for 100 bytes and a limit of 64, a
    // retry with 100 gets the event, while finishEvent discards it.
    s.head_refused = true;
    return -12;
  }
  if (*size > 0) std::memcpy(buffer, head.bytes.data(), head.bytes.size());
  *is_temp = head.is_temp;
  *level = head.level;
  s.held = true;
  s.head_refused = false;
  return 0;
}

int32_t Native_finishEvent(void) {
  Record("finishEvent");
  State& s = S();
  std::lock_guard lock(s.mutex);
  // Removes the head just when it was handed out or refused, so a stray finish cannot drop an
  // event that nobody has seen.
  if ((s.held || s.head_refused) && !s.queue.empty()) s.queue.pop_front();
  s.held = s.head_refused = false;
  return 0;
}

int32_t Native_setCameraTask(int32_t role, const char* task, const uint8_t* param, int32_t size) {
  const std::string name = task ? task : "null";
  Record("setCameraTask role=" + std::to_string(role) + " task=" + name + " param=" + Hex(param, size) +
         " size=" + std::to_string(size));
  // Ends the preview whatever the role; other task names are recorded without further effect.
  if (name == "NONE") {
    std::lock_guard lock(S().mutex);
    S().preview = false;
  }
  return 0;
}

int32_t Native_setPreviewTask(void) {
  Record("setPreviewTask");
  std::lock_guard lock(S().mutex);
  S().preview = true;
  return 0;
}

int32_t Native_switchNextCamera(void) {
  Record("switchNextCamera");
  return 0;
}

int32_t Native_setTangram(const char* target) {
  Record(std::string("setTangram target=") + (target ? target : "null"));
  return 0;
}

int32_t Native_getCameraTexture(int32_t id, int32_t* w, int32_t* h, int32_t* fmt, int32_t* size, uint8_t* buffer,
                                int32_t max_size) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  ++s.camera_calls;
  if (!s.camera_script.empty()) {
    const ScriptedPoll scripted = s.camera_script.front();
    s.camera_script.pop_front();
    *w = scripted.w;
    *h = scripted.h;
    *fmt = scripted.fmt;
    *size = scripted.size;
    return scripted.result;
  }
  // Only id 0 has a picture, and not before setPreviewTask has been called.
  if (id != 0) return -2;
  if (!s.preview) return -11;
  *w = s.camera_w;
  *h = s.camera_h;
  *fmt = s.camera_fmt;
  *size = s.camera_w * s.camera_h * (s.camera_fmt == 1 || s.camera_fmt == 3 ? 3 : 4);
  // Dimensions, format and size are set before this refusal, so the caller learns what to
  // allocate: 320 by 240 in format 3 needs 230400 bytes.
  if (*size > max_size) return -12;
  FillPattern(buffer, s.camera_w, s.camera_h, s.camera_fmt);
  return 0;
}

int32_t Native_setMicTask(int32_t role, const char* task, const uint8_t* param, int32_t size) {
  Record("setMicTask role=" + std::to_string(role) + " task=" + (task ? task : "null") + " param=" + Hex(param, size) +
         " size=" + std::to_string(size));
  std::lock_guard lock(S().mutex);
  return S().mic_result;
}

// ---- control ----

int32_t FakeNative_reset(void) {
  // The threads are stopped before the lock is taken. The client's thread takes it in Enqueue, so
  // joining while holding it could deadlock, and a late event could otherwise land in the emptied
  // queue.
  N().client.Stop();
  N().server.Stop();
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.queue.clear();
  s.held = s.head_refused = false;
  s.event_script.clear();
  s.camera_script.clear();
  s.get_calls = s.camera_calls = s.protocol_errors = 0;
  s.calls.clear();
  s.camera_w = 320;
  s.camera_h = 240;
  s.camera_fmt = 3;
  s.preview = false;
  s.mic_result = 1;
  s.network = NetworkFromEnvironment();
  return 0;
}

int32_t FakeNative_callCount(void) {
  std::lock_guard lock(S().mutex);
  return static_cast<int32_t>(S().calls.size());
}

// Returns the full length of the line without its terminator, even when the copy was cut: a
// 20-character line with max_size 10 yields 9 characters, a zero byte and the result 20. A null
// buffer just asks for the length.
int32_t FakeNative_call(int32_t index, char* buffer, int32_t max_size) {
  std::lock_guard lock(S().mutex);
  if (index < 0 || static_cast<size_t>(index) >= S().calls.size()) return -1;
  const std::string& line = S().calls[static_cast<size_t>(index)];
  if (buffer && max_size > 0) {
    const size_t n = std::min(line.size(), static_cast<size_t>(max_size - 1));
    std::memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(line.size());
}

int32_t FakeNative_getEventCalls(void) {
  std::lock_guard lock(S().mutex);
  return S().get_calls;
}

int32_t FakeNative_protocolErrors(void) {
  std::lock_guard lock(S().mutex);
  return S().protocol_errors;
}

int32_t FakeNative_scriptGetEvent(int32_t result, int32_t size) {
  std::lock_guard lock(S().mutex);
  S().event_script.push_back({result, 0, 0, 0, size});
  return 0;
}

int32_t FakeNative_queueEvent(int32_t is_temp, uint16_t level, const uint8_t* bytes, int32_t size) {
  if (size < 0 || (size > 0 && !bytes)) return -1;
  // Goes to the local queue even when a client is started, and leaves no line in the call log.
  Enqueue({is_temp, level, std::vector<uint8_t>(bytes, bytes + size)});
  return 0;
}

int32_t FakeNative_pendingEvents(void) {
  std::lock_guard lock(S().mutex);
  return static_cast<int32_t>(S().queue.size());
}

int32_t FakeNative_setCameraFrame(int32_t w, int32_t h, int32_t fmt) {
  // The upper limits also keep the byte count within int32_t: 4096 by 4096 at four bytes is
  // 67108864.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || fmt < 0 || fmt > 3) return -1;
  std::lock_guard lock(S().mutex);
  S().camera_w = w;
  S().camera_h = h;
  S().camera_fmt = fmt;
  return 0;
}

int32_t FakeNative_scriptCameraTexture(int32_t result, int32_t w, int32_t h, int32_t fmt, int32_t size) {
  std::lock_guard lock(S().mutex);
  // Returned as given, once and in order of scripting, with the caller's buffer left untouched.
  S().camera_script.push_back({result, w, h, fmt, size});
  return 0;
}

int32_t FakeNative_getCameraTextureCalls(void) {
  std::lock_guard lock(S().mutex);
  return S().camera_calls;
}

int32_t FakeNative_setMicResult(int32_t result) {
  std::lock_guard lock(S().mutex);
  S().mic_result = result;
  return 0;
}

int32_t FakeNative_useNetwork(int32_t on) {
  std::lock_guard lock(S().mutex);
  // Read when a server or client is started; those already running carry on.
  S().network = on != 0;
  return 0;
}

// The port really bound, or 0 while no server runs.
int32_t FakeNative_serverPort(void) { return N().server.Port(); }
int32_t FakeNative_serverClients(void) { return N().server.Clients(); }
int32_t FakeNative_clientConnected(void) { return N().client.Connected() ? 1 : 0; }

}  // extern "C"
