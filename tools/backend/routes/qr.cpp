// The QR login: a code whose picture a phone scans, the confirmation page it opens, and the client's poll.

#include <httplib.h>

#include <fmt/format.h>

#include "platform/codec/image_codec.h"
#include "platform/codec/qr.h"
#include "routes/routes.h"

namespace backend {
namespace {

// The proxy operation and the picture route below both rely on this form; change all three
// together.
std::string PictureUrl(const Context& ctx, const std::string& session) {
  return ctx.base_url + "/qr/" + session + ".png";
}

Reply Picture(const Context& ctx, const std::string& session) {
  // The code holds the confirmation page's address, so scanning it opens "/qr/confirm" for this
  // session.
  const auto image =
      platform::codec::EncodeQr(ctx.base_url + "/qr/confirm?session=" + session, {.size = 256, .margin = 4});
  const auto png = platform::codec::EncodePng(image);
  return Reply{200, "image/png", std::string(png.begin(), png.end())};
}

void PlainText(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

void AddQrRoutes(Router& router) {
  Context& ctx = router.Ctx();

  // Starts a login: the client shows the picture at "url" and polls get_wxpublic_code_result with
  // "session".
  router.Operation("/qev/v1/get_wxpublic_code", Bom::Without, [&ctx](const json&, const std::optional<Fault>&) {
    const std::string session = ctx.store.CreateQrSession(UnixNow());
    return JsonReply(200, {{"url", PictureUrl(ctx, session)}, {"session", session}});
  });

  router.Operation("/qev/v1/proxy", Bom::Without, [&ctx](const json& body, const std::optional<Fault>&) {
    // Only the backend's own QR pictures: this is no general proxy.
    const auto url = TextField(body, "url").value_or("");
    const std::string prefix = ctx.base_url + "/qr/";
    // Both tests are needed before the cut below. The prefix ends in '/', which ".png" does not
    // contain, so the two cannot overlap and the length cannot wrap below zero.
    if (!url.starts_with(prefix) || !url.ends_with(".png")) return Error(404, "unknown picture");
    // The 4 is the length of ".png": after the prefix, "ab12.png" leaves "ab12".
    const std::string session = url.substr(prefix.size(), url.size() - prefix.size() - 4);
    // Only an unknown session is refused; a confirmed or used one still has its picture.
    if (ctx.store.Qr(session) == QrState::Unknown) return Error(404, "unknown picture");
    return Picture(ctx, session);
  });

  // The pattern limits sessions to lower-case hex digits, and the required ".png" keeps it apart
  // from "/qr/confirm".
  router.Add(Method::Get, R"(/qr/([0-9a-f]{1,64})\.png)", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string session = req.matches[1];
    const auto fault = ctx.faults.Take(req.path);
    Send(ctx, res, ctx.store.Qr(session) == QrState::Unknown ? Error(404, "unknown picture") : Picture(ctx, session),
         fault, false);
  });

  // Showing the page changes nothing in the store; the login is confirmed by the POST its form
  // sends.
  router.Add(Method::Get, "/qr/confirm", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string session = req.get_param_value("session");
    // Must stay ahead of the page, which inserts the session into its HTML unescaped: only
    // sessions the store knows get that far.
    if (ctx.store.Qr(session) == QrState::Unknown) return PlainText(res, 404, "unknown login");
    res.set_content(
        fmt::format("<!doctype html><meta charset=utf-8><title>Log in</title>"
                    "<form method=post action=\"/qr/confirm?session={}\"><button>Log in</button></form>"
                    // Opened with "#autoconfirm" (the end-to-end tests' headless browser), the page presses it.
                    "<script>if (location.hash === '#autoconfirm') document.forms[0].submit();</script>",
                    session),
        "text/html; charset=utf-8");
  });

  router.Add(Method::Post, "/qr/confirm", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string session = req.get_param_value("session");
    // Zero means that no account was named, and one is then created below.
    int account = 0;
    if (req.has_param("account_id")) {
      // Wrapping the query text in JSON lets IntField apply its usual rules: "12" gives 12, while
      // "-1" or "12x" gives nothing and is answered 404.
      const auto wanted = IntField(json{{"id", req.get_param_value("account_id")}}, "id");
      if (!wanted || !ctx.store.AccountExists(*wanted)) return PlainText(res, 404, "unknown account");
      account = *wanted;
    }
    // Tested before an account is created, so pressing the button again after a confirmation gets
    // 404 and adds no account.
    if (ctx.store.Qr(session) != QrState::Waiting) return PlainText(res, 404, "unknown or finished login");
    if (account == 0) account = ctx.store.CreateAccount();
    ctx.store.ConfirmQr(session, account);
    PlainText(res, 200, fmt::format("confirmed account {}", account));
  });

  // The client's poll: 202 while the scan is awaited, the credential once confirmed, and 410 after
  // that.
  router.Operation(
      "/qev/v1/get_wxpublic_code_result", Bom::Without, [&ctx](const json& body, const std::optional<Fault>&) {
        const auto session = TextField(body, "session");
        if (!session) return Error(400, "no session");
        int account = 0;
        // Besides the state, the call fills in the account that confirmed the login, which the
        // credential below is issued for.
        switch (ctx.store.Qr(*session, &account)) {
          case QrState::Unknown: return Error(404, "unknown session");
          case QrState::Waiting: return JsonReply(202, {{"message", "waiting for the scan"}});
          case QrState::Consumed: return Error(410, "this login has been used");
          case QrState::Confirmed: break;
        }
        // Marks the login as used, so a later poll with the same session gets 410 instead of a
        // second credential.
        ctx.store.ConsumeQr(*session);
        return JsonReply(200,
                         CredentialJson(ctx.store.IssueCredential(account, UnixNow(), ctx.options.session_seconds)));
      });
}

}  // namespace backend
