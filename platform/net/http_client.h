#pragma once
// HTTP and HTTPS client. An exchange has two phases: Send writes the request and returns once the response head
// (status, content type, content length) has arrived; the body is then pulled from the HttpResponse in chunks of
// at most kChunkBytes, possibly on another thread. No status is an error here: 404 or 500 come back as responses.
// HTTPS checks the certificate chain and the host name against the system's authorities plus an optional CA file.
//
// Threads: HttpClient is immutable after construction and usable from any thread. An HttpResponse is used by one
// thread at a time (it may move between threads). The blocking forms block the caller; the Async forms run on the
// client's worker dispatcher and deliver their callback there, or post it to the dispatcher given.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/cancellation.h"
#include "platform/core/dispatcher.h"

namespace platform::net {

inline constexpr size_t kChunkBytes = 1 << 20;  // request bodies are written, and reply bodies read, in these

struct HttpClientConfig {
  std::string ca_file;             // PEM file of authorities trusted on top of the system's; empty for none
  int response_timeout_ms = 5000;  // connecting, and from the last byte of the request to the response head
  int idle_timeout_ms = 5000;      // the longest wait for any single read or write
};

struct HttpRequest {
  std::string url;
  std::string method = "GET";               // "GET", "POST" or "HEAD"
  std::optional<std::string> content_type;  // absent: the request carries no Content-Type header
  std::optional<std::string> body;          // absent: nothing is written (a POST then has an empty body)
  std::optional<int64_t> range_from;        // sends "Range: bytes=N-"
};

enum class NetErrorKind {
  Unresolved,   // the host name does not resolve
  Refused,      // nothing accepts the connection
  TimedOut,     // a time-out of HttpClientConfig ran out
  Certificate,  // the server's certificate is not trusted or does not name the host
  Dropped,      // the connection closed before the exchange was complete
  Cancelled,    // the caller's token was cancelled
  TooLarge,     // a body exceeded the limit the caller set
  Failed,       // any other transport or protocol failure
};

std::string_view NetErrorKindName(NetErrorKind kind);

class NetError : public std::runtime_error {
 public:
  NetError(NetErrorKind kind, const std::string& message, bool no_reply)
      : std::runtime_error(message), kind_(kind), no_reply_(no_reply) {}
  NetErrorKind Kind() const { return kind_; }
  // True when the server gave no reply at all (refused, unresolved, timed out before the head, bad certificate,
  // dropped before the head); false for failures while reading a body and for cancellation.
  bool NoReply() const { return no_reply_; }

 private:
  NetErrorKind kind_;
  bool no_reply_;
};

using ProgressCallback = std::function<void(int64_t done, int64_t total)>;  // total < 0: unknown
// A chunk of a reply body; the bytes are valid only during the call.
using ChunkCallback = std::function<void(const uint8_t* data, size_t size)>;

struct SendOptions {
  ProgressCallback upload_progress;  // after each chunk of the request body: (bytes written, body length)
  CancellationToken cancel;          // checked before sending, before each body chunk and before awaiting the head
};

class HttpResponse {
 public:
  ~HttpResponse();
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;

  int Status() const;
  const std::string& ContentType() const;  // empty when the reply has none
  int64_t ContentLength() const;           // -1 when the reply does not give one
  // The value of a response header (case-free name), the last one when repeated.
  std::optional<std::string> Header(std::string_view name) const;

  // Reads the next part of the body, at most `capacity` bytes (and at most kChunkBytes); 0 at the end.
  // Checks `cancel` first and while it waits for data (a stalled server does not hold a cancelled read). Throws
  // NetError (Cancelled, TimedOut for the idle time-out, Dropped, Failed).
  size_t ReadChunk(uint8_t* buffer, size_t capacity, const CancellationToken& cancel = {});
  // Reads the whole body, calling `progress(received, ContentLength())` after each chunk. More than `max_bytes`
  // fails with TooLarge.
  std::string ReadAll(const ProgressCallback& progress = {}, const CancellationToken& cancel = {},
                      size_t max_bytes = SIZE_MAX);
  // Passes every chunk to `on_chunk` in order, then calls `progress`; the body is never held whole.
  void ReadEach(const ChunkCallback& on_chunk, const ProgressCallback& progress = {},
                const CancellationToken& cancel = {});

 private:
  friend class HttpClient;
  struct Impl;
  explicit HttpResponse(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Where a 206 reply's body starts in the file: the first number of its Content-Range header; nothing without one.
std::optional<int64_t> ContentRangeStart(const HttpResponse& response);

// A whole exchange read into memory.
struct HttpReply {
  int status = 0;
  std::string content_type;
  std::string body;
};

class HttpClient {
 public:
  using SendCallback = std::function<void(std::unique_ptr<HttpResponse> response, std::exception_ptr error)>;
  using FetchCallback = std::function<void(std::optional<HttpReply> reply, std::exception_ptr error)>;
  using DoneCallback = std::function<void(std::exception_ptr error)>;

  // `workers` runs the Async forms; nullptr means WorkerPool::Shared(). It must outlive the client's exchanges.
  explicit HttpClient(HttpClientConfig config = {}, Dispatcher* workers = nullptr);

  const HttpClientConfig& Config() const { return config_; }

  // Writes the request and waits for the response head. Throws NetError (NoReply() tells a missing reply
  // apart), or std::invalid_argument for a method other than GET, POST and HEAD.
  std::unique_ptr<HttpResponse> Send(const HttpRequest& request, const SendOptions& options = {}) const;
  // Send, then ReadAll.
  HttpReply Fetch(const HttpRequest& request, const SendOptions& options = {}, size_t max_body_bytes = SIZE_MAX) const;

  // The same on a worker. Exactly one of response/reply and error is set. With `deliver_to` the callback is
  // posted there (for example the main-thread dispatcher), else it runs on the worker.
  void SendAsync(HttpRequest request, SendOptions options, SendCallback done, Dispatcher* deliver_to = nullptr) const;
  void FetchAsync(HttpRequest request, SendOptions options, FetchCallback done, Dispatcher* deliver_to = nullptr,
                  size_t max_body_bytes = SIZE_MAX) const;
  // Pulls the body of `response` on a worker: `on_chunk` and `progress` run there; `done` (error or null) runs
  // there too, or is posted to `deliver_to`.
  void StreamAsync(std::unique_ptr<HttpResponse> response, ChunkCallback on_chunk, ProgressCallback progress,
                   CancellationToken cancel, DoneCallback done, Dispatcher* deliver_to = nullptr) const;

 private:
  Dispatcher& Workers() const;
  HttpClientConfig config_;
  Dispatcher* workers_;
};

}  // namespace platform::net
