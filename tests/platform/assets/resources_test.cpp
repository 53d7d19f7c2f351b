/*
 * Loads text, pictures and sounds through the static Resources calls and checks what comes back,
 * what is logged and which requests give null. The fixture points Paths at the resource folder of
 * the source tree, while the error tests point it at a temporary or absent folder and then call
 * Reset. Folder, loaded objects and provided objects are reached through static calls, so a test
 * that changes them has to set up its own state. The last test covers StripExtension, a plain
 * string function that needs no engine.
 */
#include "platform/assets/resources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/audio_clip.h"
#include "platform/assets/text_asset.h"
#include "platform/assets/texture.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"

namespace platform::testing {
namespace {

// The member h is constructed before the constructor body runs, so the engine already exists when
// the resource folder is set.
class BuiltInResources : public ::testing::Test {
 protected:
  BuiltInResources() { Paths::SetResourcesFolder(SourceContent() / "resources"); }
  HeadlessEngine h;
};

TEST_F(BuiltInResources, TextLosesItsByteOrderMarkButTheBytesKeepIt) {
  auto marked = Resources::Load<TextAsset>("Texts/bom_note");
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->Text(), "hello with a mark");
  // The text has 17 characters and the UTF-8 byte order mark takes 3 bytes, so 20 bytes are
  // expected.
  ASSERT_EQ(marked->GetBytes().size(), 3 + marked->Text().size());
  EXPECT_EQ(marked->GetBytes()[0], 0xEF);
  EXPECT_EQ(Resources::Load<TextAsset>("Texts/greeting")->Text(), "built-in greeting");
}

TEST_F(BuiltInResources, TheSameKindAndPathGiveTheSameObject) {
  auto sprite = Resources::Load<Sprite>("Pictures/star");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(Resources::Load<Sprite>("Pictures/star"), sprite);
  auto texture = Resources::Load<Texture>("Pictures/star");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Resources::Load<Texture>("Pictures/star"), texture);
  // The casts to void pointers let two objects of different types be compared by address: one path
  // holds a separate object for each kind.
  EXPECT_NE(static_cast<const void*>(texture.get()), static_cast<const void*>(sprite.get()));
}

TEST_F(BuiltInResources, PicturesBecomeWholeCentredSpritesAndTexturesWithTheirPixels) {
  auto sprite = Resources::Load<Sprite>("Pictures/star");
  EXPECT_EQ(sprite->Name(), "star");
  EXPECT_EQ(sprite->Rect(), (PixelRect{0, 0, 4, 4}));
  EXPECT_EQ(sprite->Pivot(), (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(sprite->PixelsPerUnit(), 100.0f);
  const Texture& t = *Resources::Load<Texture>("Pictures/star");
  EXPECT_EQ(t.GetPixel(0, 0), (Color{1, 0, 0, 1}));  // top-left red
  EXPECT_EQ(t.GetPixel(3, 0), (Color{0, 1, 0, 1}));
  EXPECT_EQ(t.GetPixel(0, 3), (Color{0, 0, 1, 1}));
  // The stored alpha is the byte 128, which becomes about 0.502 on the 0 to 1 scale.
  EXPECT_FLOAT_EQ(t.GetPixel(3, 3).a, 128 / 255.0f);
}

TEST_F(BuiltInResources, SoundsBecomeClipsWithTheirLength) {
  auto tone = Resources::Load<AudioClip>("Sounds/tone");
  ASSERT_NE(tone, nullptr);
  EXPECT_EQ(tone->Name(), "tone");
  EXPECT_EQ(tone->Channels(), 1);
  EXPECT_EQ(tone->SampleRate(), 8000);
  EXPECT_DOUBLE_EQ(tone->Length(), 0.25);
}

TEST_F(BuiltInResources, AbsentPathsAndOtherKindsGiveNothingSilently) {
  EXPECT_EQ(Resources::Load<TextAsset>("Texts/absent"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("Pictures/star"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("Texts/greeting.txt"), nullptr);  // paths come without extension
  // The picture exists, but a path is looked up together with a kind, so asking for a clip there
  // finds nothing.
  EXPECT_FALSE(Resources::Contains(AudioClip::Kind(), "Pictures/star"));
  EXPECT_TRUE(Resources::Contains(Sprite::Kind(), "Pictures/star"));
  // Asking for something absent is an ordinary answer and leaves the log empty, unlike a file that
  // is present but cannot be decoded.
  EXPECT_TRUE(h.log().Entries().empty());
}

TEST_F(BuiltInResources, ProvidedObjectsAnswerTheirPathAndKindUntilReset) {
  const auto voice = AudioClip::Silent("tone", 2.5);
  Resources::Provide<AudioClip>("Sounds/tone", voice);  // over the file of that path
  Resources::Provide<AudioClip>("PY03/Audios/absent", AudioClip::Silent("absent", 0.5));
  EXPECT_EQ(Resources::Load<AudioClip>("Sounds/tone"), voice);
  EXPECT_TRUE(Resources::Contains(AudioClip::Kind(), "PY03/Audios/absent"));
  EXPECT_DOUBLE_EQ(Resources::Load<AudioClip>("PY03/Audios/absent")->Length(), 0.5);
  EXPECT_EQ(Resources::Load<TextAsset>("PY03/Audios/absent"), nullptr) << "another kind";
  Resources::Provide<AudioClip>("PY03/Audios/absent", nullptr);
  EXPECT_EQ(Resources::Load<AudioClip>("PY03/Audios/absent"), nullptr);
  // Reset drops the provided clip of 2.5 s, so the length of 0.25 s below can only come from the
  // file.
  Resources::Reset();
  EXPECT_DOUBLE_EQ(Resources::Load<AudioClip>("Sounds/tone")->Length(), 0.25) << "the file again";
}
TEST(BuiltInResourceErrors, AFileThatDoesNotDecodeIsLoggedWithItsName) {
  HeadlessEngine h;
  Paths::SetResourcesFolder(h.folder().Path());
  std::ofstream(h.folder() / "broken.png") << "not a picture";
  Resources::Reset();
  EXPECT_EQ(Resources::Load<Texture>("broken"), nullptr);
  // The message gives the file name with its extension, although Load was asked for "broken"
  // alone.
  EXPECT_TRUE(h.log().Contains("built-in resource \"broken.png\" is not a valid texture"));
}

// Two different paths are asked for, so a warning for each failed load would give two lines; the
// count of one ties the warning to the folder.
TEST(BuiltInResourceErrors, AMissingFolderIsOneWarning) {
  HeadlessEngine h;
  Paths::SetResourcesFolder(h.folder() / "nowhere");
  Resources::Reset();
  EXPECT_EQ(Resources::Load<TextAsset>("a"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("b"), nullptr);
  EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), 1u);
}

}  // namespace
}  // namespace platform::testing

namespace platform::testing {
namespace {

TEST(StripExtension, CutsTheLastExtensionOfTheLastSegmentOnly) {
  // Each pair is a path and its expected result. Dots in a folder name stay ("v1.0.3/readme"), one
  // extension goes at a time ("Menu.scene.json" gives "Menu.scene"), and a trailing dot counts as
  // an empty extension.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"common/menu/PY_tongyong19.mp3", "common/menu/PY_tongyong19"},
      {"Json/data_write", "Json/data_write"},
      {"Scenes/Menu.scene.json", "Scenes/Menu.scene"},
      {"v1.0.3/readme", "v1.0.3/readme"},
      {"file.", "file"},
      {"", ""},
  };
  for (const auto& [path, stripped] : cases) EXPECT_EQ(StripExtension(path), stripped) << path;
}

}  // namespace
}  // namespace platform::testing
