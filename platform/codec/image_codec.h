#pragma once
// Picture files to and from platform::PixelImage. Any thread.
// Decoding reads PNG and JPEG only, up to 8192 pixels a side, since pictures come from outside (bundles, replies).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/image.h"

namespace platform::codec {

// Decodes a PNG or JPEG file held in memory into RGBA pixels, top row first; nullopt when the bytes are no such
// picture, with the reason in *error when given.
std::optional<PixelImage> DecodeImage(const void* data, size_t size, std::string* error = nullptr);
// Encodes the picture as a PNG file; an empty vector when the picture is empty or inconsistent.
std::vector<uint8_t> EncodePng(const PixelImage& image);

}  // namespace platform::codec
