/*
 * Keeps accounts, sessions, per-user values and uploads in SQLite through short-lived prepared
 * statements. Each public method takes the lock, then prepares, binds and steps a Statement, which
 * is finalized before the lock is released. The lock isn't recursive, so a method holding it must
 * not call another public one. A phone or QR login ends in an account id, for which
 * IssueCredential makes the tokens that StoredTokenMatches and SessionAccount later check by
 * digest. Times are passed in by the caller, in the same unit as the session length.
 */
#include "store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include <fmt/format.h>

namespace backend {

std::string RandomToken() {
  unsigned char bytes[24];
  // Failure throws, so a partly filled buffer never becomes a token.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  std::string hex;
  // Two digits per byte keep leading zeros: 10 becomes "0a", so the length is constant.
  for (unsigned char b : bytes) hex += fmt::format("{:02x}", b);
  return hex;
}

// The lookups compare this text for equality, so changing its form, even the letter case, would
// invalidate the digests already stored.
std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// A prepared statement with positional parameters bound by value.
struct Store::Statement {
  // Used as a temporary, a Statement lives until the semicolon; as a local, it must be declared
  // after the lock guard so that it is destroyed first.
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(fmt::format("sqlite: {}", sqlite3_errmsg(db)));
  }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement& Bind(int index, const std::string& value) {
    // Indexes start at 1, unlike the columns read below, which start at 0. SQLITE_TRANSIENT makes
    // SQLite copy the text, so a temporary such as a fresh digest may be bound.
    sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt, index, value);
    return *this;
  }
  // True means a row is ready to read. False means the statement has finished, which for a write
  // is success; other results throw.
  bool Step() {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(fmt::format("sqlite: {}", sqlite3_errmsg(sqlite3_db_handle(stmt))));
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }
  // The length comes from SQLite, so zero bytes inside a value survive. NULL and empty both give
  // an empty string; use IsNull where they differ.
  std::string Text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
  }
  bool IsNull(int column) const { return sqlite3_column_type(stmt, column) == SQLITE_NULL; }
};

Store::Store(const std::filesystem::path& file) {
  if (sqlite3_open(file.string().c_str(), &db_) != SQLITE_OK)
    throw std::runtime_error(fmt::format("cannot open database {}", file.string()));
  // Waits up to 2000 ms for a lock held by another connection. It is set before the journal mode,
  // since that change can need the lock too.
  sqlite3_busy_timeout(db_, 2000);
  Exec("PRAGMA journal_mode=WAL");
  // Existing tables are left as they are, so a column added here doesn't reach a database file
  // that already has the table.
  Exec(R"(CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, token_hash TEXT);
          CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, account_id INTEGER, expires INTEGER);
          CREATE TABLE IF NOT EXISTS key_data (account_id INTEGER, key TEXT, data BLOB,
                                               PRIMARY KEY (account_id, key));
          CREATE TABLE IF NOT EXISTS qr_sessions (session TEXT PRIMARY KEY, created INTEGER, account_id INTEGER,
                                                  consumed INTEGER DEFAULT 0);
          CREATE TABLE IF NOT EXISTS phones (phone TEXT PRIMARY KEY, account_id INTEGER, last_code_request INTEGER);
          CREATE TABLE IF NOT EXISTS uploads (id INTEGER PRIMARY KEY AUTOINCREMENT, received INTEGER, body BLOB);)");
}

Store::~Store() { sqlite3_close(db_); }

void Store::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied before SQLite's buffer is freed.
    const std::string message = error ? error : "unknown";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

int Store::CreateAccount() {
  std::lock_guard lock(mutex_);
  Statement(db_, "INSERT INTO accounts (token_hash) VALUES (NULL)").Step();
  // The row id belongs to the connection's latest insert, so it is read under the same lock.
  return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

bool Store::AccountExists(int account_id) {
  std::lock_guard lock(mutex_);
  return Statement(db_, "SELECT 1 FROM accounts WHERE id = ?").Bind(1, account_id).Step();
}

// The account must exist: the UPDATE of an unknown id changes no row and reports no error. Earlier
// sessions stay valid until they expire, because a login adds a session row and replaces only the
// stored token.
Credential Store::IssueCredential(int account_id, int64_t now, int64_t session_seconds) {
  Credential credential{account_id, RandomToken(), RandomToken()};
  std::lock_guard lock(mutex_);
  Statement(db_, "UPDATE accounts SET token_hash = ? WHERE id = ?")
      .Bind(1, Sha256Hex(credential.token))
      .Bind(2, account_id)
      .Step();
  Statement(db_, "INSERT INTO sessions (token_hash, account_id, expires) VALUES (?, ?, ?)")
      .Bind(1, Sha256Hex(credential.session_token))
      .Bind(2, account_id)
      .Bind(3, now + session_seconds)
      .Step();
  return credential;
}

bool Store::StoredTokenMatches(int account_id, const std::string& token) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT token_hash FROM accounts WHERE id = ?");
  query.Bind(1, account_id);
  // The hash is NULL until the first credential is issued, so a new account matches no token.
  return query.Step() && !query.IsNull(0) && query.Text(0) == Sha256Hex(token);
}

