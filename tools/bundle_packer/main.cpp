// bundle_packer <folder>... <bundle file>: packs folders of content into one asset bundle (see packer.h).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/bundle_packer/packer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bundle_packer <folder>... <bundle file>\n");
    return 2;
  }
  const std::vector<std::filesystem::path> folders(argv + 1, argv + argc - 1);
  std::string error;
  if (!tools::PackFolders(folders, argv[argc - 1], error)) {
    std::fprintf(stderr, "bundle_packer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
