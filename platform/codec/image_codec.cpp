#include "platform/codec/image_codec.h"

#include <climits>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

namespace platform::codec {

std::optional<Image> DecodeImage(const void* data, size_t size) {
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width,
                                          &height, &channels, 4);
  if (!pixels) return std::nullopt;
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return image;
}

std::vector<uint8_t> EncodePng(const Image& image) {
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
