/*
 * Builds one zip from the visible files of one or more folders. PackFolders first collects all
 * names into a sorted map, which fixes the entry order and exposes duplicates before anything is
 * written. It then fills a ".partial" file and renames it over the target as the last step, so a
 * failure before that leaves an existing bundle untouched.
 */
#include "tools/bundle_packer/packer.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "platform/core/text.h"

namespace tools {
namespace fs = std::filesystem;
namespace {

// 2020-01-01 00:00:00 UTC: any fixed moment keeps the output reproducible.
constexpr time_t kFixedTime = 1577836800;

// Takes the path relative to the packed folder, so "a/.b/c.txt" is hidden, while a dot folder
// above the root doesn't count.
bool IsHidden(const fs::path& relative) {
  for (const auto& part : relative)
    if (!part.empty() && part.string().front() == '.') return true;
  return false;
}

bool IsCompressedMedia(const std::string& name) {
  const std::string lower = platform::text::ToLowerAscii(name);
  for (const char* suffix : {".png", ".jpg", ".jpeg", ".mp3", ".ogg"})
    if (lower.size() > std::char_traits<char>::length(suffix) &&
        lower.compare(lower.size() - std::char_traits<char>::length(suffix), std::string::npos, suffix) == 0)
      return true;
  return false;
}

std::vector<std::string> ListFiles(const fs::path& folder, std::string& error) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(folder);
    if (IsHidden(relative)) {
      // Keeps the walk from descending into a hidden folder, whose files would all be skipped
      // anyway.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec)) names.push_back(relative.generic_string());
  }
  if (ec) error = "cannot list \"" + folder.string() + "\": " + ec.message();
  // Directory iteration has no defined order; sorting also makes the duplicate reported first the
  // same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool PackFolder(const fs::path& folder, const fs::path& bundle, std::string& error) {
  return PackFolders({folder}, bundle, error);
}

bool PackFolders(const std::vector<fs::path>& folders, const fs::path& bundle, std::string& error) {
  std::error_code ec;
  // Every entry's name and the file it comes from, in name order.
  std::map<std::string, fs::path> entries;
  for (const fs::path& folder : folders) {
    if (!fs::is_directory(folder, ec)) {
      error = "not a folder: \"" + folder.string() + "\"";
      return false;
    }
    for (const std::string& name : ListFiles(folder, error)) {
      // emplace keeps the first file and reports the clash, so no folder silently overrides
      // another.
      if (!entries.emplace(name, folder / name).second) {
        error = "\"" + name + "\" is in more than one of the folders";
        return false;
      }
    }
    // ListFiles reports failure through the text alone, so the caller must pass error in empty.
    if (!error.empty()) return false;
  }
  if (bundle.has_parent_path()) fs::create_directories(bundle.parent_path(), ec);
  // The partial file sits in the target's folder, so the rename stays within one file system.
  const fs::path partial = bundle.string() + ".partial";
  int zip_error = 0;
  zip_t* zip = zip_open(partial.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zip_error);
  if (!zip) {
    zip_error_t e;
    zip_error_init_with_code(&e, zip_error);
    error = "cannot create \"" + partial.string() + "\": " + zip_error_strerror(&e);
    zip_error_fini(&e);
    return false;
  }
  for (const auto& [name, file] : entries) {
    // libzip reads the file's content at zip_close, not here, so the sources must stay in place
    // until then.
    zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
    const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // A successful add hands the source to the archive; after a failed one it is still ours to
      // free.
      if (source) zip_source_free(source);
      error = "cannot add \"" + file.string() + "\": " + zip_strerror(zip);
      zip_discard(zip);
      return false;
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                             IsCompressedMedia(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), kFixedTime, 0);
  }
  // The compression and writing happen here, so read errors and a full disk show up at this point.
  // A failed close leaves the archive open, hence the discard.
  if (zip_close(zip) != 0) {
    error = "cannot write \"" + partial.string() + "\": " + zip_strerror(zip);
    zip_discard(zip);
    fs::remove(partial, ec);
    return false;
  }
  if (entries.empty()) {
    // libzip writes no file for an empty container; an empty bundle is still a valid, empty zip.
    static const unsigned char kEmptyZip[22] = {0x50, 0x4b, 0x05, 0x06};
    FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f || std::fwrite(kEmptyZip, 1, sizeof kEmptyZip, f) != sizeof kEmptyZip) {
      if (f) std::fclose(f);
      error = "cannot write \"" + partial.string() + "\"";
      return false;
    }
    std::fclose(f);
  }
  fs::rename(partial, bundle, ec);
  if (ec) {
    error = "cannot move the bundle to \"" + bundle.string() + "\": " + ec.message();
    fs::remove(partial, ec);
    return false;
  }
  return true;
}

}  // namespace tools
