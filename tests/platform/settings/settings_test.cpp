/*
 * Tests a typed key-value store kept in an SQLite file: values must come back exactly after a
 * reopen, a read of the wrong type gives the caller's default, and each write is committed at
 * once. Much of the code deals with failure, where an unusable file is moved to a ".corrupt" name
 * and replaced, and an impossible path leaves the values in memory. The helpers write raw bytes or
 * run SQL directly, so bad files are made without going through the store. Tests that touch the
 * default store set the data folder first and reset both when they end.
 */
#include "platform/settings/settings.h"

#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using testing::TempFolder;

// A file that cannot be opened gives an empty string, because the stream iterator is then at its
// end from the start.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The file is truncated and rewritten in place, not swapped for a new one, so a connection that
// already has it open is exposed to the new bytes.
void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ASSERT macros return from the function they stand in, so this must be void, and a failure here
// does not stop the calling test.
void ExecSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

class SettingsTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  // Built from folder_, which must therefore be declared first.
  fs::path file_ = folder_ / "settings.db";
  std::shared_ptr<CapturingLogSink> log_ = std::make_shared<CapturingLogSink>();
  ScopedLogSink scope_{log_};
};

TEST_F(SettingsTest, EveryValueSurvivesAReopenExactly) {
  // The explicit length keeps the bytes after the NUL; built from the bare literal, the key would
  // be just "a".
  const std::string nul_key("a\0b", 3);
  const std::string nul_value("x\0y\0", 4);
  const std::vector<std::pair<std::string, std::string>> strings = {{"name", "中文 😀 ā"},
                                                                    {"", "empty key"},
                                                                    {"empty value", ""},
                                                                    {nul_key, nul_value},
                                                                    {"'; DROP TABLE settings; --", "?1 %s \"quoted\""},
                                                                    {"\xff\xfe not utf-8", "\xc0\xaf"}};
  const std::vector<std::pair<std::string, int>> ints = {
      {"tr", 40}, {"min", std::numeric_limits<int>::min()}, {"max", std::numeric_limits<int>::max()}, {"zero", 0}};
  const std::vector<std::pair<std::string, float>> floats = {{"volume", 0.75f},
                                                             {"tiny", std::numeric_limits<float>::denorm_min()},
                                                             {"neg", -1.5e30f},
                                                             {"inf", std::numeric_limits<float>::infinity()}};
  {
    Settings settings(file_);
    for (const auto& [k, v] : strings) ASSERT_TRUE(settings.SetString(k, v));
    for (const auto& [k, v] : ints) ASSERT_TRUE(settings.SetInt(k, v));
    for (const auto& [k, v] : floats) ASSERT_TRUE(settings.SetFloat(k, v));
    // NaN is not equal to itself, so it cannot go in the table above and is checked with isnan
    // after the reopen.
    ASSERT_TRUE(settings.SetFloat("nan", std::nanf("")));
  }
  Settings reopened(file_);
  // The defaults "default", 7 and 7.0f differ from every stored value, so a lost key cannot pass
  // for a correct one.
  for (const auto& [k, v] : strings) EXPECT_EQ(reopened.GetString(k, "default"), v) << k;
  for (const auto& [k, v] : ints) EXPECT_EQ(reopened.GetInt(k, 7), v) << k;
  for (const auto& [k, v] : floats) EXPECT_EQ(reopened.GetFloat(k, 7.0f), v) << k;
  EXPECT_TRUE(std::isnan(reopened.GetFloat("nan", 7.0f)));
  EXPECT_FALSE(reopened.HasKey("a"));  // the key with a NUL is not cut short
  EXPECT_TRUE(log_->Entries().empty());
}

TEST_F(SettingsTest, MissingKeysAndOtherTypesGiveTheDefault) {
  Settings settings(file_);
  settings.SetInt("int", 3);
  settings.SetFloat("float", 2.5f);
  settings.SetString("string", "5");
  EXPECT_EQ(settings.GetInt("absent", -1), -1);
  EXPECT_EQ(settings.GetFloat("absent", 1.5f), 1.5f);
  EXPECT_EQ(settings.GetString("absent", "none"), "none");
  EXPECT_EQ(settings.GetInt("absent"), 0);
  EXPECT_EQ(settings.GetString("absent"), "");

  // Kinds are not converted: the int 3 is not read as 3.0f, and the string "5" is not parsed as 5.
  // The key still exists, which is why HasKey is true below while the typed read gives its
  // default.
  EXPECT_EQ(settings.GetFloat("int", -1.0f), -1.0f);
  EXPECT_EQ(settings.GetString("int", "d"), "d");
  EXPECT_EQ(settings.GetInt("float", -1), -1);
  EXPECT_EQ(settings.GetInt("string", -1), -1);
  EXPECT_EQ(settings.GetFloat("string", -1.0f), -1.0f);
  for (const char* key : {"int", "float", "string"}) EXPECT_TRUE(settings.HasKey(key)) << key;

  settings.SetString("int", "now a string");  // a set replaces the type too
  EXPECT_EQ(settings.GetInt("int", -1), -1);
  EXPECT_EQ(settings.GetString("int"), "now a string");
}

