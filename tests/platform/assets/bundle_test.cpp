/*
 * Opens zip containers as asset bundles and checks what they serve, what they refuse and what they
 * log. The containers are made in memory by MakeZip, written to the engine's folder where the file
 * itself matters, and cut or patched to get damaged ones; the last test reads bundles made by the
 * build. An opened bundle stays in the global OpenBundles list until it is unloaded. A refused one
 * must therefore give null, log the error and leave nothing in that list.
 */
#include "platform/assets/asset_bundle.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/text_asset.h"
#include "platform/assets/texture.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"
#include "tests/platform/assets/zip_maker.h"

namespace platform::testing {
namespace {

// The entries serve different tests: a path in mixed case for name matching, a short text for type
// checks and unloading, and a picture name whose content is no picture.
Bytes SampleZip() {
  return MakeZip({{"Audios/titleAudio/Hello.txt", "hello"},
                  {"menu/greeting.txt", "hi", false},
                  {"Pictures/bad.png", "not a picture"}});
}

// Binary mode keeps the bytes as they are, and trunc empties an existing file in place. The stream
// closes at the end of the function, so the file is complete when the caller opens it.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(AssetBundle, NamesMatchCaseFreeAndRepeatedLoadsGiveTheSameObject) {
  HeadlessEngine h;
  auto bundle = AssetBundle::OpenBytes(SampleZip(), "sample");
  ASSERT_NE(bundle, nullptr);
  auto exact = bundle->Load<TextAsset>("Audios/titleAudio/Hello.txt");
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->Text(), "hello");
  EXPECT_EQ(exact->Name(), "Hello");
  for (const char* spelling :
       {"audios/titleaudio/hello.txt", "AUDIOS/TITLEAUDIO/HELLO.TXT", "Audios/TitleAudio/hello.TXT"})
    EXPECT_EQ(bundle->Load<TextAsset>(spelling), exact) << spelling;
  // Comparing the pointers above shows that the object is shared, not merely loaded again with
  // equal text.
  EXPECT_EQ(bundle->Load<TextAsset>("Audios/titleAudio/Hello"), nullptr);  // the name keeps its extension
  EXPECT_EQ(bundle->Load<TextAsset>("missing.txt"), nullptr);
  // A name that is not found is an ordinary answer: null, with no log entry.
  EXPECT_TRUE(h.log().Entries().empty());
}

TEST(AssetBundle, AnEntryOfAnotherKindGivesNothingAndAnUndecodableOneIsLogged) {
  HeadlessEngine h;
  auto bundle = AssetBundle::OpenBytes(SampleZip(), "sample");
  // Asking for the wrong type is silent, while an entry of the right kind that cannot be decoded
  // is logged with the names of the bundle and the entry.
  EXPECT_EQ(bundle->Load<Texture>("menu/greeting.txt"), nullptr);
  EXPECT_TRUE(h.log().Entries().empty());
  EXPECT_EQ(bundle->Load<Texture>("Pictures/bad.png"), nullptr);
  EXPECT_TRUE(h.log().Contains("asset bundle \"sample\": entry \"Pictures/bad.png\" is not a valid texture"));
}

TEST(AssetBundle, ABundleReplacedOnDiskKeepsServingWhatWasOpened) {
  HeadlessEngine h;
  const auto file = h.folder() / "py05.ab";
  WriteFile(file, MakeZip({{"a.txt", "first a"}, {"b.txt", "first b"}}));
  auto bundle = AssetBundle::OpenFile(file);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->Load<TextAsset>("a.txt")->Text(), "first a");
  // "b.txt" has not been loaded yet. The file is overwritten in place, so even a handle kept open
  // would see the new bytes; "first b" can only come from content read when the bundle was opened.
  WriteFile(file, MakeZip({{"a.txt", "second a"}, {"b.txt", "second b"}}));
  EXPECT_EQ(bundle->Load<TextAsset>("b.txt")->Text(), "first b");
  std::filesystem::remove(file);
  EXPECT_EQ(bundle->Load<TextAsset>("a.txt")->Text(), "first a");
}

TEST(AssetBundle, AMissingFileIsAnErrorAndNothingOpens) {
  HeadlessEngine h;
  EXPECT_EQ(AssetBundle::OpenFile(h.folder() / "absent.ab"), nullptr);
  EXPECT_TRUE(h.log().Contains("could not be opened: file not readable"));
  EXPECT_TRUE(AssetBundle::OpenBundles().empty());
}

