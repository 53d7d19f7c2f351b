/*
 * Forwards key and value calls to a Settings store opened for the owner only, and keeps the
 * process-wide instance in a lazily filled slot.
 */
#include "platform/settings/secure_store.h"

#include "platform/settings/lazy_default.h"

namespace platform {
namespace {

// A function-local static is built on the first call, even when that comes from another file's
// static initialiser, and concurrent first calls build it once.
settings_detail::LazyDefault<SecureStore>& DefaultSlot() {
  static settings_detail::LazyDefault<SecureStore> slot("secure.db");
  return slot;
}

}  // namespace

SecureStore::SecureStore(std::filesystem::path file) : store_(std::move(file), FileAccess::OwnerOnly) {}

std::string SecureStore::GetString(std::string_view key, std::string_view default_value) const {
  return store_.GetString(key, default_value);
}
bool SecureStore::SetString(std::string_view key, std::string_view value) { return store_.SetString(key, value); }
bool SecureStore::HasKey(std::string_view key) const { return store_.HasKey(key); }
bool SecureStore::DeleteKey(std::string_view key) { return store_.DeleteKey(key); }
bool SecureStore::DeleteAll() { return store_.DeleteAll(); }
const std::filesystem::path& SecureStore::File() const { return store_.File(); }

SecureStore& SecureStore::Default() { return DefaultSlot().Get(); }
void SecureStore::ResetDefault() { DefaultSlot().Reset(); }

}  // namespace platform
