// Sessions and the account: the login with the stored token, account information and the version check.

#include <fmt/format.h>

#include "routes/routes.h"

namespace backend {

// The one place the three credential fields get their JSON names. Both texts are plain tokens, and
// the store keeps just their digests, so the reply built from this is the client's one chance to
// learn them.
json CredentialJson(const Credential& c) {
  return json{{"account_id", c.account_id}, {"token", c.token}, {"session_token", c.session_token}};
}

// A body without the field never reaches the store. Absent, unknown and expired tokens all come
// back as nullopt, which the handlers here answer with 401.
std::optional<int> SessionAccount(Context& ctx, const json& body) {
  const auto token = TextField(body, "session_token");
  return token ? ctx.store.SessionAccount(*token, UnixNow()) : std::nullopt;
}

void AddSessionRoutes(Router& router) {
  Context& ctx = router.Ctx();

  router.Operation("/qev/v1/login", Bom::Without, [&ctx](const json& body, const std::optional<Fault>&) {
    const auto account = IntField(body, "account_id");
    const auto token = TextField(body, "token");
    if (!account || !token) return Error(400, "account_id and token are required");
    // This check has to come before IssueCredential, which overwrites the stored token: after a
    // successful login the token just sent no longer works, and the client must keep the one in
    // the reply.
    if (!ctx.store.StoredTokenMatches(*account, *token)) return Error(401, "unknown or expired credential");
    return JsonReply(200, CredentialJson(ctx.store.IssueCredential(*account, UnixNow(), ctx.options.session_seconds)));
  });

  router.Operation("/qev/v1/get_account_info", Bom::Without, [&ctx](const json& body, const std::optional<Fault>&) {
    const auto account = SessionAccount(ctx, body);
    if (!account) return Error(401, "not logged in");
    return JsonReply(200, {{"account_id", *account},
                           {"app_tag", TextField(body, "app_tag").value_or("")},
                           {"nickname", fmt::format("child {}", *account)}});
  });

  // Two body shapes: the backend client's version record, and the login scene's {"version": ...}.
  router.Operation("/qev/v1/check_new", Bom::Without, [&ctx](const json& body, const std::optional<Fault>&) {
    const char* missing = MissingText(body, {"app_tag", "app_version", "channel_tag", "platform_tag"});
    // Either shape passes: {"version": "1.2"} alone is enough, and so are the four tags without
    // it.
    if (missing && !TextField(body, "version"))
      return Error(400, fmt::format("\"{}\" (text) is required, or \"version\"", missing));
    std::lock_guard lock(ctx.mutex);
    return TextReply(200, ctx.notice);
  });
}

}  // namespace backend
