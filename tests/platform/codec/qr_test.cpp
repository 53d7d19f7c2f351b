#include "platform/codec/qr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/codec/image_codec.h"

namespace platform::codec {
namespace {

bool IsDark(const PixelImage& image, int x, int y) { return image.Pixel(x, y)[0] == 0; }

// Reads the picture back with the zbar command-line reader; empty when nothing was found.
std::string ReadWithZbar(const PixelImage& image) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("qev_qr_" + std::to_string(reinterpret_cast<uintptr_t>(&image)) + ".png");
  const auto png = EncodePng(image);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  const std::string command = "zbarimg --quiet --raw -Sbinary '" + file.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string out;
  std::array<char, 256> buffer{};
  size_t n = 0;
  while (pipe && (n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  pipe.reset();
  std::filesystem::remove(file);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Copies the picture into the middle of a larger white one (a quiet zone for readers).
PixelImage WithWhiteBorder(const PixelImage& image, int border) {
  PixelImage out;
  out.width = image.width + 2 * border;
  out.height = image.height + 2 * border;
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.Pixel(0, y), image.width * 4,
                out.rgba.begin() + (static_cast<size_t>(y + border) * out.width + border) * 4);
  return out;
}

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
    EXPECT_EQ(ReadWithZbar(EncodeQr(text, {.size = 300, .margin = 4})), text);
    EXPECT_EQ(ReadWithZbar(WithWhiteBorder(EncodeQr(text, {.size = 256, .margin = 0}), 40)), text);
  }
}

TEST(Qr, RejectsBadSizesAndTextsTooLong) {
  EXPECT_THROW(EncodeQr("x", {.size = 0}), std::invalid_argument);
  EXPECT_THROW(EncodeQr("x", {.size = 10, .margin = -1}), std::invalid_argument);
  EXPECT_THROW(EncodeQr(std::string(8000, 'x')), std::runtime_error);
}

}  // namespace
}  // namespace platform::codec
