/*
 * Has libqrencode build the symbol, then paints it by mapping each picture pixel back to the
 * module that covers it.
 */
#include "platform/codec/qr.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace platform::codec {

PixelImage EncodeQr(std::string_view utf8, const QrOptions& options) {
  if (options.size <= 0) throw std::invalid_argument("qr: size must be positive");
  if (options.margin < 0) throw std::invalid_argument("qr: margin must not be negative");
  const std::string text(utf8);  // the encoder wants a terminated string
  // Version 0 lets the library choose the smallest symbol that holds the text.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                        QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) throw std::runtime_error("qr: the text cannot be encoded");

  const int modules = code->width;
  const int span = modules + 2 * options.margin;
  PixelImage image;
  image.width = image.height = options.size;
  // Everything starts opaque white, so only dark modules need painting and alpha stays 255.
  image.rgba.assign(static_cast<size_t>(options.size) * options.size * 4, 255);
  for (int y = 0; y < options.size; ++y) {
    // With 21 modules, margin 2 and size 128 the span is 25: pixel 10 gives 1 - 2 = -1, in the
    // margin, and pixel 11 gives 2 - 2 = 0, the first module. The product is taken in long long so
    // that it cannot overflow int.
    const int my = static_cast<int>(static_cast<long long>(y) * span / options.size) - options.margin;
    for (int x = 0; x < options.size; ++x) {
      const int mx = static_cast<int>(static_cast<long long>(x) * span / options.size) - options.margin;
      const bool inside = mx >= 0 && my >= 0 && mx < modules && my < modules;
      // The lowest bit of a module's byte tells whether it is dark.
      if (!inside || !(code->data[my * modules + mx] & 1)) continue;
      uint8_t* pixel = image.rgba.data() + (static_cast<size_t>(y) * options.size + x) * 4;
      pixel[0] = pixel[1] = pixel[2] = 0;
    }
  }
  return image;
}

}  // namespace platform::codec
