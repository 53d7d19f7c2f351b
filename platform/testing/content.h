#pragma once
// Where tests find the tree: the source tree ($QEV_SOURCE_DIR, content/ below it) and the build tree
// ($QEV_BINARY_DIR, the assembled built-in resources and the packed bundles below it). qev_test sets both; a test
// run without them fails loudly.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::testing {

inline std::filesystem::path TreeFromEnv(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !*value) throw std::runtime_error(std::string(variable) + " is not set; run the tests through ctest");
  return value;
}

inline std::filesystem::path SourceContent() { return TreeFromEnv("QEV_SOURCE_DIR") / "content"; }
// The built-in resources assembled at build time: content/resources/ and the generated media
// (see content/CMakeLists.txt).
inline std::filesystem::path BuiltResources() { return TreeFromEnv("QEV_BINARY_DIR") / "resources"; }
// The bundles packed at build time, e.g. BuiltBundle("QEV2/v1.0.3/py01.ab").
inline std::filesystem::path BuiltBundle(const std::string& relative) {
  return TreeFromEnv("QEV_BINARY_DIR") / "bundles" / relative;
}

}  // namespace platform::testing
