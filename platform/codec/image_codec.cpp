// The one translation unit that holds the picture decoder's implementation. Only PNG and JPEG are compiled in, and
// pictures are limited in size, since they come from outside.
#include "platform/codec/image_codec.h"

#include <climits>
#include <cstring>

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
namespace {

// The picture decoder sizes its buffer for a PNG's picture data from the length a chunk declares, before it
// reads the chunk: a file of a hundred bytes declaring a 2 GiB chunk would take 2 GiB. Every chunk of a whole
// PNG lies within the file, so one that does not is refused first. Bytes that are no PNG pass (JPEG, or junk
// the decoder refuses itself).
bool PngChunksLieWithin(const uint8_t* data, size_t size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return true;
  size_t at = sizeof kSignature;
  while (size - at >= 8) {  // length and type; then the data and a checksum
    const uint32_t length =
        uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | uint32_t{data[at + 3]};
    if (length > size - at - 8) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + size_t{length};
    if (at > size) return true;  // the file ends inside the last checksum, which the decoder reports
  }
  return true;
}

}  // namespace

std::optional<PixelImage> DecodeImage(const void* data, size_t size, std::string* error) {
  auto fail = [&](std::string reason) -> std::optional<PixelImage> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  if (!data || size == 0) return fail("empty picture");
  if (size > static_cast<size_t>(INT_MAX)) return fail("picture too large");
  if (!PngChunksLieWithin(static_cast<const uint8_t*>(data), size))
    return fail("damaged PNG picture (a chunk runs past the end of the file)");
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width, &height, &channels, 4);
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
