// The SMS login with the development code of the settings, and the user agreement page its panel opens. The
// login's replies start with a byte-order mark, as the service's do.

#include <string>

#include <httplib.h>

#include "routes/routes.h"

namespace backend {
namespace {

// The limit is inclusive: a code requested at 1000 is accepted until 1600 and refused from 1601.
constexpr int64_t kSmsCodeSeconds = 600;

}  // namespace

void AddSmsRoutes(Router& router) {
  Context& ctx = router.Ctx();

  router.Add(Method::Get, "/agreement", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<!doctype html><meta charset=utf-8><title>用户协议</title><h1>用户协议</h1>"
        "<p>这是本地开发后端的示例用户协议。</p>",
        "text/html; charset=utf-8");
  });

  router.Operation("/auth/demo1/send_verify_code", Bom::With, [&ctx](const json& body, const std::optional<Fault>&) {
    const auto phone = TextField(body, "phone").value_or("");
    // A missing phone reads as empty and fails the length test. Just the digits 0 to 9 count, so a
    // number written with "+" or spaces is refused.
    if (phone.size() < 5 || phone.size() > 20 || phone.find_first_not_of("0123456789") != std::string::npos)
      return Error(400, "invalid phone number");
    // Login compares its own time with the one recorded here, so a repeated request starts the
    // period again.
    ctx.store.RecordCodeRequest(phone, UnixNow());
    return JsonReply(202, {{"message", "验证码已发送"}});
  });

  router.Operation("/auth/demo1/login", Bom::With, [&ctx](const json& body, const std::optional<Fault>&) {
    const auto phone = TextField(body, "phone").value_or("");
    const auto code = TextField(body, "verify_code").value_or("");
    const auto requested = ctx.store.LastCodeRequest(phone);
    const std::string& expected = ctx.options.sms_code;
    // The empty setting is tested first because a missing "verify_code" also reads as empty and
    // would otherwise equal it. All the causes share one reply, so the caller can't tell which
    // applied.
    if (expected.empty() || code != expected || !requested || UnixNow() - *requested > kSmsCodeSeconds)
      return Error(401, "wrong phone number or code");
    const int64_t seconds = ctx.options.session_seconds;
    // AccountForPhone creates an account for a phone it doesn't know, so it must run after the
    // refusal above.
    const auto credential = ctx.store.IssueCredential(ctx.store.AccountForPhone(phone), UnixNow(), seconds);
    // "user_info" is JSON packed into a text, and "expiration" is a text of Unix seconds, not a
    // number.
    return JsonReply(200, {{"session_token", credential.session_token},
                           {"account_id", credential.account_id},
                           {"token", credential.token},
                           {"user_info", json{{"phone", phone}}.dump()},
                           {"expiration", std::to_string(UnixNow() + seconds)}});
  });
}

}  // namespace backend
