#pragma once
// A plain picture in memory: rows top to bottom, 4 bytes per pixel (red, green, blue, alpha). The assets layer's
// textures wrap one; the network and codec layers produce them. A value type: copy or move it freely. Not named
// Image: that is the UI's image component, and two classes of one name in one program break at link time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  bool Empty() const { return width <= 0 || height <= 0; }
  // The pixel at (x, y) from the top left; no bounds check.
  const uint8_t* Pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

}  // namespace platform
