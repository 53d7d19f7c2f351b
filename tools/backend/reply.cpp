/*
 * Turns a route's reply and an optional fault into an httplib response. Send settles the content,
 * delay, byte-order mark and status, then either hands the body over whole or passes it to SetBody
 * when the fault shapes it. SetBody installs a provider that httplib calls piece by piece after
 * the route handler has returned, so whatever the provider uses must outlive that handler.
 */
#include "reply.h"

#include <httplib.h>

#include <algorithm>
#include <memory>

namespace backend {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t kPieceBytes = 64 << 10;

}  // namespace

Reply JsonReply(int status, const json& j) { return {status, "application/json; charset=utf-8", j.dump()}; }
Reply TextReply(int status, std::string text) { return {status, "text/plain; charset=utf-8", std::move(text)}; }
Reply Error(int status, const std::string& message) { return JsonReply(status, {{"message", message}}); }

void SetBody(Context& ctx, httplib::Response& res, uint64_t length, const std::string& content_type, ReadBody read,
             const std::optional<Fault>& fault) {
  const Fault shape = fault.value_or(Fault{});
  // Shared between copies of the lambda, which httplib's std::function may make, so that the body
  // stalls once and not once per copy.
  auto stalled = std::make_shared<bool>(false);
  auto write_piece = [&ctx, read, shape, stalled, length](uint64_t offset, httplib::DataSink& sink) {
    // Pieces are cut to end exactly at the stall and drop points. With 200000 bytes and
    // stall_after 100000, the pieces are 65536 and 34464, then the sleep, then 65536 and 34464
    // again.
    if (shape.stall_ms > 0 && !*stalled && static_cast<int64_t>(offset) >= shape.stall_after) {
      *stalled = true;
      if (!ctx.Sleep(shape.stall_ms)) return false;
    }
    if (shape.drop_after && static_cast<int64_t>(offset) >= *shape.drop_after) return false;
    uint64_t limit = std::min<uint64_t>(kPieceBytes, length - offset);
    if (shape.stall_ms > 0 && !*stalled && static_cast<int64_t>(offset + limit) > shape.stall_after)
      limit = static_cast<uint64_t>(shape.stall_after) - offset;
    if (shape.drop_after && static_cast<int64_t>(offset + limit) > *shape.drop_after)
      limit = static_cast<uint64_t>(*shape.drop_after) - offset;
    std::string buffer(limit, '\0');
    const size_t n = read(offset, buffer.data(), buffer.size());
    // A source that ends early must abort the transfer; otherwise the provider would be asked for
    // the same offset again.
    if (n == 0 && limit > 0) return false;
    return sink.write(buffer.data(), n);
  };
  if (length == 0 && !shape.no_length) {
    // httplib's content provider never ends a reply of length 0: an empty body is plain content.
    res.set_content("", content_type);
  } else if (shape.no_length) {
    res.set_chunked_content_provider(content_type, [write_piece, length](size_t offset, httplib::DataSink& sink) {
      if (offset >= length) {
        sink.done();
        return true;
      }
      return write_piece(offset, sink);
    });
  } else {
    res.set_content_provider(length, content_type, [write_piece](size_t offset, size_t, httplib::DataSink& sink) {
      return write_piece(offset, sink);
    });
  }
}

void Send(Context& ctx, httplib::Response& res, Reply reply, const std::optional<Fault>& fault, bool default_bom) {
  // A fault's JSON wins over its bare status and goes out with 200 when no status is set.
  if (fault && fault->json) reply = JsonReply(fault->status.value_or(200), *fault->json);
  else if (fault && fault->status) reply = TextReply(*fault->status, "injected fault");
  if (fault && fault->delay_ms > 0 && !ctx.Sleep(fault->delay_ms)) return;
  // An explicit false in the fault also removes the mark from a route that sends it by default.
  const bool bom = fault && fault->bom ? *fault->bom : default_bom;
  if (bom && !reply.body.empty()) reply.body.insert(0, kBom);
  res.status = reply.status;
  if (fault && fault->ShapesBody()) {
    // Taken after the mark is inserted, so the length and the stall and drop points count its
    // three bytes. Shared ownership keeps the text alive once Send has returned.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    SetBody(
        ctx, res, body->size(), reply.content_type,
        [body](uint64_t offset, char* out, size_t n) {
          n = std::min<size_t>(n, body->size() - offset);
          std::copy_n(body->data() + offset, n, out);
          return n;
        },
        fault);
  } else {
    res.set_content(std::move(reply.body), reply.content_type.c_str());
  }
}

}  // namespace backend
