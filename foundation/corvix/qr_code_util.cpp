/*
 * Encodes a text as a square symbol and resamples it to the requested size, as a colour list or as
 * a texture filled from that list.
 */
#include "foundation/corvix/qr_code_util.h"

#include <algorithm>
#include <stdexcept>

#include "platform/codec/qr.h"

std::vector<platform::Color> QRCodeUtil::GeneQRCode(std::string_view s_formatStr, int s_width, int s_height) {
  if (s_width <= 0 || s_height <= 0) throw std::invalid_argument("QR code size must be positive");
  // Encoding at the longer side means sampling only ever skips pixels: for 100 by 50, row 49 reads
  // row 98 of the square.
  const int side = std::max(s_width, s_height);
  const platform::PixelImage square = platform::codec::EncodeQr(s_formatStr, {.size = side, .margin = 0});
  std::vector<platform::Color> pixels;
  pixels.reserve(static_cast<size_t>(s_width) * static_cast<size_t>(s_height));
  for (int y = 0; y < s_height; ++y) {
    for (int x = 0; x < s_width; ++x) {
      // Multiplying before dividing keeps the integer scaling exact enough, and x < s_width keeps
      // the result below side.
      const uint8_t* p = square.Pixel(x * side / s_width, y * side / s_height);
      pixels.push_back({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
    }
  }
  return pixels;
}

std::shared_ptr<platform::Texture> QRCodeUtil::ShowQRCode(std::string_view s_str, int s_width, int s_height) {
  const std::vector<platform::Color> pixels = GeneQRCode(s_str, s_width, s_height);
  auto texture = std::make_shared<platform::Texture>("qrcode", s_width, s_height);
  for (int y = 0; y < s_height; ++y)
    for (int x = 0; x < s_width; ++x) texture->SetPixel(x, y, pixels[static_cast<size_t>(y) * s_width + x]);
  texture->Apply();
  return texture;
}
