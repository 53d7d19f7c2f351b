#pragma once
// Internal: PNG and JPEG decoding into 8-bit RGBA. Not for use outside platform/assets.

#include <string>

#include "platform/assets/asset.h"

namespace platform {

struct DecodedImage {
  int width = 0;
  int height = 0;
  Bytes rgba;
};

// False with a reason in error when the bytes are not a PNG or JPEG picture this decoder reads.
bool DecodeImage(const Bytes& bytes, DecodedImage& out, std::string& error);

}  // namespace platform
