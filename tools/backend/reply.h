#pragma once
// Replies of the routes, and how a fault shapes them on the way out (status, delay, byte-order mark, stalls,
// drops, chunking). Called on the listener's threads.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "context.h"
#include "faults.h"
#include "request_body.h"

namespace httplib {
struct Response;
}

namespace backend {

struct Reply {
  int status = 200;
  std::string content_type = "application/json; charset=utf-8";
  std::string body;
};

Reply JsonReply(int status, const json& j);
Reply TextReply(int status, std::string text);
Reply Error(int status, const std::string& message);  // {"message": ...}

// Writes the reply as the fault says: an injected status replaces it, a delay comes before the head, the
// byte-order mark is added when the fault or `default_bom` asks, and a stall, drop or missing length shapes
// the body. Returns without a reply when the server stops during the delay.
void Send(Context& ctx, httplib::Response& res, Reply reply, const std::optional<Fault>& fault, bool default_bom);

// Produces `n` bytes of the body from `offset` into `buffer`; returns how many it wrote (0 ends the reply).
using ReadBody = std::function<size_t(uint64_t offset, char* buffer, size_t n)>;
// Sets a body of `length` bytes read through `read`, shaped by the fault's stall, drop and chunking, which
// count the bytes of this body.
void SetBody(Context& ctx, httplib::Response& res, uint64_t length, const std::string& content_type, ReadBody read,
             const std::optional<Fault>& fault);

}  // namespace backend
