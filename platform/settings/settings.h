#pragma once
// Stored settings: a key-value store in one SQLite file, the engine's player-preferences store.
//
// Durability: every Set/Delete is committed to the file before it returns; there is no save step, and a reopen
// (or a crash right after) sees every write that returned true.
// Types: a key holds one value of one type (int, float or string). A Get of another type than the one stored gives
// the caller's default, as does a missing key; HasKey is true whatever the type. Setting a key replaces its value
// and type.
// Keys and values are arbitrary bytes (normally UTF-8, empty and embedded NUL included) and round-trip exactly.
// Failures never throw: an unusable file (not a database, not ours, damaged, unreadable) is logged with its name,
// moved aside to "<file>.corrupt" and replaced by an empty store; when no file can be created at all the store
// lives in memory for this run (logged as an error). A failed write is logged and returns false.
// Threads: every member may be called from any thread; calls are serialised by an internal lock.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Who may read a store's file. OwnerOnly creates the file with mode 0600 (and its folder, if missing, with 0700)
// before SQLite touches it, and narrows an existing file to 0600.
enum class FileAccess { Default, OwnerOnly };

class Settings {
 public:
  // Opens (or creates) the store at `file`, creating its folder when missing. Never fails; see above.
  explicit Settings(std::filesystem::path file, FileAccess access = FileAccess::Default);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  int GetInt(std::string_view key, int default_value = 0) const;
  float GetFloat(std::string_view key, float default_value = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view default_value = {}) const;
  // Each returns true once the value is committed to the store.
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  // Deleting a missing key is not an error.
  bool DeleteKey(std::string_view key);
  bool DeleteAll();
  // The stored keys that begin with `prefix` (byte-wise), in byte order; every key for an empty prefix.
  std::vector<std::string> KeysWithPrefix(std::string_view prefix) const;

  const std::filesystem::path& File() const;

  // The process-wide store, Paths::DataFolder()/"settings.db", opened on first use. The reference stays valid until
  // ResetDefault.
  static Settings& Default();
  // Closes the process-wide store; the next Default() opens the file in the data folder as set then. For tests:
  // no other thread may be using Default() at the time.
  static void ResetDefault();

 private:
  class Store;
  std::unique_ptr<Store> store_;
};

}  // namespace platform
