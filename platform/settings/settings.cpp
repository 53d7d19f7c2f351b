/*
 * Keeps typed values under text keys in one SQLite table, or in memory when no file can be used.
 * The public getters and setters hand each request to Store as one SQL statement; Run takes the
 * lock and Step executes it. Opening goes through PrepareFile, the SQLite open and Validate, in
 * that order, and a failure on an existing path leads to Replace, which moves it aside and opens
 * again. Run takes the same route when a later statement reports damage.
 */
#include "platform/settings/settings.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/settings/lazy_default.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

// The kind column says which Get may read a row. The value column has no declared type, so SQLite keeps each value
// exactly as bound (no affinity conversions).
enum class Kind : int64_t { Int = 0, Float = 1, String = 2 };

constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
// Validate compiles this but never steps it: the prepare already fails when the table or one of
// the three columns is missing.
constexpr const char* kCheckTable = "SELECT key, kind, value FROM settings LIMIT 0";
constexpr const char* kSelect = "SELECT kind, value FROM settings WHERE key = ?1";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO settings(key, kind, value) VALUES(?1, ?2, ?3)";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";
constexpr const char* kKeys = "SELECT key FROM settings ORDER BY key";
constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kMovedAsideSuffix = ".corrupt";
// SQLite's side files of a database; they belong to the bad file and must never be applied to a fresh one.
constexpr const char* kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

// Unknown: a row of a kind this code does not know, or whose value does not match its kind.
struct Unknown {};
using StoredValue = std::variant<Unknown, int64_t, double, std::string>;

// SQLITE_STATIC makes SQLite keep the pointer without a copy, so text must live until Step
// finalizes the statement, within the same call.
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty view must stay an empty text.
  sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// A value counts only when its storage type matches the kind: kind 0 with a text value leaves the
// switch and becomes Unknown, and so does a kind of 7.
StoredValue ReadValue(sqlite3_stmt* stmt) {
  // Read before the value itself, because the type is undefined once SQLite has converted a
  // column.
  const int type = sqlite3_column_type(stmt, 1);
  switch (static_cast<Kind>(sqlite3_column_int64(stmt, 0))) {
    case Kind::Int:
      if (type == SQLITE_INTEGER) return sqlite3_column_int64(stmt, 1);
      break;
    case Kind::Float:
      if (type == SQLITE_FLOAT) return sqlite3_column_double(stmt, 1);
      if (type == SQLITE_NULL) return std::numeric_limits<double>::quiet_NaN();  // SQLite stores NaN as NULL
      break;
    case Kind::String:
      if (type == SQLITE_TEXT) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        // The length comes from SQLite, not from a terminator, so embedded NUL bytes survive. It
        // is asked for after the text, which keeps the pointer valid.
        return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
      }
      break;
  }
  return Unknown{};
}

// Extended result codes keep the primary code in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
// Busy or full-disk errors are not damage, so Run leaves the file in place.
bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Links are not followed, so a dangling symlink exists here. A status that cannot be read counts
// as existing too.
bool Exists(const fs::path& file) {
  std::error_code ec;
  return fs::symlink_status(file, ec).type() != fs::file_type::not_found;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path out = file;
  out += suffix;
  return out;
}

// Replaces any earlier moved-aside copy; false when the bad file cannot be moved.
bool MoveAside(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // Removes even a non-empty directory, which the rename could not replace. The rename then
  // overwrites ec, so its outcome alone decides the result.
  fs::remove_all(to, ec);
  fs::rename(from, to, ec);
  return !ec;
}

}  // namespace

class Settings::Store {
 public:
  Store(fs::path file, FileAccess access) : file_(std::move(file)), name_(file_.string()), access_(access) {
    std::string reason;
    if (OpenFile(reason)) return;
    if (Exists(file_)) {
      if (Replace(reason)) return;
    } else {
      Log::Error(fmt::format("settings: cannot create {} ({})", name_, reason));
    }
    OpenInMemory();
  }

  ~Store() { Close(); }

  const fs::path& File() const { return file_; }

  // An empty optional means no row, an Unknown inside it a row that cannot be read; HasKey relies
  // on the difference.
  std::optional<StoredValue> Lookup(std::string_view key) {
    std::optional<StoredValue> found;
    Run(
        kSelect, [&](sqlite3_stmt* stmt) { BindText(stmt, 1, key); },
        [&](sqlite3_stmt* stmt) { found = ReadValue(stmt); });
    return found;
  }

