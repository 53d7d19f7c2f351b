// Administration for the tests, behind the admin key: faults, the update notice, what the backend received, and
// the per-user values, which tests seed and read back.

#include <httplib.h>

#include "routes/routes.h"

namespace backend {
namespace {

// Recorded paths are whatever clients sent: bytes that are not UTF-8 show as replacement characters.
void JsonContent(httplib::Response& res, const json& j) {
  res.set_content(j.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(why, "text/plain");
}

}  // namespace

void AddAdminRoutes(Router& router) {
  Context& ctx = router.Ctx();
  using Request = httplib::Request;
  using Response = httplib::Response;

  router.Admin(Method::Post, "/admin/faults", [&ctx](const Request& req, Response& res) {
    const auto body = ReadJsonBody(req.body);
    try {
      if (!body.object || !body.object->contains("faults") || !(*body.object)["faults"].is_array())
        throw std::invalid_argument("expected {\"faults\": [...]}");
      std::vector<Fault> faults;
      for (const auto& f : (*body.object)["faults"]) faults.push_back(FaultFromJson(nlohmann::json::parse(f.dump())));
      ctx.faults.Replace(std::move(faults));
      JsonContent(res, json::object());
    } catch (const std::invalid_argument& e) {
      res.status = 400;
      res.set_content(e.what(), "text/plain");
    }
  });
  router.Admin(Method::Delete, "/admin/faults", [&ctx](const Request&, Response& res) {
    ctx.faults.Clear();
    JsonContent(res, json::object());
  });
  router.Admin(Method::Post, "/admin/notice", [&ctx](const Request& req, Response& res) {
    std::lock_guard lock(ctx.mutex);
    ctx.notice = req.body;
    JsonContent(res, json::object());
  });
  router.Admin(Method::Get, "/admin/uploads", [&ctx](const Request&, Response& res) {
    json list = json::array();
    for (const auto& body : ctx.store.Uploads()) list.push_back(json::parse(body));
    JsonContent(res, list);
  });
  router.Admin(Method::Get, "/admin/qr_sessions",
               [&ctx](const Request&, Response& res) { JsonContent(res, json(ctx.store.WaitingQrSessions())); });
  // ?account_id=N&key=K: 200 {"data": text}, 404 when the account holds no value under the key.
  router.Admin(Method::Get, "/admin/key_data", [&ctx](const Request& req, Response& res) {
    const auto account = IntField(json{{"id", req.get_param_value("account_id")}}, "id");
    const std::string key = req.get_param_value("key");
    if (!account || key.empty()) return Refuse(res, 400, "account_id and key are required");
    const auto value = ctx.store.Value(*account, key);
    if (!value) return Refuse(res, 404, "no value");
    JsonContent(res, json{{"data", *value}});
  });
  // {"account_id": N, "key": K, "data": text}: stores the value as set_key_data would for that account.
  router.Admin(Method::Put, "/admin/key_data", [&ctx](const Request& req, Response& res) {
    const auto body = ReadJsonBody(req.body);
    if (!body.object) return Refuse(res, 400, body.error);
    const auto account = IntField(*body.object, "account_id");
    const auto key = TextField(*body.object, "key");
    const auto data = TextField(*body.object, "data");
    if (!account || !key || key->empty() || !data) return Refuse(res, 400, "account_id, key and data are required");
    if (!ctx.store.AccountExists(*account)) return Refuse(res, 404, "no such account");
    ctx.store.SetValue(*account, *key, *data);
    JsonContent(res, json::object());
  });
  router.Admin(Method::Get, "/admin/requests", [&ctx](const Request&, Response& res) {
    std::lock_guard lock(ctx.mutex);
    JsonContent(res, json(ctx.requests));
  });
  router.Admin(Method::Delete, "/admin/requests", [&ctx](const Request&, Response& res) {
    std::lock_guard lock(ctx.mutex);
    ctx.requests.clear();
    JsonContent(res, json::object());
  });
}

}  // namespace backend
