/*
 * Tests the asset download from its first request to the finished file. Data is written to a side
 * file next to the target, checked against the MD5 digest the backend gives, and renamed to the
 * target only when that matches; a failed fetch or digest allows one second run, from byte zero.
 * Each test prepares a target, a side file or a backend fault, downloads, and compares the Range
 * headers sent, the progress reported and the files left behind. The bundle is placed in the
 * backend once for the suite, and requests are counted from the start of each test.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/codec/md5.h"
#include "platform/core/paths.h"
#include "services/cache_helper.h"
#include "tests/services/services_fixture.h"

namespace services_test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kPath = "QEV2/v1.0.3/common.ab";
constexpr int64_t kSize = 5000;

std::string Bundle() {
  std::string data(kSize, '\0');
  // The i / 251 term breaks the 256-byte period that i * 7 alone would have, so a block written
  // 256 bytes off its place differs from the right one.
  for (int64_t i = 0; i < kSize; ++i) data[static_cast<size_t>(i)] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return data;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the function returns.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class DownloadTest : public ServicesTest {
 protected:
  static void SetUpTestSuite() {
    // The base class goes first because the next line already asks backend_ for its asset folder.
    ServicesTest::SetUpTestSuite();
    WriteFile(backend_->AssetFolder() / kPath, Bundle());
  }
  void SetUp() override {
    ServicesTest::SetUp();
    MarkRequests();
  }
  static fs::path Target(const std::string& path = kPath) { return platform::Paths::CacheFolder() / path; }
  // The suffix is added to the whole target path, so both files share a folder and the finished
  // one can be moved into place by a rename.
  static fs::path Side(const std::string& path = kPath) { return Target(path).string() + ".part"; }

  struct Result {
    Outcome<std::string> outcome;
    std::vector<std::pair<int64_t, int64_t>> progress;
  };
  Result Download(const std::string& path = kPath) {
    // The callback shares ownership of the list and the mutex, so a call that came after Download
    // had returned would still write to living memory. The lock allows for progress being reported
    // from another thread.
    auto progress = std::make_shared<std::vector<std::pair<int64_t, int64_t>>>();
    auto mutex = std::make_shared<std::mutex>();
    auto outcome = Await(CacheHelper::DownloadAsset(path, [progress, mutex](int64_t done, int64_t total) {
      std::lock_guard lock(*mutex);
      progress->emplace_back(done, total);
    }));
    std::lock_guard lock(*mutex);
    return {outcome, *progress};
  }
  // The Range headers of the file requests of this test.
  std::vector<std::string> Ranges(const std::string& path = kPath) const {
    std::vector<std::string> ranges;
    // The backend's request list also holds what earlier tests sent, so as many requests for this
    // path as were made before the last MarkRequests are passed over.
    size_t skip = baseline_["/files/" + path];
    for (const auto& r : Requests()) {
      if (r["path"] != "/files/" + path) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      // A request without a Range header is kept as "", so it still counts as a fetch in the
      // comparisons.
      ranges.push_back(r["range"].is_string() ? r["range"].get<std::string>() : "");
    }
    return ranges;
  }
};

TEST_F(DownloadTest, ACompleteCorrectFileIsVerifiedAndKeptWithoutAFetch) {
  WriteFile(Target(), Bundle());
  const auto result = Download();
  ASSERT_EQ(result.outcome.value, Target().string()) << result.outcome.ErrorText();
  // Even a complete file needs this one request, since the digest to compare it with comes from
  // the backend.
  EXPECT_EQ(RequestCount("/qev/v1/get_asset_info2"), 1u);
  EXPECT_TRUE(Ranges().empty());
  EXPECT_TRUE(result.progress.empty());
  EXPECT_TRUE(LogSink().Contains("DownloadAsset Done: \"QEV2/v1.0.3/common.ab\""));
  EXPECT_TRUE(LogSink().Contains("DownloadAsset to: \"" + Target().string() + "\""));
}

TEST_F(DownloadTest, ADamagedCompleteFileIsFetchedWholeIntoTheSideFileAndRenamedOnceVerified) {
  std::string damaged = Bundle();
  // The flipped bits leave the length at 5000, so the damage can be found by the digest alone.
  damaged[10] ^= 0x55;
  WriteFile(Target(), damaged);
  std::ifstream still_open(Target(), std::ios::binary);  // a bundle opened in this run
  const auto result = Download();
  ASSERT_EQ(result.outcome.value, Target().string()) << result.outcome.ErrorText();
  EXPECT_TRUE(LogSink().Contains("md5 mismatch: " + platform::codec::Md5Hex(damaged) +
                                 " != " + platform::codec::Md5Hex(Bundle())));
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=0-"});
  EXPECT_EQ(ReadFile(Target()), Bundle());
  EXPECT_FALSE(fs::exists(Side()));
  ASSERT_FALSE(result.progress.empty());
  for (const auto& [done, total] : result.progress) {
    EXPECT_EQ(total, kSize);
    // Progress stops at 4999 of 5000; completion is told by the outcome and not by a progress
    // value.
    EXPECT_LE(done, kSize - 1);
  }
  // The rename gives the name to a new file and leaves the old one to its open handles. Writing
  // into the target in place would change the bytes under this reader.
  const std::string old_view{std::istreambuf_iterator<char>(still_open), {}};
  EXPECT_EQ(old_view, damaged);  // the open file keeps serving what it was
}

TEST_F(DownloadTest, APartialSideFileIsResumedWithARangeAndProgressCountsFromIt) {
  WriteFile(Side(), Bundle().substr(0, 1000));
  const auto result = Download();
  ASSERT_EQ(result.outcome.value, Target().string()) << result.outcome.ErrorText();
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=1000-"});
  ASSERT_FALSE(result.progress.empty());
  // The 1000 bytes already on the device count as done, so progress begins there and ends at 4999
  // of 5000.
  EXPECT_GE(result.progress.front().first, 1000);
  EXPECT_EQ(result.progress.back(), (std::pair<int64_t, int64_t>{kSize - 1, kSize}));
  EXPECT_EQ(ReadFile(Target()), Bundle());
}

TEST_F(DownloadTest, AWholeFileAnswerToARangeRestartsTheSideFileInsteadOfAppending) {
  WriteFile(Side(), Bundle().substr(0, 1000));
  // The backend answers the request for bytes from 1000 with all 5000. Appending them would give a
  // file of 6000 bytes, so the side file has to be started again.
  Fault(R"({"path": "/files/*", "ignore_range": true})");
  const auto result = Download();
  ASSERT_EQ(result.outcome.value, Target().string()) << result.outcome.ErrorText();
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=1000-"});  // one fetch, no second run
  EXPECT_EQ(ReadFile(Target()), Bundle());
}

TEST_F(DownloadTest, ASideFileLongerThanTheBundleIsCutThenVerified) {
  // The side file has 6000 bytes. Cut to the 5000 of the bundle it has the right digest, so
  // nothing is fetched.
  WriteFile(Side(), Bundle() + std::string(1000, 'z'));
  const auto result = Download();
  ASSERT_EQ(result.outcome.value, Target().string()) << result.outcome.ErrorText();
  EXPECT_TRUE(Ranges().empty());
  EXPECT_EQ(ReadFile(Target()), Bundle());
}

TEST_F(DownloadTest, AWrongDigestRestartsFromZeroOnce) {
  WriteFile(Side(), std::string(1000, 'x'));  // damaged partial
  const auto result = Download();
  ASSERT_EQ(result.outcome.value, Target().string()) << result.outcome.ErrorText();
  // The first run trusts the length of the side file and fetches the remaining 4000 bytes; only
  // the digest of the whole shows the damage, and the second run drops the side file and starts at
  // zero.
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"bytes=1000-", "bytes=0-"}));
  EXPECT_EQ(ReadFile(Target()), Bundle());
  // The digest that failed is the whole file's: the resumed part and the fetched rest.
  EXPECT_TRUE(
      LogSink().Contains("md5 mismatch: " + platform::codec::Md5Hex(std::string(1000, 'x') + Bundle().substr(1000)) +
                         " != " + platform::codec::Md5Hex(Bundle())));
}

TEST_F(DownloadTest, AResumedDigestCoversBothPartsOfABundleOfSeveralChunks) {
  const std::string path = "QEV2/v1.0.3/large.ab";
  std::string large(3 * (1 << 20) + 7, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 13 + i / 997) & 0xFF);
  WriteFile(backend_->AssetFolder() / path, large);
  const size_t resumed = (1 << 20) + (1 << 19) + 3;  // past the first read of the side file
  struct Row {
    const char* name;
    size_t damaged_at;  // npos: none
    std::vector<std::string> ranges;
  };
  const std::string range = "bytes=" + std::to_string(resumed) + "-";
  // The bundle has 3145735 bytes and the side file its first 1572867. The damage at 1048586 lies
  // behind the first megabyte but before the point of resumption, so a digest that took in only
  // the first piece of the side file would miss it and wouldn't ask for the second run.
  const Row rows[] = {
      {"an intact part", std::string::npos, {range}},
      {"a part damaged in its second megabyte", (1 << 20) + 10, {range, "bytes=0-"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The row before left a correct target, which would be kept without a fetch and leave no
    // ranges to compare.
    fs::remove(Target(path));
    std::string part = large.substr(0, resumed);
    if (row.damaged_at != std::string::npos) part[row.damaged_at] ^= 0x21;
    WriteFile(Side(path), part);
    MarkRequests();
    const auto result = Download(path);
    ASSERT_EQ(result.outcome.value, Target(path).string()) << result.outcome.ErrorText();
    EXPECT_EQ(Ranges(path), row.ranges);
    EXPECT_EQ(ReadFile(Target(path)), large);
  }
}

TEST_F(DownloadTest, FailuresOfBothRunsFailTheDownloadAndNeverTouchTheTarget) {
  struct Row {
    const char* name;
    const char* faults;
    const char* error;
  };
  // Neither fault has a "times" limit, so it strikes both runs. The digest is compared letter by
  // letter, so one in upper case doesn't match even when the data is right.
  const Row rows[] = {
      {"404 twice", R"({"path": "/files/*", "status": 404})", "DownloadAsset/download"},
      {"upper-case digest", R"({"path": "/qev/v1/get_asset_info2", "upper_digest": true})", "DownloadAsset/md5"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MarkRequests();
    // A side file left by the row before would change the first range from "bytes=0-".
    fs::remove(Side());
    Fault(row.faults);
    const auto result = Download();
    EXPECT_EQ(result.outcome.ErrorText(), row.error);
    EXPECT_EQ(Ranges(), (std::vector<std::string>{"bytes=0-", "bytes=0-"}));
    EXPECT_FALSE(fs::exists(Target()));
  }
  // The upper-case run left a complete, unverified side file; the next call verifies it without a fetch.
  backend_->ClearFaults();
  MarkRequests();
  const auto again = Download();
  ASSERT_EQ(again.outcome.value, Target().string()) << again.outcome.ErrorText();
  EXPECT_TRUE(Ranges().empty());
}

TEST_F(DownloadTest, ADroppedConnectionIsResumedByTheNextDownload) {
  Fault(R"({"path": "/files/*", "drop_after": 2000, "times": 2})");
  const auto failed = Download();
  ASSERT_TRUE(failed.outcome.error);
  // Two drops use up both runs. The size is 2000 and not 4000 because the second run began at zero
  // again; what it received stays on the device for the next call.
  EXPECT_EQ(fs::file_size(Side()), 2000u);
  MarkRequests();
  const auto resumed = Download();
  ASSERT_EQ(resumed.outcome.value, Target().string()) << resumed.outcome.ErrorText();
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=2000-"});
  EXPECT_EQ(ReadFile(Target()), Bundle());
}

TEST_F(DownloadTest, AStallEndsInTheIdleTimeOutAndTheSecondRunFetchesFromZero) {
  // The pause after 1000 bytes outlasts the idle time-out, and with "times" at 1 the second run
  // meets no fault.
  Fault(R"({"path": "/files/*", "stall_ms": 8000, "stall_after": 1000, "times": 1})");
  const auto result = Download();
  ASSERT_EQ(result.outcome.value, Target().string()) << result.outcome.ErrorText();
  EXPECT_EQ(ReadFile(Target()), Bundle());
  bool timed_out = false;
  for (const auto& line : LogSink().Lines(platform::LogLevel::Warning))
    timed_out = timed_out || line.find("timed out") != std::string::npos;
  EXPECT_TRUE(timed_out);
}

TEST_F(DownloadTest, WithoutAContentLengthEveryProgressValueIsSizeMinusOne) {
  Fault(R"({"path": "/files/*", "no_length": true})");
  const auto result = Download();
  ASSERT_EQ(result.outcome.value, Target().string()) << result.outcome.ErrorText();
  ASSERT_FALSE(result.progress.empty());
  // With no length in the reply, each step reports 4999 of 5000 instead of a growing count.
  for (const auto& step : result.progress) EXPECT_EQ(step, (std::pair<int64_t, int64_t>{kSize - 1, kSize}));
}

TEST_F(DownloadTest, UnknownAssetsAndPathsLeavingTheCacheFolderFail) {
  EXPECT_EQ(Download("QEV2/missing.ab").outcome.ErrorText(), "GetAssetInfo");
  // The paths are refused for their form: one climbs out of the folder, one is absolute, one has a
  // dot segment although it stays inside, and one is empty.
  for (const char* path : {"../outside.ab", "/etc/passwd", "a/./b", ""})
    EXPECT_EQ(Download(path).outcome.ErrorText(), "DownloadAsset/path") << path;
}

TEST_F(DownloadTest, ADownloadOfAPathThatAnotherOneIsWritingFails) {
  // Another download holds the side file (the lock every download takes before it writes).
  fs::create_directories(Side().parent_path());
  // flock belongs to the open file description and not to the process, so this separate open
  // blocks the download although both run in the same process.
  const int holder = ::open(Side().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  // The second download must end with an error at once and not queue behind the lock.
  auto blocked = Start(CacheHelper::DownloadAsset(kPath, [](int64_t, int64_t) {}));
  ASSERT_TRUE(Pump([&] { return blocked->ended; }));
  ASSERT_NE(blocked->error, nullptr);
  EXPECT_NE(blocked->ErrorText().find("being downloaded already"), std::string::npos) << blocked->ErrorText();
  EXPECT_FALSE(fs::exists(Target()));

  ::close(holder);  // the other download ended
  // Closing the descriptor released the lock. The empty side file it leaves behind is no obstacle:
  // the download takes it over and fills it.
  auto next = Start(CacheHelper::DownloadAsset(kPath, [](int64_t, int64_t) {}));
  ASSERT_TRUE(Pump([&] { return next->ended; }));
  EXPECT_EQ(next->error, nullptr) << next->ErrorText();
  EXPECT_EQ(ReadFile(Target()), Bundle());
}

TEST_F(DownloadTest, CheckAssetMd5ComparesExactlyFromTheStreamPosition) {
  std::istringstream lower("xabc");
  // Reading the 'x' moves the stream on, so the digest covers "abc" only.
  lower.get();
  EXPECT_TRUE(CacheHelper::CheckAssetMD5(lower, platform::codec::Md5Hex("abc")));
  std::string upper = platform::codec::Md5Hex("abc");
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::istringstream again("abc");
  EXPECT_FALSE(CacheHelper::CheckAssetMD5(again, upper));
  EXPECT_TRUE(LogSink().Contains("md5 mismatch: " + platform::codec::Md5Hex("abc") + " != " + upper));
}

}  // namespace
}  // namespace services_test
