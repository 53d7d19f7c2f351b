// The one translation unit that holds the picture decoder's implementation. Only PNG and JPEG are compiled in, and
// pictures are limited in size, since they come from outside.
#include "platform/codec/image_codec.h"

#include <climits>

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
#include <stb_image.h>
#pragma GCC diagnostic pop
#include <stb_image_write.h>

namespace platform::codec {

std::optional<PixelImage> DecodeImage(const void* data, size_t size, std::string* error) {
  auto fail = [&](std::string reason) -> std::optional<PixelImage> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  if (!data || size == 0) return fail("empty picture");
  if (size > static_cast<size_t>(INT_MAX)) return fail("picture too large");
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width,
                                          &height, &channels, 4);
  if (!pixels) return fail(std::string("not a readable PNG or JPEG picture (") + stbi_failure_reason() + ")");
  PixelImage image;
  image.width = width;
  image.height = height;
  image.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return image;
}

std::vector<uint8_t> EncodePng(const PixelImage& image) {
  if (image.Empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return {};
  std::vector<uint8_t> png;
  auto append = [](void* context, void* bytes, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* begin = static_cast<const uint8_t*>(bytes);
    out->insert(out->end(), begin, begin + size);
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    return {};
  return png;
}

}  // namespace platform::codec
