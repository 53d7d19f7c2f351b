#pragma once
// A small HTTP server for the local network. Its own threads accept connections, read each request and queue
// it; the main loop takes waiting requests with Poll (never blocking, as many per frame as it likes) and answers
// them. A request that gets no answer within the answer time-out, or is still waiting when the listener stops,
// is answered 503, so no connection thread waits for ever. Bodies over the size limit are refused with 413 and
// clients slower to send than the read time-out are dropped, both without reaching the main loop.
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
  uint16_t port = 0;                  // 0: any free port (see Port())
  std::string address = "0.0.0.0";    // all IPv4 interfaces
  size_t max_body_bytes = 64u << 10;  // larger request bodies are answered 413
  int answer_timeout_ms = 5000;       // how long a request waits for the main loop's answer
  int read_timeout_ms = 5000;         // a client that sends nothing for this long is dropped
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
  std::string content_type;  // empty: no Content-Type is declared by the program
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
