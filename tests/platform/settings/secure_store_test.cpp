/*
 * Checks that a store for secrets keeps its file readable and writable by the owner alone: when it
 * is created, when an existing file was wider, and when a corrupt file is replaced. Each test
 * works in its own temporary folder and sends log output to a capturing sink, so it can look for a
 * file name or confirm that a secret is absent. The last test changes process-wide defaults and
 * therefore has to put them back.
 */
#include "platform/settings/secure_store.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testing::TempFolder;

mode_t ModeOf(const fs::path& path) {
  // The zeroed struct makes a failed stat give mode 0 rather than garbage.
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Makes any file created without an explicit narrow mode world-readable, so the test proves the store sets it.
class OpenUmask {
 public:
  // The mask belongs to the whole process, so the old one is kept and restored even when an ASSERT
  // leaves the test early.
  OpenUmask() : previous_(::umask(0)) {}
  ~OpenUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

class SecureStoreTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::shared_ptr<CapturingLogSink> log_ = std::make_shared<CapturingLogSink>();
  ScopedLogSink scope_{log_};
};

TEST_F(SecureStoreTest, FileAndNewFolderAreOwnerOnlyFromCreation) {
  OpenUmask open_umask;
  const fs::path file = folder_ / "private" / "secure.db";
  SecureStore store(file);
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(file.parent_path()), 0700u);
  ASSERT_TRUE(store.SetString("credential.token", "secret-token"));  // a write makes SQLite's journal, too
  EXPECT_EQ(ModeOf(file), 0600u);
}

TEST_F(SecureStoreTest, AnExistingWiderFileIsNarrowed) {
  const fs::path file = folder_ / "secure.db";
  // This temporary store is gone at the end of the statement, so the next one opens the file anew
  // and meets mode 0644.
  SecureStore(file).SetString("k", "v");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  SecureStore store(file);
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(store.GetString("k"), "v");
}

TEST_F(SecureStoreTest, SecretsSurviveAReopenAndNeverReachTheLog) {
  const fs::path file = folder_ / "secure.db";
  {
    SecureStore store(file);
    store.SetString("credential.token", "secret-token");
    store.SetString("other", "x");
    store.DeleteKey("other");
  }
  SecureStore store(file);
  EXPECT_EQ(store.GetString("credential.token"), "secret-token");
  EXPECT_FALSE(store.HasKey("other"));
  EXPECT_TRUE(store.DeleteAll());
  // A second store reads the file itself, which proves the deletion was written and not just
  // remembered.
  EXPECT_FALSE(SecureStore(file).HasKey("credential.token"));
  EXPECT_FALSE(log_->Contains("secret-token"));
}

TEST_F(SecureStoreTest, ACorruptFileIsReplacedByAnOwnerOnlyOne) {
  OpenUmask open_umask;
  const fs::path file = folder_ / "secure.db";
  { std::ofstream(file) << "not a database"; }
  SecureStore store(file);
  EXPECT_TRUE(log_->Contains(file.string() + ".corrupt"));
  EXPECT_TRUE(store.SetString("credential.token", "t"));
  EXPECT_EQ(ModeOf(file), 0600u);
}

TEST_F(SecureStoreTest, TheDefaultStoreIsASeparateFileInTheDataFolder) {
  Paths::SetDataFolder(folder_.Path());
  SecureStore::ResetDefault();
  Settings::ResetDefault();
  SecureStore::Default().SetString("credential.token", "t");
  EXPECT_EQ(SecureStore::Default().File(), folder_ / "secure.db");
  EXPECT_FALSE(Settings::Default().HasKey("credential.token"));
  // Dropping the instance forces the next read to come from the file.
  SecureStore::ResetDefault();
  EXPECT_EQ(SecureStore::Default().GetString("credential.token"), "t");
  SecureStore::ResetDefault();
  Settings::ResetDefault();
  Paths::ResetToDefaults();
}

}  // namespace
}  // namespace platform