TEST(AssetBundle, TruncatedContainersAreRefusedCleanly) {
  // A zip ends with its end record, 22 bytes long when it has no comment. Every cut below
  // therefore removes or shortens that record, even the cut of a single byte.
  const Bytes whole = MakeZip({{"a.txt", std::string(2000, 'a')}, {"b.txt", "b"}});
  const struct {
    const char* what;
    size_t keep;
  } cases[] = {{"empty", 0},
               {"first bytes only", 10},
               {"half", whole.size() / 2},
               {"all but the last byte", whole.size() - 1},
               {"all but the end record", whole.size() - 22}};
  for (const auto& c : cases) {
    // A new engine for each case starts with an empty log, so exactly one error can be expected.
    HeadlessEngine h;
    EXPECT_EQ(AssetBundle::OpenBytes(Bytes(whole.begin(), whole.begin() + c.keep), "cut"), nullptr) << c.what;
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u) << c.what;
    EXPECT_TRUE(h.log().Contains("asset bundle \"cut\" could not be opened")) << c.what;
    EXPECT_TRUE(AssetBundle::OpenBundles().empty()) << c.what;
  }
}

TEST(AssetBundle, WrongEntrySizesAndDamagedDataAreRefusedCleanly) {
  const std::string content(3000, 'x');
  const Bytes whole = MakeZip({{"a.txt", content}});
  // There is only one entry, so the first header found of each kind belongs to "a.txt".
  const size_t local = FindSignature(whole, kLocalHeader);
  const size_t central = FindSignature(whole, kCentralHeader);
  ASSERT_NE(central, std::string::npos);
  // A zip records an entry's size and checksum twice, in the local header and in the central
  // directory. The first case makes the two disagree. The next two keep them equal but wrong for
  // the 3000 bytes of content, once too large and once too small.
  const struct {
    const char* what;
    std::vector<std::pair<size_t, uint32_t>> patches;
  } cases[] = {
      {"central size larger", {{central + kCentralSize, 4000}}},
      {"both sizes larger", {{central + kCentralSize, 4000}, {local + kLocalSize, 4000}}},
      {"both sizes smaller", {{central + kCentralSize, 100}, {local + kLocalSize, 100}}},
      {"checksum wrong",
       {{central + kCentralCrc, Get32(whole, central + kCentralCrc) ^ 1u},
        {local + kLocalCrc, Get32(whole, local + kLocalCrc) ^ 1u}}},
  };
  for (const auto& c : cases) {
    HeadlessEngine h;
    // Each case patches its own copy, so damage does not add up.
    Bytes damaged = whole;
    for (const auto& [offset, value] : c.patches) Put32(damaged, offset, value);
    // The refusal comes on opening, before any entry is asked for.
    EXPECT_EQ(AssetBundle::OpenBytes(damaged, "damaged"), nullptr) << c.what;
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u) << c.what;
    EXPECT_TRUE(AssetBundle::OpenBundles().empty()) << c.what;
  }
}

TEST(AssetBundle, UnloadKeepsOrReleasesTheLoadedObjects) {
  HeadlessEngine h;
  auto keep = AssetBundle::OpenBytes(SampleZip(), "keep");
  auto release = AssetBundle::OpenBytes(SampleZip(), "release");
  // Bundles are listed in the order they were opened.
  EXPECT_EQ(AssetBundle::OpenBundles(), (std::vector<std::shared_ptr<AssetBundle>>{keep, release}));
  auto kept = keep->Load<TextAsset>("menu/greeting.txt");
  auto released = release->Load<TextAsset>("menu/greeting.txt");
  // Both calls close the bundle, but only true also empties the objects loaded from it. The
  // caller's pointer stays valid then: the object reports that it is unloaded and its text is
  // empty.
  keep->Unload(false);
  release->Unload(true);
  EXPECT_TRUE(AssetBundle::OpenBundles().empty());
  EXPECT_FALSE(kept->IsUnloaded());
  EXPECT_EQ(kept->Text(), "hi");
  EXPECT_TRUE(released->IsUnloaded());
  EXPECT_EQ(released->Text(), "");
  // The closed bundle can still be called, but it no longer finds any entry, not even one it had
  // loaded before.
  EXPECT_EQ(keep->Load<TextAsset>("menu/greeting.txt"), nullptr);
  EXPECT_FALSE(keep->Contains("menu/greeting.txt"));
}

TEST(AssetBundle, TheBuildPacksTheContentBundles) {
  HeadlessEngine h;
  // These files are products of the build, so they must have been packed before this test runs.
  auto common = AssetBundle::OpenFile(BuiltBundle("QEV2/v1.0.3/common.ab"));
  auto py01 = AssetBundle::OpenFile(BuiltBundle("QEV2/v1.0.3/py01.ab"));
  ASSERT_NE(common, nullptr);
  ASSERT_NE(py01, nullptr);
  EXPECT_EQ(common->Load<TextAsset>("menu/greeting.txt")->Text(), "common bundle greeting");
  auto card = py01->Load<Texture>("Pictures/card.png");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Width(), 2);
  EXPECT_EQ(card->Height(), 3);
  EXPECT_TRUE(py01->Contains("Scenes/BundleLesson.scene.json"));
}

}  // namespace
}  // namespace platform::testing
