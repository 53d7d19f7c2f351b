/*
 * Resolves the data, cache, packaged and resource folders afresh on each call: a value set in the
 * process wins, then a non-empty environment variable, then a default under the home folder or
 * beside the executable. The setters and the reset write four file-level optionals that the
 * getters read without a lock, so they must not overlap with a getter on another thread.
 */
#include "platform/core/paths.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> data_override, cache_override, packaged_override, resources_override;

// An empty variable counts as unset. The value of own is used whole, while the other roots are
// shared with other programs and get "qev" appended: XDG_CACHE_HOME=/var/c gives /var/c/qev.
// Without HOME the root is /tmp.
fs::path FromEnv(const char* own, const char* xdg, const char* home_relative) {
  if (const char* v = std::getenv(own); v && *v) return v;
  if (const char* v = std::getenv(xdg); v && *v) return fs::path(v) / "qev";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / home_relative / "qev";
}

}  // namespace

fs::path Paths::DataFolder() {
  return data_override ? *data_override : FromEnv("QEV_DATA_DIR", "XDG_DATA_HOME", ".local/share");
}

fs::path Paths::CacheFolder() {
  return cache_override ? *cache_override : FromEnv("QEV_CACHE_DIR", "XDG_CACHE_HOME", ".cache");
}

namespace {

fs::path InstalledFolder(const std::optional<fs::path>& override_value, const char* env, const char* beside_exe) {
  if (override_value) return *override_value;
  if (const char* v = std::getenv(env); v && *v) return v;
  return Paths::ExecutableFolder() / beside_exe;
}

}  // namespace

fs::path Paths::PackagedFolder() { return InstalledFolder(packaged_override, "QEV_PACKAGED_DIR", "data"); }

fs::path Paths::ResourcesFolder() { return InstalledFolder(resources_override, "QEV_RESOURCES_DIR", "resources"); }

void Paths::SetDataFolder(fs::path folder) { data_override = std::move(folder); }
void Paths::SetCacheFolder(fs::path folder) { cache_override = std::move(folder); }
void Paths::SetPackagedFolder(fs::path folder) { packaged_override = std::move(folder); }
void Paths::SetResourcesFolder(fs::path folder) { resources_override = std::move(folder); }

void Paths::ResetToDefaults() {
  data_override.reset();
  cache_override.reset();
  packaged_override.reset();
  resources_override.reset();
}

bool Paths::EnsureFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The answer comes from this check because create_directories also returns false when the folder
  // already exists.
  return fs::is_directory(folder, ec);
}

fs::path Paths::ExecutableFolder() {
  std::error_code ec;
  // The link names the running binary, so the result does not depend on the working directory
  // unless the link cannot be read.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

}  // namespace platform
