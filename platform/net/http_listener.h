#pragma once
// A small HTTP/1.1 server for the local network. Its own threads accept connections, read each request and queue
// it; the main loop takes waiting requests with Poll (never blocking, as many per frame as it likes) and answers
// them. A request that gets no answer within the answer time-out, or is still waiting when the listener stops,
// is answered 503, so no connection thread waits for ever.
//
// Every request that is well formed reaches the main loop as it was sent, whatever its method and headers (a
// Range header included: the answer is sent as the main loop wrote it). What never reaches it:
//   - a body over max_body_bytes, however it is framed (Content-Length or chunked): 413, then the connection
//     closes; the listener never holds more than the cap of one request body;
//   - a malformed request (400), a request target over 8 KiB (414), a request head over 16 KiB (431), a transfer
//     coding other than chunked (501): answered, then the connection closes;
//   - a client that sends nothing for read_timeout_ms, or whose request head is not complete head_timeout_ms
//     after its first byte (a slow sender holding its connection): the connection closes without an answer;
//   - a connection beyond max_connections, or beyond max_connections_per_client from one address: 503 at once.
// Each connection has a thread of its own, so clients that are slow to send hold their own connections only.
// Connections are kept alive between requests (HTTP/1.1, or HTTP/1.0 asking for it) until the client closes,
// asks to close, or stays silent for read_timeout_ms.
//
// Answers declare their body's length and, only when the main loop names one, its Content-Type; HEAD answers
// carry the head alone.
//
// Threads: construct, Start, Stop, Poll and answer on one thread (the main thread). Stop before destruction is
// not required: the destructor stops.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

struct HttpListenerConfig {
  uint16_t port = 0;                       // 0: any free port (see Port())
  std::string address = "0.0.0.0";         // all IPv4 interfaces
  size_t max_body_bytes = 64u << 10;       // larger request bodies are answered 413
  int answer_timeout_ms = 5000;            // how long a request waits for the main loop's answer
  int read_timeout_ms = 5000;              // a client that sends nothing for this long is dropped
  int head_timeout_ms = 2000;              // a request head must be complete this long after its first byte
  size_t max_connections = 128;            // open connections at once
  size_t max_connections_per_client = 32;  // open connections at once from one address
};

struct ListenerRequest {
  std::string method;
  std::string raw_url;  // the request target exactly as sent: path and query, nothing decoded
  std::string path;     // the path, percent-decoded
  std::vector<std::pair<std::string, std::string>> query;  // decoded ("+" as a space), in the order sent
  std::string body;
  std::string remote_address;

  // Every value of `key`, in query order.
  std::vector<std::string> QueryValues(std::string_view key) const;
};

// The request as the program sees it, from what a connection read: the target kept as sent, its path and query
// split off and decoded. The listener's threads make every request this way; tests and fuzzing make them so without
// a connection.
ListenerRequest MakeListenerRequest(std::string method, std::string target, std::string body,
                                    std::string remote_address = {});

struct ListenerAnswer {
  int status = 200;
  std::string content_type;  // empty: no Content-Type header is sent
  std::string body;
};

struct ListenerSlot;

// One request taken from the queue. Answer it once; one dropped unanswered is answered 500.
class PendingRequest {
 public:
  explicit PendingRequest(std::shared_ptr<ListenerSlot> slot);
  ~PendingRequest();
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  // A request that no connection waits for; its answer stays in it (Answered). Lets request handling run without a
  // socket.
  static std::unique_ptr<PendingRequest> Detached(ListenerRequest request);

  const ListenerRequest& Request() const;
  // Hands the answer to the waiting connection. False when it was answered already or gave up waiting.
  bool Answer(ListenerAnswer answer);
  // The answer given, if any.
  std::optional<ListenerAnswer> Answered() const;

 private:
  std::shared_ptr<ListenerSlot> slot_;
};

enum class ListenResult { Started, PortInUse, Failed };

class HttpListener {
 public:
  explicit HttpListener(HttpListenerConfig config = {});
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds and starts serving. `error` (optional) receives a readable reason on failure.
  ListenResult Start(std::string* error = nullptr);
  void Stop();
  bool Running() const;
  uint16_t Port() const;  // the bound port while running

  // The oldest waiting request, or nullptr when none waits. Never blocks.
  std::unique_ptr<PendingRequest> Poll();
  size_t Waiting() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
