/*
 * Reads files from the packaged folder by relative path and checks which paths are refused before
 * any file is looked up. The fixture builds a small temporary tree and points the global Paths
 * setting at it, so the setting has to be put back afterwards. A failed read carries an error
 * text, which tells a refused path from a missing file.
 */
#include "platform/assets/packaged_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/paths.h"
#include "platform/testing/content.h"
#include "platform/testing/temp_folder.h"

namespace platform::testing {
namespace {

class PackagedFilesTest : public ::testing::Test {
 protected:
  PackagedFilesTest() {
    std::filesystem::create_directories(root_ / "packaged/pages");
    std::ofstream(root_ / "packaged/pages/index.html") << "<p>page</p>";
    std::ofstream(root_ / "packaged/%2e%2e") << "a file with an odd name";
    // Lies beside the packaged folder, so "../secret.txt" names a file that really exists and only
    // the path check keeps it from being read.
    std::ofstream(root_ / "secret.txt") << "outside";
    Paths::SetPackagedFolder(root_ / "packaged");
  }
  // The setting is global and would otherwise still name the deleted temporary folder in later
  // tests.
  ~PackagedFilesTest() override { Paths::ResetToDefaults(); }
  TempFolder root_;
};

TEST_F(PackagedFilesTest, ReadsFilesInsideTheFolder) {
  PackagedRead read = PackagedFiles::Read("pages/index.html");
  ASSERT_TRUE(read.Ok()) << read.error;
  EXPECT_EQ(read.Text(), "<p>page</p>");
  EXPECT_EQ(PackagedFiles::Read("./pages/index.html").Text(), "<p>page</p>");
  // No URL decoding here: the escape names a file of that very name.
  EXPECT_EQ(PackagedFiles::Read("%2e%2e").Text(), "a file with an odd name");
}

TEST_F(PackagedFilesTest, RefusesPathsThatCouldLeaveTheFolder) {
  using namespace std::string_literals;
  // Paths are judged by their text: "a/../b" stays inside the folder yet is refused for its "..".
  // The s suffix keeps the characters from the null byte on, which a plain literal would lose.
  const std::string attacks[] = {
      "../secret.txt",
      "pages/../../secret.txt",
      "..",
      "pages/..",
      "a/../b",
      "/etc/passwd",
      "//etc/passwd",
      "..\\secret.txt",
      "pages\\index.html",
      "pages/index.html\0.png"s,
      "\0"s,
      "",
      root_.Path().string() + "/secret.txt",
  };
  for (const std::string& path : attacks) {
    EXPECT_FALSE(PackagedFiles::IsAllowedPath(path)) << path;
    PackagedRead read = PackagedFiles::Read(path);
    EXPECT_FALSE(read.Ok()) << path;
    EXPECT_TRUE(read.bytes.empty()) << path;
    EXPECT_NE(read.error.find("refused"), std::string::npos) << path;
  }
}

TEST_F(PackagedFilesTest, MissingFilesAndFoldersAreErrors) {
  EXPECT_EQ(PackagedFiles::Read("pages/absent.html").error, "no such file");
  // A folder is not a file to read, so it gives the same error as a missing one.
  EXPECT_EQ(PackagedFiles::Read("pages").error, "no such file");
}

TEST(PackagedContent, TheSamplePageIsPackaged) {
  Paths::SetPackagedFolder(SourceContent() / "packaged");
  EXPECT_TRUE(PackagedFiles::Read("pages/sample.html").Ok());
  // This test has no fixture, so it resets the folder itself.
  Paths::ResetToDefaults();
}

}  // namespace
}  // namespace platform::testing
