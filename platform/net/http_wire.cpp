/*
 * Parses request heads, body framing and chunk sizes, and formats the heads of answers.
 * ParseRequestHead fills the RequestHead in which FramingOf, KeepsAlive and ExpectsContinue then
 * look up their headers; names match without regard to ASCII case, and token lists spread over
 * repeated headers are read as one. Parsing stops at the first fault it meets, so the order of the
 * checks decides which status a request with several faults is answered with.
 */
#include "platform/net/http_wire.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/core/text.h"

namespace platform::net::wire {
namespace {

// Letters, digits and the punctuation HTTP allows in a token. Blanks and colons are not among
// them, which is how ParseRequestHead comes to refuse "Host : x" and folded lines.
bool IsTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsTokenChar(c)) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Field values may hold visible characters, blanks and bytes from 0x80 up; no other control character.
bool IsFieldValue(std::string_view s) {
  for (char c : s) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without the cast.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) return false;
  }
  return true;
}

// The comma-separated tokens of every value of a header, lower-cased.
std::vector<std::string> TokensOf(const RequestHead& head, std::string_view name) {
  std::vector<std::string> tokens;
  for (std::string_view value : head.Values(name)) {
    while (!value.empty()) {
      const size_t comma = value.find(',');
      // Without a comma the count is npos and substr takes the rest. Empty elements are skipped,
      // so "close, ,TE" gives "close" and "te".
      const std::string_view token = Trim(value.substr(0, comma));
      if (!token.empty()) tokens.push_back(text::ToLowerAscii(token));
      value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    }
  }
  return tokens;
}

bool HasToken(const RequestHead& head, std::string_view name, std::string_view token) {
  for (const std::string& t : TokensOf(head, name))
    if (t == token) return true;
  return false;
}

// Splits at the first two spaces. A third space ends up in the version and fails its length check:
// "GET /a b HTTP/1.1" leaves "b HTTP/1.1", ten characters, hence 400.
int ParseRequestLine(std::string_view line, RequestHead& out) {
  const size_t first = line.find(' ');
  const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos) return 400;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(method) || method.size() > 32 || target.empty()) return 400;
  // Only visible ASCII may stand in a target, so raw UTF-8 that isn't percent-encoded is refused.
  for (char c : target)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return 400;
  if (target.size() > kMaxTargetBytes) return 414;
  // The form is checked before the number: "HTTP/11" is malformed and gets 400, while "HTTP/2.0"
  // is well formed and gets 505 below.
  if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.') return 400;
  if (version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') return 400;
  if (version[5] != '1' || (version[7] != '0' && version[7] != '1')) return 505;
  out.method = std::string(method);
  out.target = std::string(target);
  out.minor_version = version[7] - '0';
  return 0;
}

}  // namespace

// The views point into the strings of this head, so they hold only while it lives and its headers
// stay unchanged.
std::vector<std::string_view> RequestHead::Values(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [n, v] : headers)
    if (text::EqualsIgnoreCaseAscii(n, name)) values.push_back(v);
  return values;
}

int ParseRequestHead(std::string_view head, RequestHead& out) {
  // A reused head carries nothing over from an earlier request; after a failure it may be partly
  // filled.
  out = RequestHead{};
  // A head with no header lines has no CRLF: npos then makes the whole text the request line and
  // skips the loop.
  size_t line_end = head.find("\r\n");
  if (int status = ParseRequestLine(head.substr(0, line_end), out)) return status;
  while (line_end != std::string_view::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, line_end == std::string_view::npos ? line_end : line_end - start);
    const size_t colon = line.find(':');
    // No blank before the colon, and no line folded onto the one before.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return 400;
    const std::string_view value = Trim(line.substr(colon + 1));
    if (!IsFieldValue(value)) return 400;
    // Tested before the append, so 100 headers are kept and the next one is refused.
    if (out.headers.size() == kMaxHeaderCount) return 431;
    out.headers.emplace_back(line.substr(0, colon), value);
  }
  return 0;
}

int FramingOf(const RequestHead& head, BodyFraming& out) {
  out = BodyFraming{};
  const std::vector<std::string> codings = TokensOf(head, "Transfer-Encoding");
  const std::vector<std::string_view> lengths = head.Values("Content-Length");
  // Asks for the header itself, not for its tokens: "Transfer-Encoding: ," yields no token, yet
  // must not count as a request without a body. It gets 501 below, as does "gzip, chunked".
  if (!head.Values("Transfer-Encoding").empty()) {
    // A body framed two ways is read differently by different servers: refused rather than guessed.
    if (!lengths.empty()) return 400;
    if (codings.size() != 1 || codings.front() != "chunked") return 501;
    out.kind = BodyFraming::Kind::Chunked;
    return 0;
  }
  if (lengths.empty()) return 0;
  for (std::string_view length : lengths) {
    uint64_t value = 0;
    // Repeated lengths pass only when their texts are equal: "42" twice is accepted, "42" with
    // "042" is not. At most 19 digits keeps the value under 10^19, which fits in 64 bits.
    if (length.empty() || length.size() > 19 || length != lengths.front()) return 400;
    const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), value);
    // from_chars stops at the first character that is no digit, so "12a" parses as 12 and is
    // caught only by comparing the end.
    if (ec != std::errc() || end != length.data() + length.size()) return 400;
    out.length = value;
  }
  out.kind = BodyFraming::Kind::Length;
  return 0;
}

bool KeepsAlive(const RequestHead& head) {
  // Tested first, so "close" wins when a client names both options.
  if (HasToken(head, "Connection", "close")) return false;
  return head.minor_version == 1 || HasToken(head, "Connection", "keep-alive");
}

bool ExpectsContinue(const RequestHead& head) {
  return head.minor_version == 1 && HasToken(head, "Expect", "100-continue");
}

std::optional<uint64_t> ParseChunkSize(std::string_view line) {
  const std::string_view digits = Trim(line.substr(0, line.find(';')));
  // Twelve hexadecimal digits reach 2^48 - 1 at most, so from_chars can't overflow. Leading zeros
  // count as digits too. "1A;name=x" gives 26.
  if (digits.empty() || digits.size() > 12) return std::nullopt;
  uint64_t size = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return size;
}

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

bool StatusHasBody(int status) { return status >= 200 && status != 204 && status != 304; }

// Plain KeepAlive writes no Connection header, since staying open is the default in HTTP/1.1; an
// HTTP/1.0 client has to be told. A content type with a line break in it would start a header line
// of its own, hence the IsFieldValue test.
std::string AnswerHead(int status, size_t body_length, std::string_view content_type, Closing closing) {
  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", status, ReasonPhrase(status));
  if (StatusHasBody(status)) head += fmt::format("Content-Length: {}\r\n", body_length);
  if (!content_type.empty() && IsFieldValue(content_type)) head += fmt::format("Content-Type: {}\r\n", content_type);
  if (closing == Closing::Close) head += "Connection: close\r\n";
  if (closing == Closing::KeepAliveHttp10) head += "Connection: keep-alive\r\n";
  return head + "\r\n";
}

}  // namespace platform::net::wire
