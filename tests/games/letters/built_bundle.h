#pragma once
// A unit bundle made by the build (build tree's bundles/) placed in the cache folder as a download leaves it,
// and opened through its filter, for the suites and benchmarks that run the letter games on the real menu.
// Main thread only.

#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/corvix/resource_loader.h"
#include "platform/core/paths.h"
#include "platform/testing/content.h"

namespace letters_test {

inline bool InstallBuiltBundle(const std::string& relative) {
  const std::filesystem::path local = platform::Paths::CacheFolder() / relative;
  std::error_code error;
  std::filesystem::create_directories(local.parent_path(), error);
  std::filesystem::copy_file(platform::testing::BuiltBundle(relative), local,
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) return false;
  const auto filter = CorvixEngine::Tools::FilterOfLocalBundle(local.string());
  return filter && CorvixEngine::Tools::LoadAssetBundle(*filter) != nullptr;
}

}  // namespace letters_test
