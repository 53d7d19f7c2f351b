// The one translation unit that holds the picture decoder's implementation. Only PNG and JPEG are compiled in,
// and pictures are limited in size, since bundles come from outside.
#include "platform/assets/image_decode.h"

#include <limits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace platform {

bool DecodeImage(const Bytes& bytes, DecodedImage& out, std::string& error) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = bytes.empty() ? "empty picture" : "picture too large";
    return false;
  }
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  if (!pixels) {
    error = std::string("not a readable PNG or JPEG picture (") + stbi_failure_reason() + ")";
    return false;
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace platform
