#pragma once
// Starts the built backend as a child process on a free loopback port with a temporary data folder, for tests
// and benchmarks, and stops it when destroyed. Not thread-safe; one owner.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/child_process.h"

namespace backend {

struct LaunchOptions {
  std::filesystem::path asset_folder;  // empty: an empty temporary folder
  std::string certificate = "server";  // the certificate of the development set to serve ("wrong-name" for tests)
  std::string sms_code = "135790";
  std::vector<std::string> extra_arguments{};
};

class Launcher {
 public:
  explicit Launcher(LaunchOptions options = {});  // throws std::runtime_error when the backend does not start
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  int Port() const { return port_; }
  std::string BaseUrl() const;  // "https://127.0.0.1:<port>"
  const std::filesystem::path& AssetFolder() const { return assets_; }
  static std::filesystem::path CertificateFolder();
  static std::filesystem::path CaFile() { return CertificateFolder() / "ca.pem"; }
  static std::filesystem::path OtherCaFile() { return CertificateFolder() / "other-ca.pem"; }
  const std::string& SmsCode() const { return options_.sms_code; }

  // Administration over HTTPS; each throws std::runtime_error unless the backend answers 200.
  void SetFaults(const std::string& faults_json);  // {"faults": [...]}
  void ClearFaults();
  std::string Uploads();  // JSON array of the stored uploads
  // JSON array of {method, path, range, content_type, body_bytes, body, status}, oldest first; body is the JSON
  // body with its credential texts masked as "***", or null when there was none or it was not JSON.
  std::string Requests();
  void ConfirmQrLogin(const std::string& session);
  void SetNotice(const std::string& text);  // what check_new answers from now on
  std::string WaitingQrSessions();          // JSON array of the sessions not confirmed yet, oldest first
  // The per-user values, as the backend holds them: tests seed them and read back what the client stored.
  std::optional<std::string> KeyData(int account_id, const std::string& key);  // nullopt: none stored
  void SetKeyData(int account_id, const std::string& key, const std::string& data);

  // Everything the backend printed so far.
  std::vector<std::string> LogLines() const;

 private:
  void Shutdown();  // stops the process, removes the temporary folder
  struct AdminReply {
    int status = 0;
    std::string body;
  };
  AdminReply AdminRequest(const std::string& method, const std::string& path, const std::string& body);
  // The body of a 200 reply; std::runtime_error otherwise.
  std::string Admin(const std::string& method, const std::string& path, const std::string& body);
  LaunchOptions options_;
  std::filesystem::path temp_, assets_;
  std::string admin_key_;
  std::unique_ptr<platform::ChildProcess> process_;  // its output (standard output and error) is the log
  int port_ = 0;
};

}  // namespace backend