  bool Put(std::string_view key, Kind kind, const std::function<void(sqlite3_stmt*, int)>& bind_value) {
    return Run(kUpsert, [&](sqlite3_stmt* stmt) {
      BindText(stmt, 1, key);
      sqlite3_bind_int64(stmt, 2, static_cast<int64_t>(kind));
      bind_value(stmt, 3);
    });
  }

  bool Remove(std::string_view key) {
    return Run(kDelete, [&](sqlite3_stmt* stmt) { BindText(stmt, 1, key); });
  }

  bool RemoveAll() {
    return Run(kDeleteAll, [](sqlite3_stmt*) {});
  }

  std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    Run(
        kKeys, [](sqlite3_stmt*) {},
        [&](sqlite3_stmt* stmt) {
          const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
          keys.emplace_back(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        });
    return keys;
  }

 private:
  using StatementFn = std::function<void(sqlite3_stmt*)>;

  // One statement, committed on its own (autocommit), so each write is durable when it returns. A file found
  // damaged on the way is replaced and the statement runs once more on the fresh store.
  bool Run(const char* sql, const StatementFn& bind, const StatementFn& on_row = {}) {
    std::lock_guard lock(mutex_);
    int rc = Step(sql, bind, on_row);
    if (IsDamage(rc) && !in_memory_) {
      const std::string reason = sqlite3_errstr(rc);
      Close();
      if (!Replace(reason)) OpenInMemory();
      // Both callbacks can run a second time here, so they must tolerate it. The fresh table is
      // empty: a select finds no row, while an upsert is stored.
      rc = Step(sql, bind, on_row);
    }
    // SQLITE_DONE does not depend on rows: deleting a missing key or finding nothing is success as
    // well.
    if (rc == SQLITE_DONE) return true;
    Log::Error(fmt::format("settings: cannot use {} ({})", name_, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    return false;
  }

  int Step(const char* sql, const StatementFn& bind, const StatementFn& on_row) {
    if (!db_) return SQLITE_CANTOPEN;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    bind(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
      if (on_row) on_row(stmt);
    sqlite3_finalize(stmt);
    return rc;
  }

  // Moves the unusable file (and its side files) aside and opens a fresh one in its place.
  bool Replace(const std::string& reason) {
    const fs::path aside = WithSuffix(file_, kMovedAsideSuffix);
    if (!MoveAside(file_, aside)) {
      Log::Error(fmt::format("settings: {} is unusable ({}) and cannot be moved aside", name_, reason));
      return false;
    }
    // The suffix follows the whole new name: settings.db-wal becomes settings.db.corrupt-wal and
    // still matches the moved database.
    for (const char* suffix : kSideFileSuffixes)
      if (Exists(WithSuffix(file_, suffix))) MoveAside(WithSuffix(file_, suffix), WithSuffix(aside, suffix));
    Log::Error(fmt::format("settings: {} is unusable ({}); moved it to {} and started an empty store", name_, reason,
                           aside.string()));
    std::string fresh_reason;
    if (OpenFile(fresh_reason)) return true;
    Log::Error(fmt::format("settings: cannot create {} ({})", name_, fresh_reason));
    return false;
  }

  bool OpenFile(std::string& reason) {
    // Must finish before SQLite opens the file: it closes its own descriptor, and on POSIX closing
    // any descriptor of a file drops the process's locks on it.
    if (!PrepareFile(reason)) return false;
    // NOMUTEX turns off SQLite's own locking of the connection, so after construction db_ may be
    // used only under the lock taken in Run.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      // SQLite reads the file lazily, so the open can succeed on a file of garbage; the first
      // query in Validate finds out.
      if (Validate()) return true;
    }
    // The message belongs to the connection, so it has to be copied before Close.
    reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    Close();
    return false;
  }

  // Creates the folder, and for an owner-only store the file itself with mode 0600, so SQLite (which gives its side
  // files the database file's mode) never creates anything readable by others.
  bool PrepareFile(std::string& reason) {
    const fs::path folder = file_.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      if (access_ == FileAccess::OwnerOnly) {
        fs::create_directories(folder, ec);
        if (!ec) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      }
      if (!Paths::EnsureFolder(folder)) {
        reason = fmt::format("cannot create the folder {}", folder.string());
        return false;
      }
    }
    if (access_ != FileAccess::OwnerOnly) return true;
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      reason = std::strerror(errno);
      return false;
    }
    struct stat st {};
    // True when the mode had to change and could not be. A file at 0644 goes to fchmod; if that
    // returns 0, the result is false and opening continues.
    const bool narrow = ::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0;
    if (narrow) reason = std::strerror(errno);
    ::close(fd);
    return !narrow;
  }