std::optional<int> Store::SessionAccount(const std::string& session_token, int64_t now) {
  std::lock_guard lock(mutex_);
  // The expiry second itself is excluded: a session issued at 1000 for 60 seconds works at 1059
  // and not at 1060.
  Statement query(db_, "SELECT account_id FROM sessions WHERE token_hash = ? AND expires > ?");
  query.Bind(1, Sha256Hex(session_token)).Bind(2, now);
  if (!query.Step()) return std::nullopt;
  return static_cast<int>(query.Int(0));
}

std::optional<std::string> Store::Value(int account_id, const std::string& key) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT data FROM key_data WHERE account_id = ? AND key = ?");
  query.Bind(1, account_id).Bind(2, key);
  if (!query.Step()) return std::nullopt;
  return query.Text(0);
}

void Store::SetValue(int account_id, const std::string& key, const std::string& data) {
  std::lock_guard lock(mutex_);
  Statement(db_, "INSERT OR REPLACE INTO key_data (account_id, key, data) VALUES (?, ?, ?)")
      .Bind(1, account_id)
      .Bind(2, key)
      .Bind(3, data)
      .Step();
}

std::string Store::CreateQrSession(int64_t now) {
  const std::string session = RandomToken();
  std::lock_guard lock(mutex_);
  Statement(db_, "INSERT INTO qr_sessions (session, created) VALUES (?, ?)").Bind(1, session).Bind(2, now).Step();
  return session;
}

// The state follows from two columns: no row is Unknown, a NULL account is Waiting, account 7 with
// consumed 0 is Confirmed, and with 1 Consumed. The account id is written just for the last two.
QrState Store::Qr(const std::string& session, int* account_id) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT account_id, consumed FROM qr_sessions WHERE session = ?");
  query.Bind(1, session);
  if (!query.Step()) return QrState::Unknown;
  if (query.IsNull(0)) return QrState::Waiting;
  if (account_id) *account_id = static_cast<int>(query.Int(0));
  return query.Int(1) ? QrState::Consumed : QrState::Confirmed;
}

bool Store::ConfirmQr(const std::string& session, int account_id) {
  std::lock_guard lock(mutex_);
  // The NULL condition lets the first confirmation win. A second one, or an unknown session,
  // changes no row and returns false.
  Statement(db_, "UPDATE qr_sessions SET account_id = ? WHERE session = ? AND account_id IS NULL")
      .Bind(1, account_id)
      .Bind(2, session)
      .Step();
  return sqlite3_changes(db_) == 1;
}

void Store::ConsumeQr(const std::string& session) {
  std::lock_guard lock(mutex_);
  Statement(db_, "UPDATE qr_sessions SET consumed = 1 WHERE session = ?").Bind(1, session).Step();
}

// The lookup has its own scope because CreateAccount takes the same lock and would otherwise
// deadlock.
int Store::AccountForPhone(const std::string& phone) {
  {
    std::lock_guard lock(mutex_);
    // RecordCodeRequest can create a phone's row before it has an account; such a row counts as
    // not found.
    Statement query(db_, "SELECT account_id FROM phones WHERE phone = ? AND account_id IS NOT NULL");
    query.Bind(1, phone);
    if (query.Step()) return static_cast<int>(query.Int(0));
  }
  const int account = CreateAccount();
  std::lock_guard lock(mutex_);
  // The upsert fills in the account and keeps the row's last_code_request, which a plain replace
  // would erase.
  Statement(db_,
            "INSERT INTO phones (phone, account_id) VALUES (?, ?) "
            "ON CONFLICT(phone) DO UPDATE SET account_id = excluded.account_id")
      .Bind(1, phone)
      .Bind(2, account)
      .Step();
  return account;
}

void Store::RecordCodeRequest(const std::string& phone, int64_t now) {
  std::lock_guard lock(mutex_);
  // Likewise, a repeated request changes the time and leaves the phone's account alone.
  Statement(db_,
            "INSERT INTO phones (phone, last_code_request) VALUES (?, ?) "
            "ON CONFLICT(phone) DO UPDATE SET last_code_request = excluded.last_code_request")
      .Bind(1, phone)
      .Bind(2, now)
      .Step();
}

std::optional<int64_t> Store::LastCodeRequest(const std::string& phone) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT last_code_request FROM phones WHERE phone = ?");
  query.Bind(1, phone);
  if (!query.Step() || query.IsNull(0)) return std::nullopt;
  return query.Int(0);
}

void Store::AddUpload(const std::string& body, int64_t now) {
  std::lock_guard lock(mutex_);
  Statement(db_, "INSERT INTO uploads (received, body) VALUES (?, ?)").Bind(1, now).Bind(2, body).Step();
}

std::vector<std::string> Store::WaitingQrSessions() {
  std::lock_guard lock(mutex_);
  // rowid settles the order of sessions created in the same second.
  Statement query(db_, "SELECT session FROM qr_sessions WHERE account_id IS NULL ORDER BY created, rowid");
  std::vector<std::string> sessions;
  while (query.Step()) sessions.push_back(query.Text(0));
  return sessions;
}

std::vector<std::string> Store::Uploads() {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT body FROM uploads ORDER BY id");
  std::vector<std::string> bodies;
  while (query.Step()) bodies.push_back(query.Text(0));
  return bodies;
}

}  // namespace backend
