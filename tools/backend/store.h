#pragma once
// The backend's durable data in one SQLite file: accounts with their stored tokens, login sessions, per-user
// values, QR-login sessions, SMS code requests and usage uploads. Tokens are kept only as SHA-256 digests.
// Thread-safe: one connection behind one lock.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backend {

struct Credential {
  int account_id = -1;
  std::string token;          // the stored token, to be traded at the next login
  std::string session_token;  // the login token
};

enum class QrState { Unknown, Waiting, Confirmed, Consumed };

class Store {
 public:
  explicit Store(const std::filesystem::path& file);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  int CreateAccount();
  bool AccountExists(int account_id);
  // A new stored token and a new login session for the account; the previous stored token stops working.
  Credential IssueCredential(int account_id, int64_t now, int64_t session_seconds);
  bool StoredTokenMatches(int account_id, const std::string& token);
  // The account of an unexpired login session.
  std::optional<int> SessionAccount(const std::string& session_token, int64_t now);

  std::optional<std::string> Value(int account_id, const std::string& key);
  void SetValue(int account_id, const std::string& key, const std::string& data);

  std::string CreateQrSession(int64_t now);
  QrState Qr(const std::string& session, int* account_id = nullptr);
  bool ConfirmQr(const std::string& session, int account_id);
  void ConsumeQr(const std::string& session);
  // The QR-login sessions not confirmed yet, oldest first (tests confirm them without reading the picture).
  std::vector<std::string> WaitingQrSessions();

  int AccountForPhone(const std::string& phone);
  void RecordCodeRequest(const std::string& phone, int64_t now);
  std::optional<int64_t> LastCodeRequest(const std::string& phone);

  void AddUpload(const std::string& body, int64_t now);
  std::vector<std::string> Uploads();

 private:
  struct Statement;
  void Exec(const char* sql);
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

std::string RandomToken();  // 48 hexadecimal digits from the system's random source
std::string Sha256Hex(const std::string& text);

}  // namespace backend
