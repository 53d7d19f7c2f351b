// bundle_packer <folder> <bundle file>: packs a folder of content into an asset bundle (see packer.h).
#include <cstdio>
#include <string>

#include "tools/bundle_packer/packer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bundle_packer <folder> <bundle file>\n");
    return 2;
  }
  std::string error;
  if (!tools::PackFolder(argv[1], argv[2], error)) {
    std::fprintf(stderr, "bundle_packer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
