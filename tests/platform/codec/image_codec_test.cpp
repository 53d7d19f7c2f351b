#include "platform/codec/image_codec.h"

#include <gtest/gtest.h>

namespace platform::codec {
namespace {

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
  PixelImage image;
  image.width = 3;
  image.height = 2;
  for (int i = 0; i < 6; ++i) image.rgba.insert(image.rgba.end(), {uint8_t(i * 40), uint8_t(255 - i), 7, uint8_t(i * 50)});
  const auto png = EncodePng(image);
  ASSERT_FALSE(png.empty());
  const auto decoded = DecodeImage(png.data(), png.size());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 3);
  EXPECT_EQ(decoded->height, 2);
  EXPECT_EQ(decoded->rgba, image.rgba);
}

TEST(ImageCodec, BadInputGivesNothing) {
  const std::string junk = "\x89PNG not really";
  EXPECT_FALSE(DecodeImage(junk.data(), junk.size()).has_value());
  EXPECT_FALSE(DecodeImage(nullptr, 0).has_value());
  PixelImage inconsistent;
  inconsistent.width = 2;
  inconsistent.height = 2;
  EXPECT_TRUE(EncodePng(inconsistent).empty());
  EXPECT_TRUE(EncodePng(PixelImage{}).empty());
}

}  // namespace
}  // namespace platform::codec
