/*
 * Lets an asset give up its data once, and matches and cuts file-name endings.
 */
#include "platform/assets/asset.h"

#include "platform/core/text.h"

namespace platform {

void Asset::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  ReleaseData();
}

std::string_view AssetKind::SuffixOf(std::string_view file_name) const {
  // "A.PNG" gives ".png"; a file named only ".png" gives nothing.
  for (std::string_view suffix : suffixes)
    if (file_name.size() > suffix.size() &&
        text::EqualsIgnoreCaseAscii(file_name.substr(file_name.size() - suffix.size()), suffix))
      return suffix;
  return {};
}

std::string_view StripExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot in a folder name does not count: "v1.2/star" stays whole.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

}  // namespace platform
