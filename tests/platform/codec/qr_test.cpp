/*
 * Encodes texts as QR pictures and checks size, colours, border and error cases, then reads the
 * pictures back with a separate reader. The pixel checks look at exact positions, while the
 * reading test shows that the picture as a whole carries the text.
 */
#include "platform/codec/qr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/codec/image_codec.h"
#include "platform/testing/qr_reader.h"

namespace platform::codec {
namespace {

// One channel is enough, since the pixels are either pure black or pure white.
bool IsDark(const PixelImage& image, int x, int y) { return image.Pixel(x, y)[0] == 0; }

using testing::ReadQrWithZbar;
using testing::WithWhiteBorder;

TEST(Qr, PictureHasTheAskedSizeAndOnlyBlackOrWhiteOpaquePixels) {
  const PixelImage image = EncodeQr("http://127.0.0.1:12480/", {.size = 128, .margin = 0});
  ASSERT_EQ(image.width, 128);
  ASSERT_EQ(image.height, 128);
  ASSERT_EQ(image.rgba.size(), 128u * 128u * 4u);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    const uint8_t* p = &image.rgba[i];
    ASSERT_TRUE((p[0] == 0 || p[0] == 255) && p[0] == p[1] && p[1] == p[2] && p[3] == 255);
  }
}

TEST(Qr, MarginZeroStartsWithTheFinderPatternAndAMarginLeavesLightBorder) {
  const PixelImage tight = EncodeQr("hello", {.size = 210, .margin = 0});
  // Finder patterns fill three corners of a QR code, so with no margin those corner pixels are
  // dark. The bottom right corner has none and is not checked.
  EXPECT_TRUE(IsDark(tight, 0, 0));
  EXPECT_TRUE(IsDark(tight, 209, 0));
  EXPECT_TRUE(IsDark(tight, 0, 209));
  const PixelImage framed = EncodeQr("hello", {.size = 210, .margin = 4});
  for (int i = 0; i < 210; ++i) {
    EXPECT_FALSE(IsDark(framed, i, 0));
    EXPECT_FALSE(IsDark(framed, 0, i));
    EXPECT_FALSE(IsDark(framed, i, 209));
  }
}

TEST(Qr, DecodesBackToTheTextWithAQrReader) {
  for (const std::string text : {"http://192.0.2.7:12480/", "拼音 pīnyīn and 1+1=2"}) {
    EXPECT_EQ(ReadQrWithZbar(EncodeQr(text, {.size = 300, .margin = 4})), text);
    // Readers expect a light zone around the code, so the picture without a margin gets 40 pixels
    // of white first.
    EXPECT_EQ(ReadQrWithZbar(WithWhiteBorder(EncodeQr(text, {.size = 256, .margin = 0}), 40)), text);
  }
}

TEST(Qr, RejectsBadSizesAndTextsTooLong) {
  EXPECT_THROW(EncodeQr("x", {.size = 0}), std::invalid_argument);
  EXPECT_THROW(EncodeQr("x", {.size = 10, .margin = -1}), std::invalid_argument);
  // The largest QR code holds 2953 bytes of such text, so 8000 cannot fit. This is a
  // runtime_error, while bad options give invalid_argument.
  EXPECT_THROW(EncodeQr(std::string(8000, 'x')), std::runtime_error);
}

}  // namespace
}  // namespace platform::codec
