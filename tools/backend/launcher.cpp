/*
 * Runs a backend process for its owner and turns method calls into HTTPS requests to it. The
 * constructor prepares the folders, starts the child and waits until it prints its port, which
 * every later request needs. Requests carry a key that is made for each launcher and given to the
 * child at start. They pass through AdminRequest, mostly by way of Admin, which accepts nothing
 * but status 200. Shutdown serves both the destructor and a failed start.
 */
#include "launcher.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace backend {
namespace {

// Each value is padded with zeros to eight hex digits, so the length does not vary with the
// numbers drawn.
std::string RandomHex() {
  std::random_device device;
  return fmt::format("{:08x}{:08x}{:08x}", device(), device(), device());
}

}  // namespace

std::filesystem::path Launcher::CertificateFolder() { return QEV_BACKEND_CERTS; }

Launcher::Launcher(LaunchOptions options) : options_(std::move(options)), admin_key_(RandomHex()) {
  temp_ = std::filesystem::temp_directory_path() / ("qev_backend_" + RandomHex());
  std::filesystem::create_directories(temp_ / "data");
  // An asset folder given by the caller is used in place, outside temp_, so Shutdown does not
  // delete it.
  assets_ = options_.asset_folder.empty() ? temp_ / "assets" : options_.asset_folder;
  std::filesystem::create_directories(assets_);

  const auto certs = CertificateFolder();
  // Port 0 asks the system for a free port, so several backends can run side by side; the real
  // number is read from the child's output below.
  std::vector<std::string> args = {QEV_BACKEND_BINARY,
                                   "--port",
                                   "0",
                                   "--cert",
                                   (certs / (options_.certificate + ".pem")).string(),
                                   "--key",
                                   (certs / (options_.certificate + ".key")).string(),
                                   "--data",
                                   (temp_ / "data").string(),
                                   "--assets",
                                   assets_.string(),
                                   "--sms-code",
                                   options_.sms_code};
  args.insert(args.end(), options_.extra_arguments.begin(), options_.extra_arguments.end());
  try {
    process_ = std::make_unique<platform::ChildProcess>(
        platform::ChildOptions{.arguments = args, .environment = {"QEV_BACKEND_ADMIN_KEY=" + admin_key_}});
  } catch (const std::exception& e) {
    // The destructor does not run when a constructor throws, so the folder has to be removed here.
    std::filesystem::remove_all(temp_);
    throw std::runtime_error(e.what());
  }
  const auto listening = process_->WaitForLine([](std::string_view line) { return line.starts_with("listening "); },
                                               std::chrono::seconds(10));
  // Skips the 10 characters of "listening ": "listening 54321" gives 54321. Without a number atoi
  // returns 0, and without the line port_ stays 0; both count as a failed start.
  if (listening) port_ = std::atoi(listening->c_str() + 10);
  if (port_ <= 0) {
    std::string output;
    // Collected before Shutdown so that the exception can show what the child printed. Shutdown is
    // called by hand because the destructor will not run.
    for (const auto& l : process_->OutputLines()) output += l + "\n";
    Shutdown();
    throw std::runtime_error("the backend did not start:\n" + output);
  }
}

Launcher::~Launcher() { Shutdown(); }

// The process is stopped before its folder is deleted, as it may still have files open there. The
// error_code overload keeps a failed removal from throwing out of the destructor.
void Launcher::Shutdown() {
  if (process_) process_->Terminate(std::chrono::seconds(5));
  std::error_code ignored;
  std::filesystem::remove_all(temp_, ignored);
}

std::string Launcher::BaseUrl() const { return fmt::format("https://127.0.0.1:{}", port_); }

std::vector<std::string> Launcher::LogLines() const { return process_->OutputLines(); }

// Returns whatever status the backend answers, and throws only when no reply arrives. Any method
// other than GET, DELETE and PUT is sent as POST; the body goes out with PUT and POST only.
Launcher::AdminReply Launcher::AdminRequest(const std::string& method, const std::string& path,
                                            const std::string& body) {
  httplib::SSLClient client("127.0.0.1", port_);
  client.set_ca_cert_path(CaFile().string().c_str());
  // Verification is on only for the default certificate, so administration still works when a test
  // serves another one, such as "wrong-name".
  client.enable_server_certificate_verification(options_.certificate == "server");
  client.set_connection_timeout(std::chrono::seconds(5));
  client.set_read_timeout(std::chrono::seconds(10));
  const httplib::Headers headers = {{"X-Admin-Key", admin_key_}};
  httplib::Result result = method == "GET"      ? client.Get(path.c_str(), headers)
                           : method == "DELETE" ? client.Delete(path.c_str(), headers)
                           : method == "PUT"    ? client.Put(path.c_str(), headers, body, "application/json")
                                                : client.Post(path.c_str(), headers, body, "application/json");
  if (!result)
    throw std::runtime_error(
        fmt::format("backend admin {} {} failed: {}", method, path, httplib::to_string(result.error())));
  return {result->status, result->body};
}

// For calls where any status but 200 is a failure; callers that need to tell statuses apart use
// AdminRequest.
std::string Launcher::Admin(const std::string& method, const std::string& path, const std::string& body) {
  AdminReply reply = AdminRequest(method, path, body);
  if (reply.status != 200)
    throw std::runtime_error(fmt::format("backend admin {} {} failed: {}", method, path, reply.status));
  return std::move(reply.body);
}

void Launcher::SetFaults(const std::string& faults_json) { Admin("POST", "/admin/faults", faults_json); }
void Launcher::ClearFaults() { Admin("DELETE", "/admin/faults", ""); }
std::string Launcher::Uploads() { return Admin("GET", "/admin/uploads", ""); }
void Launcher::SetNotice(const std::string& text) { Admin("POST", "/admin/notice", text); }
std::string Launcher::Requests() { return Admin("GET", "/admin/requests", ""); }
std::string Launcher::WaitingQrSessions() { return Admin("GET", "/admin/qr_sessions", ""); }
void Launcher::ConfirmQrLogin(const std::string& session) { Admin("POST", "/qr/confirm?session=" + session, ""); }

// Bypasses Admin because 404 is an ordinary answer here: nothing stored, returned as nullopt and
// so distinct from a stored empty text. The key is encoded for the query, so "a&b" travels as
// "a%26b" and does not start a new parameter.
std::optional<std::string> Launcher::KeyData(int account_id, const std::string& key) {
  const std::string path =
      fmt::format("/admin/key_data?account_id={}&key={}", account_id, httplib::detail::encode_query_param(key));
  const AdminReply reply = AdminRequest("GET", path, "");
  if (reply.status == 404) return std::nullopt;
  if (reply.status != 200) throw std::runtime_error(fmt::format("backend admin GET {} failed: {}", path, reply.status));
  return nlohmann::json::parse(reply.body).at("data").get<std::string>();
}

// Building the body as JSON escapes quotes and line breaks in the key and data. dump() throws when
// either is not valid UTF-8.
void Launcher::SetKeyData(int account_id, const std::string& key, const std::string& data) {
  Admin("PUT", "/admin/key_data", nlohmann::json{{"account_id", account_id}, {"key", key}, {"data", data}}.dump());
}

}  // namespace backend
