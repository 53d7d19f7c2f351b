// Usage uploads: each batch is stored as it came, for the tests to read back.

#include "routes/routes.h"

namespace backend {

void AddUploadRoutes(Router& router) {
  Context& ctx = router.Ctx();
  router.Operation("/tracer/v1/upload2_h", Bom::Without, [&ctx](const json& body, const std::optional<Fault>&) {
    if (body.empty()) return Error(400, "empty upload");
    ctx.store.AddUpload(body.dump(), UnixNow());
    return JsonReply(200, json::object());
  });
}

}  // namespace backend
