#pragma once
// The wire form of the HTTP/1.1 messages the listener reads and writes (RFC 9112): request heads, body framing,
// chunk-size lines and answer heads. Pure functions of their arguments, any thread. A function that refuses its
// input gives the status to answer it with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net::wire {

inline constexpr size_t kMaxTargetBytes = 8u << 10;
inline constexpr size_t kMaxHeadBytes = 16u << 10;
inline constexpr size_t kMaxHeaderCount = 100;

struct RequestHead {
  std::string method;
  std::string target;                                        // as sent
  int minor_version = 1;                                     // HTTP/1.<minor_version>
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values without surrounding blanks

  // Every value of the header `name` (ASCII case-free), in the order sent.
  std::vector<std::string_view> Values(std::string_view name) const;
};

// Parses the request line and header lines of `head`, which ends before the empty line that closes it.
// 0 on success; else 400 (malformed), 414 (target over kMaxTargetBytes), 431 (more than kMaxHeaderCount
// headers) or 505 (an HTTP version other than 1.0 and 1.1).
int ParseRequestHead(std::string_view head, RequestHead& out);

struct BodyFraming {
  enum class Kind { None, Length, Chunked };
  Kind kind = Kind::None;
  uint64_t length = 0;  // Kind::Length
};
// How the request's body is framed. 0 on success; else 400 (a Content-Length that is not one decimal number, or
// one together with Transfer-Encoding) or 501 (a transfer coding other than chunked).
int FramingOf(const RequestHead& head, BodyFraming& out);

// Whether the client keeps the connection open after the answer: HTTP/1.1 unless it asks to close, HTTP/1.0
// only when it asks to keep it.
bool KeepsAlive(const RequestHead& head);
// Whether the client waits for "100 Continue" before it sends the body.
bool ExpectsContinue(const RequestHead& head);

// The size of a chunk-size line (hexadecimal, extensions after ";" ignored) without its line end; nullopt when it
// is malformed or above 2^48.
std::optional<uint64_t> ParseChunkSize(std::string_view line);

std::string_view ReasonPhrase(int status);
// The head of an answer: status line, Content-Length (for statuses that carry a body), Content-Type only when one
// is given (a type holding control characters is left out), Connection, and the empty line.
enum class Closing { Close, KeepAlive, KeepAliveHttp10 };
std::string AnswerHead(int status, size_t body_length, std::string_view content_type, Closing closing);
// Whether an answer with this status carries a body (not 1xx, 204, 304).
bool StatusHasBody(int status);

}  // namespace platform::net::wire