TEST_F(SettingsTest, DeletesAreDurable) {
  {
    Settings settings(file_);
    for (const char* key : {"a", "b", "c"}) settings.SetInt(key, 1);
    EXPECT_TRUE(settings.DeleteKey("b"));
    // Deleting a key that was never set counts as success.
    EXPECT_TRUE(settings.DeleteKey("never there"));
  }
  {
    Settings settings(file_);
    EXPECT_TRUE(settings.HasKey("a"));
    EXPECT_FALSE(settings.HasKey("b"));
    EXPECT_TRUE(settings.DeleteAll());
  }
  Settings settings(file_);
  for (const char* key : {"a", "b", "c"}) EXPECT_FALSE(settings.HasKey(key)) << key;
}

TEST_F(SettingsTest, EachWriteIsCommittedWithoutClosing) {
  Settings writer(file_);
  Settings reader(file_);  // a second connection sees only what is committed to the file
  writer.SetInt("progress_0", 3);
  EXPECT_EQ(reader.GetInt("progress_0", -1), 3);
  writer.DeleteKey("progress_0");
  EXPECT_FALSE(reader.HasKey("progress_0"));
}

TEST_F(SettingsTest, CreatesAMissingFolder) {
  // Two levels are missing here, so creating just the last folder would not be enough.
  const fs::path nested = folder_ / "a" / "b" / "settings.db";
  Settings(nested).SetInt("k", 1);
  EXPECT_EQ(Settings(nested).GetInt("k"), 1);
}

// One way to put something unusable at the store's path. The name goes into the failure trace; the
// function must leave a file or folder at the given path.
struct BadFile {
  const char* name;
  void (*make)(const fs::path& file);
};

