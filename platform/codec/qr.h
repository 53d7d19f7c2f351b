#pragma once
// QR codes (ISO/IEC 18004) as pictures. Any thread.

#include <string_view>

#include "platform/core/image.h"

namespace platform::codec {

struct QrOptions {
  int size = 128;  // width and height of the picture in pixels
  int margin = 0;  // quiet zone around the symbol, in modules (0: the symbol fills the picture)
};

// Encodes the UTF-8 text in byte mode with medium error correction, dark modules (opaque black) on a light
// background (opaque white), each module scaled to the picture by nearest sampling. Throws std::invalid_argument
// when the size is not positive or the margin negative, std::runtime_error when the text does not fit a symbol.
PixelImage EncodeQr(std::string_view utf8, const QrOptions& options = {});

}  // namespace platform::codec
