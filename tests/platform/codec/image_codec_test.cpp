#include "platform/codec/image_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace platform::codec {
namespace {

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
  PixelImage image;
  image.width = 3;
  image.height = 2;
  for (int i = 0; i < 6; ++i)
    image.rgba.insert(image.rgba.end(), {uint8_t(i * 40), uint8_t(255 - i), 7, uint8_t(i * 50)});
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

// A chunk that declares more bytes than the file holds would have the decoder reserve them all (2 GiB for a
// file of a few dozen bytes): such a file is refused, by name, before decoding.
TEST(ImageCodec, PngChunkLongerThanTheFileIsRefusedBeforeDecoding) {
  PixelImage image;
  image.width = 2;
  image.height = 1;
  image.rgba = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto png = EncodePng(image);
  const size_t idat = std::string(png.begin(), png.end()).find("IDAT");  // the length stands before the type
  ASSERT_NE(idat, std::string::npos);
  auto declaring_2_gib = png;
  for (int i = 0; i < 4; ++i) declaring_2_gib[idat - 4 + i] = std::array<uint8_t, 4>{0x7F, 0xFF, 0xFF, 0xF0}[i];
  const std::vector<uint8_t> cut_in_the_data(png.begin(), png.begin() + idat + 5);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    bool refused;
  };
  const Case cases[] = {{"whole", png, false},
                        {"declaring 2 GiB", declaring_2_gib, true},
                        {"cut in the picture data", cut_in_the_data, true}};
  for (const Case& c : cases) {
    std::string error;
    const auto decoded = DecodeImage(c.bytes.data(), c.bytes.size(), &error);
    EXPECT_EQ(!decoded.has_value(), c.refused) << c.what;
    if (c.refused) {
      EXPECT_NE(error.find("chunk runs past the end"), std::string::npos) << c.what << ": " << error;
    }
  }
}

}  // namespace
}  // namespace platform::codec
