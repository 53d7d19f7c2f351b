/*
 * Compares the pixels of QRCodeUtil with the platform encoder's at zero margin, and checks a
 * corner of the texture form and the refusal of a zero width.
 */
#include "foundation/corvix/qr_code_util.h"

#include <gtest/gtest.h>

#include "platform/codec/qr.h"

namespace {

using platform::Color;

TEST(QRCodeUtilTest, PixelsMatchTheEncoderWithoutQuietZone) {
  const std::vector<Color> pixels = QRCodeUtil::GeneQRCode("http://127.0.0.1:12480/", 128, 128);
  ASSERT_EQ(pixels.size(), 128u * 128u);
  const platform::PixelImage expected =
      platform::codec::EncodeQr("http://127.0.0.1:12480/", {.size = 128, .margin = 0});
  // Indexes run row by row: 1000 is x 104, y 7, since 7 * 128 + 104 = 1000.
  for (int i : {0, 1000, 8191, 16383}) {
    const uint8_t* p = expected.Pixel(i % 128, i / 128);
    EXPECT_EQ(pixels[static_cast<size_t>(i)], (Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1})) << i;
  }
  EXPECT_EQ(pixels[0], (Color{0, 0, 0, 1}));  // a finder pattern fills the corner: no margin
  const auto texture = QRCodeUtil::ShowQRCode("hello", 64, 64);
  EXPECT_EQ(texture->Width(), 64);
  EXPECT_EQ(texture->GetPixel(0, 0), (Color{0, 0, 0, 1}));
  EXPECT_THROW(QRCodeUtil::GeneQRCode("x", 0, 10), std::invalid_argument);
}

}  // namespace
