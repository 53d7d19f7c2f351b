#pragma once
// Packaged data files: read-only files shipped with the application in Paths::PackagedFolder(), read by a path
// relative to that folder and only inside it. Any thread (the folder is not written while the application runs).
//
// A path is refused, before anything is opened, when it is empty, absolute (starts with "/"), or holds a ".."
// segment, a backslash or a NUL character. Paths are taken as they are: no URL decoding happens here, so
// "%2e%2e" names a file of that name.

#include <string>
#include <string_view>

#include "platform/assets/asset.h"

namespace platform {

struct PackagedRead {
  Bytes bytes;
  std::string error;  // empty on success
  bool Ok() const { return error.empty(); }
  std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

class PackagedFiles {
 public:
  static PackagedRead Read(std::string_view relative_path);
  // Whether relative_path passes the rules above.
  static bool IsAllowedPath(std::string_view relative_path);
};

}  // namespace platform
