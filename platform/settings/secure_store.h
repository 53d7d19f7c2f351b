#pragma once
// The protected store for secrets (login tokens): a store of its own in a separate file that only the owning user
// may read (mode 0600 from its creation, folder 0700 when created here). Same durability, failure handling and
// thread rules as Settings (settings.h). Values are never written to the log.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/settings/settings.h"

namespace platform {

class SecureStore {
 public:
  explicit SecureStore(std::filesystem::path file);

  std::string GetString(std::string_view key, std::string_view default_value = {}) const;
  bool SetString(std::string_view key, std::string_view value);  // true once committed
  bool HasKey(std::string_view key) const;
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  const std::filesystem::path& File() const;

  // The process-wide store, Paths::DataFolder()/"secure.db", opened on first use; valid until ResetDefault.
  static SecureStore& Default();
  // Closes it; the next Default() opens the file in the data folder as set then. Tests only, as Settings.
  static void ResetDefault();

 private:
  Settings store_;
};

}  // namespace platform
