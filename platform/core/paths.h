#pragma once
// The application's folders. Each is a setting with a desktop default; set them before the engine starts
// (main thread). Getters create nothing on disk; EnsureFolder does.
//   data:     $QEV_DATA_DIR, else $XDG_DATA_HOME/qev, else ~/.local/share/qev   (settings, progress)
//   cache:    $QEV_CACHE_DIR, else $XDG_CACHE_HOME/qev, else ~/.cache/qev       (downloaded bundles)
//   packaged: $QEV_PACKAGED_DIR, else <folder of the executable>/data           (read-only packaged files)
//   resources: $QEV_RESOURCES_DIR, else <folder of the executable>/resources  (built-in resources)

#include <filesystem>

namespace platform {

class Paths {
 public:
  static std::filesystem::path DataFolder();
  static std::filesystem::path CacheFolder();
  static std::filesystem::path PackagedFolder();
  static std::filesystem::path ResourcesFolder();
  static void SetDataFolder(std::filesystem::path folder);
  static void SetCacheFolder(std::filesystem::path folder);
  static void SetPackagedFolder(std::filesystem::path folder);
  static void SetResourcesFolder(std::filesystem::path folder);
  // Forgets every value set, so the defaults apply again (tests).
  static void ResetToDefaults();
  // Creates the folder (and parents) if needed; returns false when it cannot.
  static bool EnsureFolder(const std::filesystem::path& folder);
  static std::filesystem::path ExecutableFolder();
};

}  // namespace platform
