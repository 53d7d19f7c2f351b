/*
 * Packs small folders into bundles and mostly reads them back through AssetBundle, so the packer
 * is tested together with the loader that has to understand its output. Each test makes its own
 * HeadlessEngine and keeps sources and bundles below its folder(). Where a pack must be refused,
 * the tests check both the error text and that no output file appeared.
 */
#include "tools/bundle_packer/packer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/assets/asset_bundle.h"
#include "platform/assets/text_asset.h"
#include "platform/assets/texture.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"

namespace platform::testing {
namespace {

// Creates the parent folders first, because an ofstream makes a file but not its folders. The
// temporary stream closes at the end of its statement, so the text is written out before the
// caller goes on.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Stream buffer iterators copy every byte, white space included, which a comparison of whole files
// needs.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BundlePacker, PacksEveryVisibleFileUnderItsRelativePathInNameOrder) {
  HeadlessEngine h;
  const auto source = h.folder() / "src";
  // Written out of name order, so the sorted list expected below cannot come from the order of
  // creation.
  Write(source / "b/second.txt", "second");
  Write(source / "a.json", "{\"a\": 1}");
  // One file is hidden by its folder's name, the next by its own; both must stay out of the
  // bundle.
  Write(source / ".hidden/skip.txt", "no");
  Write(source / "b/.skip.txt", "no");
  std::filesystem::copy_file(SourceContent() / "resources/Pictures/star.png", source / "b/star.png");
  std::string error;
  // Nothing here creates the nested output folder, so packing has to do it.
  ASSERT_TRUE(tools::PackFolder(source, h.folder() / "out/QEV2/v1.0.3/x.ab", error)) << error;
  EXPECT_FALSE(std::filesystem::exists(h.folder() / "out/QEV2/v1.0.3/x.ab.partial"));
  auto bundle = AssetBundle::OpenFile(h.folder() / "out/QEV2/v1.0.3/x.ab");
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->Names(), (std::vector<std::string>{"a.json", "b/second.txt", "b/star.png"}));
  // The case differs from the packed name "b/second.txt" on purpose: Load must find it all the
  // same.
  EXPECT_EQ(bundle->Load<TextAsset>("B/Second.txt")->Text(), "second");
  EXPECT_EQ(bundle->Load<Texture>("b/star.png")->Width(), 4);
}

TEST(BundlePacker, SeveralFoldersMakeOneBundleAndANameInTwoOfThemIsRefused) {
  HeadlessEngine h;
  Write(h.folder() / "content/Texts/a.txt", "committed");
  Write(h.folder() / "media/titleAudio/b.txt", "generated");
  std::string error;
  ASSERT_TRUE(tools::PackFolders({h.folder() / "content", h.folder() / "media"}, h.folder() / "both.ab", error))
      << error;
  auto bundle = AssetBundle::OpenFile(h.folder() / "both.ab");
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->Names(), (std::vector<std::string>{"Texts/a.txt", "titleAudio/b.txt"}));
  // From here both folders hold the relative path "Texts/a.txt". Names lose their source folder in
  // the bundle, so the two would collide.
  Write(h.folder() / "media/Texts/a.txt", "again");
  EXPECT_FALSE(tools::PackFolders({h.folder() / "content", h.folder() / "media"}, h.folder() / "clash.ab", error));
  EXPECT_EQ(error, "\"Texts/a.txt\" is in more than one of the folders");
  EXPECT_FALSE(std::filesystem::exists(h.folder() / "clash.ab"));
}

TEST(BundlePacker, TheSameFolderGivesTheSameBytes) {
  HeadlessEngine h;
  Write(h.folder() / "src/t.txt", std::string(5000, 't'));
  std::string error;
  ASSERT_TRUE(tools::PackFolder(h.folder() / "src", h.folder() / "one.ab", error)) << error;
  // Changes only the write time between the two packs; a bundle that stored it would differ in its
  // bytes.
  std::filesystem::last_write_time(h.folder() / "src/t.txt", std::filesystem::file_time_type::clock::now());
  ASSERT_TRUE(tools::PackFolder(h.folder() / "src", h.folder() / "two.ab", error)) << error;
  EXPECT_EQ(ReadAll(h.folder() / "one.ab"), ReadAll(h.folder() / "two.ab"));
}

TEST(BundlePacker, AnEmptyFolderGivesAnEmptyBundleAndAMissingOneAnError) {
  HeadlessEngine h;
  std::filesystem::create_directories(h.folder() / "empty");
  std::string error;
  ASSERT_TRUE(tools::PackFolder(h.folder() / "empty", h.folder() / "empty.ab", error)) << error;
  auto bundle = AssetBundle::OpenFile(h.folder() / "empty.ab");
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(bundle->Names().empty());
  // A missing folder must be told apart from an empty one, which packs successfully just above.
  EXPECT_FALSE(tools::PackFolder(h.folder() / "absent", h.folder() / "absent.ab", error));
  EXPECT_NE(error.find("not a folder"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(h.folder() / "absent.ab"));
}

}  // namespace
}  // namespace platform::testing
