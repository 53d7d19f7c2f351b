// Per-user values, by account and key.

#include "routes/routes.h"

namespace backend {

void AddValueRoutes(Router& router) {
  Context& ctx = router.Ctx();

  router.Operation("/qev/v1/get_key_data", Bom::Without, [&ctx](const json& body, const std::optional<Fault>&) {
    // The account comes from the session alone. An account_id in the body is ignored, so a caller
    // reaches just its own values.
    const auto account = SessionAccount(ctx, body);
    if (!account) return Error(401, "not logged in");
    const auto key = TextField(body, "key");
    if (!key || key->empty()) return Error(400, "no key");
    const auto value = ctx.store.Value(*account, *key);
    // 204 means the key was never set; a stored empty text gives 200 with an empty body.
    if (!value) return Reply{204, "text/plain; charset=utf-8", ""};
    return TextReply(200, *value);
  });

  router.Operation("/qev/v1/set_key_data", Bom::Without, [&ctx](const json& body, const std::optional<Fault>&) {
    const auto account = SessionAccount(ctx, body);
    if (!account) return Error(401, "not logged in");
    const auto key = TextField(body, "key");
    const auto data = TextField(body, "data");
    // Empty data is accepted and stored, while an empty key is refused.
    if (!key || key->empty() || !data) return Error(400, "key and data texts are required");
    ctx.store.SetValue(*account, *key, *data);
    return JsonReply(200, json::object());
  });
}

}  // namespace backend
