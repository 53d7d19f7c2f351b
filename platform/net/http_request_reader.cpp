/*
 * Takes one request at a time out of a connection's bytes: ReadRequest finds the end of the head,
 * has it and its framing parsed, then collects the body by length or chunk by chunk. All steps
 * share the stream's buffer and erase from its front just what they have consumed, so bytes of a
 * following request that came early wait for the next call. After a refusal or a drop the buffer
 * may stop in the middle of a message, so the stream can't be read on.
 */
#include "platform/net/http_request_reader.h"

#include <cstdint>
#include <utility>

namespace platform::net {
namespace {

using Clock = RequestStream::Clock;
using Fill = RequestStream::Fill;
using std::chrono::milliseconds;

constexpr size_t kMaxChunkLine = 4u << 10;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

ReadOutcome Refused(int status) { return {ReadOutcome::Kind::Refused, status, {}, {}}; }
ReadOutcome Dropped() { return {}; }

// The body of a chunked request, capped at max_bytes whatever the sizes of its chunks; trailers are dropped.
ReadOutcome ReadChunked(RequestStream& c, ReadOutcome request, size_t max_bytes) {
  for (;;) {
    const std::optional<std::string> line = c.Line(kMaxChunkLine);
    // Line gives nullopt for two causes, told apart by the buffer: more than the limit held
    // without a line end is a malformed request, anything less means the client stopped sending.
    if (!line) return c.Buffer().size() > kMaxChunkLine ? Refused(400) : Dropped();
    const std::optional<uint64_t> size = wire::ParseChunkSize(*line);
    if (!size) return Refused(400);
    if (*size == 0) break;
    // Tested before Need, so an oversized chunk is refused on its announced size and not buffered
    // first. The body never exceeds max_bytes, so the subtraction can't wrap: with a cap of 65536
    // and 65000 bytes held, a chunk of 537 is refused and one of 536 passes.
    if (*size > max_bytes - request.body.size()) return Refused(413);
    if (!c.Need(*size + 2)) return Dropped();
    if (c.Buffer().compare(*size, 2, "\r\n") != 0) return Refused(400);
    request.body.append(c.Buffer(), 0, *size);
    c.Buffer().erase(0, *size + 2);
  }
  for (size_t trailers = 0;;) {
    const std::optional<std::string> line = c.Line(wire::kMaxHeadBytes);
    if (!line) return Dropped();
    if (line->empty()) return request;
    if ((trailers += line->size()) > wire::kMaxHeadBytes) return Refused(431);
  }
}

}  // namespace

ReadOutcome ReadRequest(RequestStream& c, const HttpListenerConfig& config) {
  std::string& buffer = c.Buffer();
  // Between requests a client may stay silent up to the read time-out; once the head starts it must be complete
  // within the head time-out, however slowly its bytes trickle in.
  if (buffer.empty() && c.More(Clock::time_point::max()) != Fill::Ready) return Dropped();
  // Bytes left over from the previous read skip the wait above; for them the time-out counts from
  // this call.
  const Clock::time_point head_deadline = Clock::now() + milliseconds(config.head_timeout_ms);
  size_t head_end = std::string::npos;
  for (size_t searched = 0; (head_end = buffer.find("\r\n\r\n", searched)) == std::string::npos;) {
    if (buffer.size() > wire::kMaxHeadBytes) return Refused(431);
    // The closing blank line may be split between two reads, so the last three bytes are searched
    // again: with 50 bytes ending in "\r\n\r", the next search starts at 47.
    searched = buffer.size() < 3 ? 0 : buffer.size() - 3;
    if (c.More(head_deadline) != Fill::Ready) return Dropped();
  }
  // One read can bring both the excess and the end of the head, which the check inside the loop
  // doesn't see.
  if (head_end > wire::kMaxHeadBytes) return Refused(431);
  ReadOutcome request{ReadOutcome::Kind::Request, 0, {}, {}};
  if (int status = wire::ParseRequestHead(std::string_view(buffer).substr(0, head_end), request.head))
    return Refused(status);
  buffer.erase(0, head_end + 4);

  wire::BodyFraming framing;
  if (int status = wire::FramingOf(request.head, framing)) return Refused(status);
  // Refused before "100 Continue" goes out, so a client that waits for it never sends the
  // oversized body. Chunked bodies announce no total and are capped while they are read.
  if (framing.kind == wire::BodyFraming::Kind::Length && framing.length > config.max_body_bytes) return Refused(413);
  if (framing.kind != wire::BodyFraming::Kind::None && wire::ExpectsContinue(request.head) && !c.Send(kContinue))
    return Dropped();
  if (framing.kind == wire::BodyFraming::Kind::Chunked)
    return ReadChunked(c, std::move(request), config.max_body_bytes);
  if (framing.kind == wire::BodyFraming::Kind::Length) {
    const auto length = static_cast<size_t>(framing.length);
    if (!c.Need(length)) return Dropped();
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
  }
  return request;
}

// Bytes already buffered count, and nothing is consumed: the caller erases what it uses.
bool RequestStream::Need(size_t count) {
  while (buffer_.size() < count)
    if (More(Clock::time_point::max()) != Fill::Ready) return false;
  return true;
}

std::optional<std::string> RequestStream::Line(size_t max_length) {
  for (size_t searched = 0;;) {
    if (const size_t end = buffer_.find("\r\n", searched); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      return line;
    }
    if (buffer_.size() > max_length) return std::nullopt;
    // Steps back one byte, since a CR at the end of this read may be completed by an LF in the
    // next.
    searched = buffer_.empty() ? 0 : buffer_.size() - 1;
    if (More(Clock::time_point::max()) != Fill::Ready) return std::nullopt;
  }
}

}  // namespace platform::net
