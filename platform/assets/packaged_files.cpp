/*
 * Checks a relative path by its text alone, then reads the shipped file whole into memory. A
 * refused path, a missing file and a failed open each come back as an error with no bytes, so
 * callers test Ok() first.
 */
#include "platform/assets/packaged_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/paths.h"

namespace platform {
namespace fs = std::filesystem;

bool PackagedFiles::IsAllowedPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  // Walks the segments between slashes: in "a/../b" the second one is ".." and is refused, while
  // "a..b" passes. With no slash left, find gives npos, which min turns into the path's end.
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

PackagedRead PackagedFiles::Read(std::string_view relative_path) {
  PackagedRead result;
  if (!IsAllowedPath(relative_path)) {
    result.error = "path refused: only plain paths inside the packaged folder are read";
    return result;
  }
  const fs::path file = Paths::PackagedFolder() / fs::path(std::string(relative_path));
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    result.error = "no such file";
    return result;
  }
  std::ifstream in(file, std::ios::binary);
  result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    result.bytes.clear();
    result.error = "read error";
  }
  return result;
}

}  // namespace platform
