#pragma once
// Packs a folder of content into an asset bundle: a zip container holding every regular file below the folder
// under its relative path ('/'-separated), in name order, with a fixed time stamp, so that the same folder always
// gives the same bytes. Pictures and sounds, compressed already, are stored; everything else is deflated. Files and
// folders whose names start with '.' are left out. The bundle is written beside its final name and renamed into
// place, so a reader never sees half a bundle. Several folders make one bundle of all their files (the committed
// content and the media generated at build time); a relative path found in two of them is an error.

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// False with a reason in error.
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& bundle, std::string& error);
bool PackFolders(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& bundle,
                 std::string& error);

}  // namespace tools
