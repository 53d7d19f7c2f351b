#pragma once
// Reading one request of a connection from its bytes as they arrive: the head within its time-out and size caps,
// then the body however it is framed (Content-Length or chunked), never more than the body cap. The listener reads
// its sockets through it; whatever else has bytes to offer (tests, fuzzing) reads requests the same way, without a
// socket. A stream and its reads belong to one thread.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/http_listener.h"
#include "platform/net/http_wire.h"

namespace platform::net {

// Where a request's bytes come from.
class RequestStream {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Fill { Ready, Closed, TimedOut };

  virtual ~RequestStream() = default;
  // Appends what has arrived to Buffer(), waiting until `deadline` at the latest (Clock::time_point::max(): as long
  // as the stream's own silence limit allows).
  virtual Fill More(Clock::time_point deadline) = 0;
  // Sends bytes to the client (the interim answer to "Expect: 100-continue"); false when it went away.
  virtual bool Send(std::string_view bytes) = 0;

  // Reads until at least `count` bytes are buffered; false when the client stopped or went silent first.
  bool Need(size_t count);
  // The next line of the buffer without its CRLF, read as needed; nullopt when it does not come or is longer than
  // max_length.
  std::optional<std::string> Line(size_t max_length);
  // Received and not yet consumed.
  std::string& Buffer() { return buffer_; }

 private:
  std::string buffer_;
};

// What reading one request gave: a request, an answer to refuse it with (the connection then closes), or a client
// that went away or was too slow (closed without an answer).
struct ReadOutcome {
  enum class Kind { Request, Refused, Dropped } kind = Kind::Dropped;
  int status = 0;  // Refused
  wire::RequestHead head;
  std::string body;
};

// Reads the next request of the stream under config's caps and time-outs (max_body_bytes, head_timeout_ms).
ReadOutcome ReadRequest(RequestStream& stream, const HttpListenerConfig& config);

}  // namespace platform::net
