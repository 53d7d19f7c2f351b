#pragma once
// Reads QR codes back with the zbar command-line reader (zbar-tools), for tests of what the codec draws. Link
// platform_codec.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codec/image_codec.h"
#include "platform/core/child_process.h"
#include "platform/core/image.h"
#include "platform/testing/temp_folder.h"

namespace platform::testing {

// The text of the code in the picture file; empty when nothing was found.
inline std::string ReadQrFileWithZbar(const std::filesystem::path& file) {
  ChildProcess zbar(
      {.arguments = {"zbarimg", "--quiet", "--raw", "-Sbinary", file.string()}, .errors = ChildOutput::Discard});
  zbar.Wait();
  std::string out = zbar.Output();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The text of the code in the picture; empty when nothing was found.
inline std::string ReadQrWithZbar(const PixelImage& image) {
  const TempFolder folder;  // one per call: test processes run side by side
  const auto file = folder / "code.png";
  const auto png = codec::EncodePng(image);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  return ReadQrFileWithZbar(file);
}

// Copies the picture into the middle of a larger white one (a quiet zone for readers).
inline PixelImage WithWhiteBorder(const PixelImage& image, int border) {
  PixelImage out;
  out.width = image.width + 2 * border;
  out.height = image.height + 2 * border;
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.Pixel(0, y), image.width * 4,
                out.rgba.begin() + (static_cast<size_t>(y + border) * out.width + border) * 4);
  return out;
}

}  // namespace platform::testing
