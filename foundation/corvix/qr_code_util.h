#pragma once
// QR-code pictures of a text (UTF-8, no quiet zone): the pixel colours, rows from the top as in a Texture, or a
// texture of them. Callers pass equal width and height; unequal ones stretch the symbol by nearest sampling.
// Throws std::invalid_argument for sizes that are not positive and std::runtime_error for a text too long for
// a symbol. Main thread (textures); GeneQRCode on any thread.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/assets/texture.h"
#include "platform/core/math.h"

class QRCodeUtil {
 public:
  static std::vector<platform::Color> GeneQRCode(std::string_view s_formatStr, int s_width, int s_height);
  static std::shared_ptr<platform::Texture> ShowQRCode(std::string_view s_str, int s_width, int s_height);
};
