/*
 * Registers handlers on the HTTPS listener and wraps two kinds of them. An operation takes its
 * fault, parses the body, runs the handler and sends through Send; an administration route checks
 * the key before its handler runs.
 */
#include "router.h"

#include <httplib.h>

namespace backend {

void Router::Operation(const std::string& path, Bom bom, OperationHandler handler) {
  // The lambda refers to the context and not to this Router, so the context must outlive the
  // listener's requests.
  Context& ctx = ctx_;
  const bool with_bom = bom == Bom::With;
  server_.Post(path, [&ctx, path, with_bom, handler](const httplib::Request& req, httplib::Response& res) {
    // Taken before the body is read, so a malformed request uses up a fault too.
    const auto fault = ctx.faults.Take(path);
    if (fault && fault->Replaces()) {
      Send(ctx, res, {}, fault, with_bom);
      return;
    }
    const auto body = ReadJsonBody(req.body);
    Send(ctx, res, body.object ? handler(*body.object, fault) : Error(400, body.error), fault, with_bom);
  });
}

void Router::Add(Method method, const std::string& pattern, Handler handler) {
  switch (method) {
    case Method::Get: server_.Get(pattern, std::move(handler)); break;
    case Method::Post: server_.Post(pattern, std::move(handler)); break;
    case Method::Put: server_.Put(pattern, std::move(handler)); break;
    case Method::Delete: server_.Delete(pattern, std::move(handler)); break;
  }
}

void Router::Admin(Method method, const std::string& path, Handler handler) {
  const Options& options = ctx_.options;
  Add(method, path, [&options, handler](const httplib::Request& req, httplib::Response& res) {
    // The empty test matters: a missing header reads as empty text and would equal an unset key.
    if (options.admin_key.empty() || req.get_header_value("X-Admin-Key") != options.admin_key) {
      res.status = 403;
      res.set_content("forbidden", "text/plain");
      return;
    }
    handler(req, res);
  });
}

}  // namespace backend