  // A new (empty) file gets the table; any other file must be an intact database with it.
  bool Validate() {
    // Stays -1 when the query yields no row, which tells an unreadable file from an empty one with
    // count 0.
    int tables = -1;
    Step(
        "SELECT count(*) FROM sqlite_master", [](sqlite3_stmt*) {},
        [&](sqlite3_stmt* stmt) { tables = sqlite3_column_int(stmt, 0); });
    if (tables < 0) return false;
    if (tables == 0) return sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK;
    bool intact = false;
    const int rc = Step(
        "PRAGMA quick_check", [](sqlite3_stmt*) {},
        [&](sqlite3_stmt* stmt) {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
          intact = intact || (text && std::string_view(text) == "ok");
        });
    if (rc != SQLITE_DONE || !intact) return false;
    sqlite3_stmt* stmt = nullptr;
    const bool has_table = sqlite3_prepare_v2(db_, kCheckTable, -1, &stmt, nullptr) == SQLITE_OK;
    sqlite3_finalize(stmt);
    return has_table;
  }

  void OpenInMemory() {
    Log::Error(fmt::format("settings: keeping {} in memory for this run; nothing will be saved", name_));
    in_memory_ = true;
    // On failure db_ ends up null; Step then answers SQLITE_CANTOPEN, so reads give defaults and
    // writes return false.
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK ||
        sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK)
      Close();
  }

  void Close() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  const fs::path file_;
  // Built from file_, so it must stay declared after it: members are initialised in declaration
  // order.
  const std::string name_;  // for log lines
  const FileAccess access_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  bool in_memory_ = false;
};

namespace {

settings_detail::LazyDefault<Settings>& DefaultSlot() {
  static settings_detail::LazyDefault<Settings> slot("settings.db");
  return slot;
}

// Null for a missing key, an Unknown and another type alike. The pointer leads into the caller's
// optional, which must outlive it.
template <class T>
T* As(std::optional<StoredValue>& value) {
  return value ? std::get_if<T>(&*value) : nullptr;
}

}  // namespace

Settings::Settings(fs::path file, FileAccess access) : store_(std::make_unique<Store>(std::move(file), access)) {}
// Defined here because unique_ptr needs the complete Store type to delete it.
Settings::~Settings() = default;

int Settings::GetInt(std::string_view key, int default_value) const {
  auto value = store_->Lookup(key);
  const int64_t* stored = As<int64_t>(value);
  // The column holds 64 bits: a stored 3000000000 exceeds the int maximum of 2147483647 and gives
  // the default instead of wrapping.
  const bool fits = stored && *stored >= std::numeric_limits<int>::min() && *stored <= std::numeric_limits<int>::max();
  return fits ? static_cast<int>(*stored) : default_value;
}

float Settings::GetFloat(std::string_view key, float default_value) const {
  auto value = store_->Lookup(key);
  const double* stored = As<double>(value);
  return stored ? static_cast<float>(*stored) : default_value;
}

std::string Settings::GetString(std::string_view key, std::string_view default_value) const {
  auto value = store_->Lookup(key);
  std::string* stored = As<std::string>(value);
  return stored ? std::move(*stored) : std::string(default_value);
}

bool Settings::SetInt(std::string_view key, int value) {
  return store_->Put(key, Kind::Int, [&](sqlite3_stmt* stmt, int index) { sqlite3_bind_int64(stmt, index, value); });
}

bool Settings::SetFloat(std::string_view key, float value) {
  return store_->Put(key, Kind::Float, [&](sqlite3_stmt* stmt, int index) { sqlite3_bind_double(stmt, index, value); });
}

bool Settings::SetString(std::string_view key, std::string_view value) {
  return store_->Put(key, Kind::String, [&](sqlite3_stmt* stmt, int index) { BindText(stmt, index, value); });
}

bool Settings::HasKey(std::string_view key) const { return store_->Lookup(key).has_value(); }
bool Settings::DeleteKey(std::string_view key) { return store_->Remove(key); }
bool Settings::DeleteAll() { return store_->RemoveAll(); }
std::vector<std::string> Settings::KeysWithPrefix(std::string_view prefix) const {
  std::vector<std::string> keys = store_->Keys();
  // Erasing keeps the query's byte order. With the prefix "ab", the key "abc" stays and "a" goes.
  std::erase_if(keys, [prefix](const std::string& key) { return !std::string_view(key).starts_with(prefix); });
  return keys;
}
const fs::path& Settings::File() const { return store_->File(); }

Settings& Settings::Default() { return DefaultSlot().Get(); }
void Settings::ResetDefault() { DefaultSlot().Reset(); }

}  // namespace platform