// The cases run from content that is not SQLite at all, through valid databases with the wrong
// tables, to a database that breaks only past its first page. The lambdas capture nothing, which
// lets them convert to plain function pointers.
const BadFile kBadFiles[] = {
    {"garbage bytes", [](const fs::path& f) { WriteBytes(f, std::string(5000, '\x5a')); }},
    {"text file", [](const fs::path& f) { WriteBytes(f, "tr=40\n"); }},
    {"database without the table", [](const fs::path& f) { ExecSql(f, "CREATE TABLE other(x)"); }},
    {"table of another shape", [](const fs::path& f) { ExecSql(f, "CREATE TABLE settings(name TEXT, v)"); }},
    {"folder in its place", [](const fs::path& f) { fs::create_directory(f); }},
    {"damaged database",
     [](const fs::path& f) {
       // Each of the 2000 rows holds 40 hex digits (20 random bytes), so the file grows well
       // beyond 4096 bytes and there is plenty to damage.
       ExecSql(f,
               "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "INSERT INTO settings SELECT 'key' || i, 2, hex(randomblob(20)) FROM n");
       std::string bytes = ReadBytes(f);
       // A step of 97 puts about 42 bad bytes into every 4096, while the untouched start still
       // looks like a proper SQLite header.
       for (size_t i = 4096; i < bytes.size(); i += 97) bytes[i] = '\x7f';  // every page after the header page
       WriteBytes(f, bytes);
     }},
};

TEST_F(SettingsTest, AnUnusableFileIsLoggedMovedAsideAndReplaced) {
  for (const auto& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    // A new folder for each case keeps one case's ".corrupt" file from being mistaken for the next
    // one's.
    TempFolder folder;
    const fs::path file = folder / "settings.db";
    bad.make(file);
    // A folder has no bytes to compare, so it gives an empty string and the content check further
    // down is skipped for it.
    const std::string original = fs::is_regular_file(file) ? ReadBytes(file) : "";
    // The log is shared by all the cases; clearing it makes the count of exactly one error belong
    // to this one.
    log_->Clear();
    {
      Settings settings(file);
      EXPECT_EQ(log_->Lines(LogLevel::Error).size(), 1u);
      EXPECT_TRUE(log_->Contains(file.string()));
      EXPECT_TRUE(log_->Contains(file.string() + ".corrupt"));
      // The damaged database did contain "key1", so this shows that the replacement starts empty
      // and no rows are carried over.
      EXPECT_FALSE(settings.HasKey("key1"));
      EXPECT_TRUE(settings.SetString("after", "fresh"));
    }
    EXPECT_TRUE(fs::exists(file.string() + ".corrupt"));
    if (!original.empty()) {
      EXPECT_EQ(ReadBytes(file.string() + ".corrupt"), original);
    }
    // Opening the replacement must log nothing, which proves that it is a sound store and is not
    // replaced a second time.
    log_->Clear();
    EXPECT_EQ(Settings(file).GetString("after"), "fresh");
    EXPECT_TRUE(log_->Entries().empty());
  }
}

TEST_F(SettingsTest, AFileDamagedWhileOpenIsReplacedOnNextUse) {
  Settings settings(file_);
  settings.SetInt("tr", 20);
  // The overwrite destroys the header as well as the data while the store still holds its
  // connection. The next read has to notice this, so it answers with the default 40, not the 20
  // that was set.
  WriteBytes(file_, std::string(8192, '\x01'));
  EXPECT_EQ(settings.GetInt("tr", 40), 40);
  EXPECT_TRUE(log_->Contains(file_.string() + ".corrupt"));
  EXPECT_TRUE(settings.SetInt("tr", 60));
  // Read through a new store, so 60 must have reached the replacement on disk and not just the
  // open object.
  EXPECT_EQ(Settings(file_).GetInt("tr", 40), 60);
}

TEST_F(SettingsTest, ANewBadFileReplacesAnOlderCorruptCopy) {
  WriteBytes(file_.string() + ".corrupt", "older bad copy");
  WriteBytes(file_, "newer bad copy");
  Settings settings(file_);
  // There is one ".corrupt" name for each store file, so the latest bad file overwrites the copy
  // kept before it.
  EXPECT_EQ(ReadBytes(file_.string() + ".corrupt"), "newer bad copy");
}

TEST_F(SettingsTest, WithoutAWritableFolderItKeepsValuesInMemory) {
  // A regular file stands where the parent folder should be. That stops even a root user from
  // creating the path, which a read-only folder would not.
  WriteBytes(folder_ / "plain-file", "x");
  const fs::path impossible = folder_ / "plain-file" / "settings.db";
  {
    Settings settings(impossible);
    EXPECT_TRUE(log_->Contains(impossible.string()));
    EXPECT_TRUE(log_->Contains("in memory"));
    EXPECT_TRUE(settings.SetInt("tr", 20));
    EXPECT_EQ(settings.GetInt("tr", 40), 20);
  }
  EXPECT_EQ(ReadBytes(folder_ / "plain-file"), "x");
  // In-memory values end with their store, so a new one on the same path knows nothing of the 20
  // and gives the default.
  EXPECT_EQ(Settings(impossible).GetInt("tr", 40), 40);
}

TEST_F(SettingsTest, WorkerThreadsMayReadAndWrite) {
  Settings settings(file_);
  std::vector<std::thread> threads;
  // Four threads share one store and write 25 different keys each. Results are not checked inside
  // the threads; a lost write shows up when all 100 keys are read after the reopen.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&settings, t] {
      for (int i = 0; i < 25; ++i) {
        const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
        settings.SetInt(key, i);
        settings.GetInt(key);
      }
    });
  // The lambdas hold a reference to settings, so every thread has to end before the test returns.
  for (auto& thread : threads) thread.join();
  Settings reopened(file_);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i) EXPECT_EQ(reopened.GetInt("t" + std::to_string(t) + "_" + std::to_string(i), -1), i);
}

TEST_F(SettingsTest, TheDefaultStoreLivesInTheDataFolder) {
  Paths::SetDataFolder(folder_ / "data");
  // The reset comes after the folder change, so that the next Default() is built with the new
  // path.
  Settings::ResetDefault();
  Settings::Default().SetString("AccountInfo", "{}");
  EXPECT_EQ(Settings::Default().File(), folder_ / "data" / "settings.db");
  Settings::ResetDefault();
  EXPECT_EQ(Settings::Default().GetString("AccountInfo"), "{}");
  Settings::ResetDefault();
  Paths::ResetToDefaults();
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(SettingsKeysTest, KeysWithPrefixListsOnlyMatchingKeysInByteOrder) {
  testing::TempFolder folder;
  Settings settings(folder / "keys.db");
  // "stars" is added before "cards", so the expected order can come only from sorting, not from
  // insertion.
  settings.SetString("key_data:stars", "{}");
  settings.SetInt("key_data:cards", 1);
  settings.SetString("key_data", "not a match: no colon");
  settings.SetString("other:key_data:x", "");
  EXPECT_EQ(settings.KeysWithPrefix("key_data:"), (std::vector<std::string>{"key_data:cards", "key_data:stars"}));
  // The prefix is plain text: "%" is no wildcard and matches nothing here, while the empty prefix
  // matches all four keys.
  EXPECT_EQ(settings.KeysWithPrefix("%"), std::vector<std::string>{});
  EXPECT_EQ(settings.KeysWithPrefix("").size(), 4u);
}

}  // namespace
}  // namespace platform
