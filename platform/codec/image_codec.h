#pragma once
// Picture files to and from platform::Image. Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/image.h"

namespace platform::codec {

// Decodes a PNG or JPEG file held in memory into RGBA pixels; nullopt when the bytes are no such picture.
std::optional<Image> DecodeImage(const void* data, size_t size);
// Encodes the picture as a PNG file; an empty vector when the picture is empty or inconsistent.
std::vector<uint8_t> EncodePng(const Image& image);

}  // namespace platform::codec
