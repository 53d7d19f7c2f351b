// Decoding of pictures and sounds, and textures made by code.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/testing/temp_folder.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace platform::testing {
namespace {

// Stream buffer iterators copy every byte, white space included. A file that cannot be opened
// gives an empty result.
Bytes ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A one-second 440 Hz tone at 22050 Hz, written in the given format by libsndfile.
Bytes WriteTone(const TempFolder& folder, const char* name, int format, int channels) {
  const auto path = folder / name;
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // A fatal assertion needs a function returning void, so the failure is recorded here and an
  // empty result returned, which the caller then fails to decode.
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (!file) return {};
  std::vector<float> samples(22050 * channels);
  // Samples are interleaved, and the integer division i / channels gives the frame: with two
  // channels, samples 4 and 5 both belong to frame 2, so both channels carry the same tone.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(2 * kPi * 440 * (i / channels) / 22050.0f);
  // The count is in frames, not samples: 22050 of them for one second, whatever the number of
  // channels.
  sf_writef_float(file, samples.data(), 22050);
  // The file must be closed before it is read back, because closing writes out the remaining data
  // and the final header.
  sf_close(file);
  return ReadAll(path);
}

TEST(AudioClipDecode, WavOggAndMp3DecodeWithTheirLength) {
  TempFolder folder;
  const struct {
    const char* name;
    int format;
    int channels;
    double tolerance;  // lossy coders pad the start and the end
  } cases[] = {
      {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0},
      {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 0.05},
      {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 0.1},
  };
  for (const auto& c : cases) {
    std::string error;
    auto clip = AudioClip::Decode("tone", WriteTone(folder, c.name, c.format, c.channels), error);
    ASSERT_NE(clip, nullptr) << c.name << ": " << error;
    EXPECT_EQ(clip->Channels(), c.channels) << c.name;
    EXPECT_EQ(clip->SampleRate(), 22050) << c.name;
    // The small extra margin allows for rounding where the tolerance is 0.
    EXPECT_NEAR(clip->Length(), 1.0, c.tolerance + 1e-9) << c.name;
    EXPECT_EQ(clip->Samples().size(), static_cast<size_t>(clip->FrameCount() * c.channels)) << c.name;
  }
}

TEST(AudioClipDecode, BytesThatAreNoSoundAreRefused) {
  // No bytes at all, a RIFF header that breaks off, and a run of equal bytes with no header.
  for (const Bytes& bytes : {Bytes{}, Bytes{'R', 'I', 'F', 'F', 1, 2}, Bytes(100, 0x55)}) {
    std::string error;
    EXPECT_EQ(AudioClip::Decode("x", bytes, error), nullptr);
    EXPECT_NE(error.find("not a readable"), std::string::npos) << error;
  }
}

TEST(AudioClip, ClipsMadeByCodeKeepWholeFrames) {
  // 51 samples in two channels are 25 whole frames and one sample left over, which is dropped; 25
  // frames at 100 per second last 0.25 s.
  AudioClip clip("beep", 2, 100, std::vector<float>(51, 0.f));
  EXPECT_EQ(clip.FrameCount(), 25);
  EXPECT_DOUBLE_EQ(clip.Length(), 0.25);
  // Zero channels must not lead to a division by zero; the clip simply has no frames.
  AudioClip bad("bad", 0, 100, std::vector<float>(10, 0.f));
  EXPECT_EQ(bad.FrameCount(), 0);
}

TEST(TextureDecode, PngAndJpegDecodeToRgba) {
  // Rows from the top: red and green, then blue and white.
  const unsigned char rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  Bytes png, jpeg;
  // The writer may hand over its output in several pieces, so each call appends. The lambda
  // captures nothing because it has to convert to a plain function pointer; the target arrives
  // through the first argument.
  auto append = [](void* out, void* data, int size) {
    auto* bytes = static_cast<Bytes*>(out);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  // The last argument is the row stride in bytes, 2 pixels * 3 channels = 6.
  stbi_write_png_to_func(append, &png, 2, 2, 3, rgb, 6);
  stbi_write_jpg_to_func(append, &jpeg, 2, 2, 3, rgb, 100);
  std::string error;
  auto from_png = Texture::Decode("p", png, error);
  ASSERT_NE(from_png, nullptr) << error;
  // Column 1 of row 0 is green, so row 0 is the top row; the missing alpha is filled in as opaque.
  EXPECT_EQ(from_png->GetPixel(1, 0), (Color{0, 1, 0, 1}));
  EXPECT_EQ(from_png->Rgba().size(), 16u);
  auto from_jpeg = Texture::Decode("j", jpeg, error);
  ASSERT_NE(from_jpeg, nullptr) << error;
  // JPEG is lossy, so only the size and the alpha are compared, not the colours.
  EXPECT_EQ(from_jpeg->Width(), 2);
  EXPECT_EQ(from_jpeg->GetPixel(0, 0).a, 1.0f);
}

TEST(TextureDecode, OtherBytesAreRefused) {
  // The full PNG signature followed by only two bytes, so recognising the format is not enough to
  // accept it.
  const Bytes truncated_png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
  for (const Bytes& bytes : {Bytes{}, truncated_png, Bytes{'B', 'M', 0, 0, 0, 0}}) {
    std::string error;
    EXPECT_EQ(Texture::Decode("x", bytes, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST(Texture, CodeCanCreateAndFillOne) {
  Texture t("made", 3, 2);
  // 3 * 2 pixels of 4 bytes, all zero: a new texture is fully transparent.
  EXPECT_EQ(t.Rgba(), Bytes(24, 0));
  t.Fill(Color{0, 0, 1, 1});
  t.SetPixel(2, 1, Color{1, 0, 0, 0.5f});
  t.SetPixel(3, 0, Color::White());  // outside: nothing
  EXPECT_EQ(t.GetPixel(0, 0), (Color{0, 0, 1, 1}));
  // Pixel (2, 1) is number 1 * 3 + 2 = 5, so its alpha is byte 23. Half of 255 is 127.5, rounded
  // up to 128.
  EXPECT_EQ(t.Rgba()[4 * (1 * 3 + 2) + 3], 128);
  EXPECT_EQ(t.GetPixel(-1, 0), Color::Clear());
  // The length must match exactly: 23 bytes are refused, 24 accepted.
  EXPECT_FALSE(t.SetRgba(Bytes(23, 1)));
  EXPECT_TRUE(t.SetRgba(Bytes(24, 255)));
  EXPECT_EQ(t.GetPixel(1, 1), Color::White());
  t.Unload();
  EXPECT_TRUE(t.IsUnloaded());
  EXPECT_EQ(t.Width(), 0);
  EXPECT_TRUE(t.Rgba().empty());
}

TEST(Texture, RawFramesOfEveryByteOrderBecomeTheSameRgbaPixels) {
  // Two pixels, orange then translucent blue, in each byte order.
  const struct {
    RawPixelFormat format;
    Bytes frame;
  } cases[] = {
      {RawPixelFormat::RGBA, {255, 128, 0, 255, 0, 0, 255, 64}},
      {RawPixelFormat::BGRA, {0, 128, 255, 255, 255, 0, 0, 64}},
      {RawPixelFormat::RGB, {255, 128, 0, 0, 0, 255}},
      {RawPixelFormat::BGR, {0, 128, 255, 255, 0, 0}},
  };
  for (const auto& c : cases) {
    Texture t("frame", 2, 1);
    // Kept to show that loading a frame writes into the existing buffer and does not allocate a
    // new one.
    const uint8_t* pixels_before = t.Rgba().data();
    ASSERT_TRUE(t.LoadRawTextureData(c.frame.data(), c.frame.size(), c.format));
    // RGB and BGR frames carry no alpha, so their pixels become opaque.
    const uint8_t blue_alpha = c.format == RawPixelFormat::RGBA || c.format == RawPixelFormat::BGRA ? 64 : 255;
    EXPECT_EQ(t.Rgba(), (Bytes{255, 128, 0, 255, 0, 0, 255, blue_alpha}));
    EXPECT_EQ(t.Rgba().data(), pixels_before) << "the pixels are converted in place";
    // A frame one byte short is refused; two pixels need 8 bytes with alpha and 6 without.
    EXPECT_FALSE(t.LoadRawTextureData(c.frame.data(), c.frame.size() - 1, c.format));
  }
  Texture t("frame", 2, 1);
  // The length is right here, so it is the null pointer that is refused.
  EXPECT_FALSE(t.LoadRawTextureData(nullptr, 8, RawPixelFormat::RGBA));
}

}  // namespace
}  // namespace platform::testing
