#pragma once
// A small router over the HTTPS listener: operations (POST with a JSON body, faults applied), plain routes
// and administration routes behind the admin key. Routes are added before the server serves; the handlers
// then run on the listener's threads and share the context.

#include <functional>
#include <optional>
#include <string>

#include "context.h"
#include "faults.h"
#include "reply.h"
#include "request_body.h"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace backend {

// Whether an operation's replies begin with a byte-order mark unless a fault says otherwise.
enum class Bom { Without, With };
enum class Method { Get, Post, Put, Delete };

// Maps an operation's body (a JSON object) to its reply; `fault` is the fault taken for this request, if any.
using OperationHandler = std::function<Reply(const json& body, const std::optional<Fault>& fault)>;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class Router {
 public:
  Router(httplib::SSLServer& server, Context& ctx) : server_(server), ctx_(ctx) {}

  Context& Ctx() const { return ctx_; }

  // POST `path`. A body that is not a JSON object (or nests too deeply) is answered 400 without running the
  // handler; a fault with a status answers that status without running it either (nothing is stored).
  void Operation(const std::string& path, Bom bom, OperationHandler handler);
  // A plain route; `pattern` is a regular expression over the whole path, its groups in `req.matches`.
  void Add(Method method, const std::string& pattern, Handler handler);
  // A route for tests, refused with 403 unless the request's X-Admin-Key is the configured admin key.
  void Admin(Method method, const std::string& path, Handler handler);

 private:
  httplib::SSLServer& server_;
  Context& ctx_;
};

}  // namespace backend
