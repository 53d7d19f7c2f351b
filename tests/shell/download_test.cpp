// The developer download test against the local backend over HTTPS: HttpDownLoad's resume, complete files,
// restarts, stops and failures, and AB_Controller's right arrow, scene load and teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/assets/asset_bundle.h"
#include "platform/core/paths.h"
#include "platform/testing/content.h"
#include "platform/ui/graphic.h"
#include "shell/ab_controller.h"
#include "shell/http_download.h"
#include "tests/services/services_fixture.h"
#include "tests/shell/support/fixture_part.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// That is 3 * 1048576 + 4321 = 3150049 bytes. The partial sizes and fault offsets used in the
// tests (2000, 1048699, 1100000, 1500000) must stay below it, or a resume or a broken transfer
// would turn into a complete file.
constexpr size_t kBlobBytes = 3u * 1024 * 1024 + 4321;  // more than three blocks
constexpr const char* kBlob = "DevTest/blob.bin";

// Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that cannot
// be opened reads as an empty string, not as an error.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Creates the parent folders first, because a test may have removed the whole download folder. An
// existing file is truncated, and the temporary stream closes at the end of the statement, so the
// bytes are written before the caller goes on.
void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

class DownloadTest : public services_test::ServicesTest {
 protected:
  // The base's suite setup must run first, since backend_ is used right after it. AbControllerTest
  // inherits this function, so it runs once for each of the two suites; overwrite_existing lets
  // the scene copy succeed when the file is there already.
  static void SetUpTestSuite() {
    ServicesTest::SetUpTestSuite();
    // The fixed seed gives the same blob in each run, so a failure can be repeated.
    std::mt19937 random(7);
    blob_ = std::string(kBlobBytes, '\0');
    for (char& c : blob_) c = static_cast<char>(random());
    Write(backend_->AssetFolder() / kBlob, blob_);
    fs::copy_file(platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "bundles/DevTest/ABScene.scene",
                  backend_->AssetFolder() / "DevTest/ABScene.scene", fs::copy_options::overwrite_existing);
  }
  void SetUp() override {
    ServicesTest::SetUp();
    folder_ = Engine().folder() / "downloads";
    MarkRequests();
  }

  // The progress callback and the test can touch the values at the same time, so both take the
  // mutex. Get returns a copy, which the test can examine without holding up the download.
  struct Reports {
    std::mutex mutex;
    std::vector<float> values;
    std::vector<float> Get() {
      std::lock_guard lock(mutex);
      return values;
    }
  };
  // Downloads the blob into blob.bin and waits for the thread to end.
  void DownloadBlob(HttpDownLoad& http, Reports& reports) {
    // The callback keeps a reference to reports. Callers declare Reports after HttpDownLoad, so it
    // is destroyed first; the download must have ended before they return, hence the wait below.
    http.DownLoad(kBlob, folder_.string(), "blob.bin", [&reports](float p) {
      std::lock_guard lock(reports.mutex);
      reports.values.push_back(p);
    });
    WaitFor(http);
  }
  // Polls until the download stops running, for 30 seconds at most, so a hung thread fails the
  // test instead of blocking it. The ASSERT leaves just this helper; the calling test goes on to
  // its own checks.
  static void WaitFor(const HttpDownLoad& http) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (http.Running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    ASSERT_FALSE(http.Running());
  }
  std::vector<nlohmann::json> FileRequests() {
    std::vector<nlohmann::json> out;
    size_t skip = baseline_["/files/DevTest/blob.bin"];
    for (const auto& r : Requests())
      if (r["path"] == "/files/DevTest/blob.bin" && skip-- == 0) out.push_back(r);
    return out;
  }
  fs::path Local() const { return folder_ / "blob.bin"; }

  // Filled once in SetUpTestSuite and shared by the suite's tests, which take copies or parts of
  // it and must not change it.
  static inline std::string blob_;
  fs::path folder_;
};

TEST_F(DownloadTest, AFileDownloadsFromWhatIsOnDiskAndReportsItsProgressUpToOne) {
  struct Row {
    const char* name;
    std::optional<std::string> on_disk;  // nullopt: no file
    const char* fault;                   // nullptr: none
    std::optional<std::string> range;    // of the one file request; nullopt: no file request
  };
  // The size on disk decides the request: 1048576 + 123 bytes give a range from 1048699, and a
  // size equal to the blob's needs no fetch. In the last row the server ignores the range and
  // sends everything, so the 2000 bytes on disk must not stay in front of the full body.
  const Row rows[] = {
      {"nothing yet", std::nullopt, nullptr, "bytes=0-"},
      {"a part of it", blob_.substr(0, 1048576 + 123), nullptr, "bytes=1048699-"},
      {"all of it: nothing is fetched", blob_, nullptr, std::nullopt},
      {"more than the file: started over", blob_ + "junk", nullptr, "bytes=0-"},
      {"a part, and the server sends the whole file", blob_.substr(0, 2000),
       R"({"path": "/files/*", "ignore_range": true, "times": 1})", "bytes=2000-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from an empty folder; otherwise the complete file of the row before would be
    // found on disk.
    fs::remove_all(folder_);
    if (row.on_disk) Write(Local(), *row.on_disk);
    if (row.fault) Fault(row.fault);
    MarkRequests();
    HttpDownLoad http;
    Reports reports;
    DownloadBlob(http, reports);
    EXPECT_TRUE(http.isDone());
    EXPECT_EQ(http.progress(), 1.0f);
    // The comparison sits inside EXPECT_TRUE so that a mismatch does not print two strings of 3
    // MB.
    EXPECT_TRUE(Read(Local()) == blob_) << "the file is the backend's, byte for byte";
    const std::vector<float> values = reports.Get();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 1.0f);
    // Equal neighbours pass as sorted, so progress may repeat a value but must not fall back.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    const auto files = FileRequests();
    if (row.range) {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(files[0]["range"], *row.range);
    } else {
      EXPECT_TRUE(files.empty());
      EXPECT_EQ(values, std::vector<float>{1.0f}) << "one report, once done";
    }
    backend_->ClearFaults();
  }
}

TEST_F(DownloadTest, TheAssetRequestCarriesTheFourTextsWithoutAContentType) {
  HttpDownLoad http;
  Reports reports;
  DownloadBlob(http, reports);
  const auto requests = Requests();
  // Searching from the back finds the newest asset request, the one this download made, even when
  // the list still holds older ones.
  const auto asked = std::find_if(requests.rbegin(), requests.rend(),
                                  [](const auto& r) { return r["path"] == "/qev/v1/get_asset_info"; });
  // Must stop the test here, because the lines below dereference the iterator.
  ASSERT_NE(asked, requests.rend());
  EXPECT_EQ((*asked)["method"], "POST");
  EXPECT_TRUE((*asked)["content_type"].is_null() || (*asked)["content_type"] == "");
  const auto& body = (*asked)["body"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(body["app_version"], "QEV1-1.0.0");
  EXPECT_EQ(body["asset_path"], kBlob);
  EXPECT_TRUE(body["deviceModel"].is_string());
  EXPECT_TRUE(body["operatingSystem"].is_string());
}

// The server sends 1500000 bytes and then stalls for 20 seconds, so the stop comes in the middle
// of the file while the download waits for more.
TEST_F(DownloadTest, AStoppedDownloadKeepsItsBytesAndTheNextOneContinuesFromThem) {
  Fault(R"({"path": "/files/*", "stall_ms": 20000, "stall_after": 1500000, "times": 1})");
  auto http = std::make_unique<HttpDownLoad>();
  Reports reports;
  http->DownLoad(kBlob, folder_.string(), "blob.bin", [&reports](float p) {
    std::lock_guard lock(reports.mutex);
    reports.values.push_back(p);
  });
  // The first report shows that data has reached the client. Closing earlier could leave an empty
  // file and nothing to resume from.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (reports.Get().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  ASSERT_FALSE(reports.Get().empty()) << "the first block arrived";
  // The limit of 5 seconds is well under the stall of 20, so a Join that waited for the server to
  // wake would fail it.
  const auto stopped_at = std::chrono::steady_clock::now();
  http->Close();
  http->Join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 5s) << "a stalled read does not hold the stop";
  EXPECT_FALSE(http->isDone());
  const size_t kept = fs::file_size(Local());
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, kBlobBytes);
  EXPECT_TRUE(Read(Local()) == blob_.substr(0, kept)) << "the bytes kept are the file's";
  // The count is taken after Join and compared once the object is destroyed, so a report sent from
  // the destructor would show too.
  const size_t reported = reports.Get().size();
  http.reset();
  EXPECT_EQ(reports.Get().size(), reported) << "no report after the stop";

  // The second download must meet a healthy server, so the faults go before it starts.
  backend_->ClearFaults();
  MarkRequests();
  HttpDownLoad again;
  Reports more;
  DownloadBlob(again, more);
  EXPECT_TRUE(again.isDone());
  EXPECT_TRUE(Read(Local()) == blob_);
  ASSERT_EQ(FileRequests().size(), 1u);
  // The resume begins at the size left on disk: with 1048576 bytes kept, for instance, the header
  // would read bytes=1048576-.
  EXPECT_EQ(FileRequests()[0]["range"], "bytes=" + std::to_string(kept) + "-");
}

TEST_F(DownloadTest, FailuresEndTheDownloadWithoutAReportAndKeepThePartialFile) {
  struct Row {
    const char* name;
    const char* asset;
    const char* fault;
    const char* logged;
  };
  // The last row drops the connection after 1100000 bytes, far enough into the file for data to be
  // written and reported before the failure. The other rows fail before any file content arrives.
  const Row rows[] = {
      {"an asset the backend does not have", "DevTest/none.bin", nullptr, "get_asset_info answered 404"},
      {"the asset request fails", kBlob, R"({"path": "/qev/v1/get_asset_info", "status": 500})",
       "get_asset_info answered 500"},
      {"the file's server fails", kBlob, R"({"path": "/files/*", "status": 503})", "the file's server answered 503"},
      {"the connection drops in the middle", kBlob, R"({"path": "/files/*", "drop_after": 1100000})", "HttpDownLoad"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folder_);
    // A partial file of 100 bytes is on disk before each attempt, so the test can tell whether a
    // failure damages it.
    Write(Local(), blob_.substr(0, 100));
    if (row.fault) Fault(row.fault);
    HttpDownLoad http;
    // Atomic because the callback can run on the download's thread while the test's thread waits.
    std::atomic<int> reports{0};
    http.DownLoad(row.asset, folder_.string(), "blob.bin", [&reports](float) { ++reports; });
    WaitFor(http);
    EXPECT_FALSE(http.isDone());
    // Checks the beginning and not the whole file, since the row with the dropped connection may
    // have appended bytes.
    EXPECT_TRUE(Read(Local()).starts_with(blob_.substr(0, 100)));
    size_t errors = 0;
    for (const auto& e : LogSink().Entries()) errors += e.text.find(row.logged) != std::string::npos;
    EXPECT_GE(errors, 1u);
    // The dropped connection is left out of this check, as progress made before the drop may be
    // reported.
    if (std::string(row.name).find("drops") == std::string::npos) {
      EXPECT_EQ(reports.load(), 0);
    }
    backend_->ClearFaults();
  }
}

// The delay of 1500 ms keeps the first download running when the second call comes. Both pass an
// empty callback, so the download must also finish without one to report to.
TEST_F(DownloadTest, ASecondDownloadOfTheSameObjectWhileOneRunsIsRefused) {
  Fault(R"({"path": "/files/*", "delay_ms": 1500, "times": 1})");
  HttpDownLoad http;
  http.DownLoad(kBlob, folder_.string(), "blob.bin", {});
  http.DownLoad(kBlob, folder_.string(), "blob.bin", {});
  WaitFor(http);
  EXPECT_TRUE(http.isDone());
  EXPECT_EQ(FileRequests().size(), 1u);
  size_t refused = 0;
  for (const auto& e : LogSink().Entries()) refused += e.text.find("a download runs already") != std::string::npos;
  EXPECT_EQ(refused, 1u);
}

// The developer scene's controller on a headless engine: the right arrow, the scene in the downloaded bundle.
class AbControllerTest : public DownloadTest {
 protected:
  // The base setup comes first because it provides the engine used here. The controller's fields
  // are filled before any frame runs, so its first update finds the names and text handles set.
  void SetUp() override {
    DownloadTest::SetUp();
    shell_test::RegisterFixtureComponents();
    platform::GameObject* canvas = Engine().engine().CreateObject("Canvas");
    done_ = Engine().engine().CreateObject("Done", canvas)->AddComponent<platform::Text>();
    path_ = Engine().engine().CreateObject("Path", canvas)->AddComponent<platform::Text>();
    controller_ = Engine().engine().CreateObject("Controller")->AddComponent<AB_Controller>();
    controller_->_Scene_Name = "ABScene";
    controller_->url = "DevTest/ABScene.scene";
    controller_->Done_Text = done_->HandleAs<platform::Text>();
    controller_->lujing_text = path_->HandleAs<platform::Text>();
  }
  // Bundles are unloaded before the base teardown, so a bundle opened by one test does not stay
  // loaded into the next, which uses the same file.
  void TearDown() override {
    platform::AssetBundle::UnloadAll(false);
    DownloadTest::TearDown();
  }
  // The tap is scheduled for the coming frame and that one frame is run, so the controller has had
  // its chance to handle the key when this returns.
  void Right() {
    Engine().keys().Tap(Engine().Frame() + 1, platform::KeyCode::RightArrow);
    Engine().RunFrames(1);
  }
  fs::path Bundle() const { return platform::Paths::DataFolder() / "ABScene.scene"; }
  size_t BundleRequests() {
    // Each comparison adds 0 or 1, and the baseline is taken off at the end: 3 matching requests
    // with a baseline of 2 give 1.
    size_t n = 0;
    for (const auto& r : Requests()) n += r["path"] == "/files/DevTest/ABScene.scene";
    return n - baseline_["/files/DevTest/ABScene.scene"];
  }

  // Plain pointers to components that live in the engine. controller_ dangles after
  // DestroyImmediate, so nothing may use it from then on.
  platform::Text* done_ = nullptr;
  platform::Text* path_ = nullptr;
  AB_Controller* controller_ = nullptr;
};

// The delay of 800 ms keeps the download running across the second key press.
TEST_F(AbControllerTest, TheRightArrowDownloadsTheBundleAndTheSceneInItLoadsOnceTheFileIsComplete) {
  Fault(R"({"path": "/files/*", "delay_ms": 800, "times": 1})");
  Right();
  EXPECT_EQ(done_->GetText(), "ABScene.scene保存的名称");
  Right();  // while the download runs
  ASSERT_TRUE(Engine().RunUntilWithin([&] { return Engine().engine().ActiveScene().Name() == "ABScene"; }));
  EXPECT_EQ(BundleRequests(), 1u) << "the second right arrow was ignored";
  EXPECT_EQ(Read(Bundle()), Read(backend_->AssetFolder() / "DevTest/ABScene.scene"));
  // The fixture's own canvas has just Done and Path below it, so finding a Title proves that the
  // bundle's canvas replaced it.
  EXPECT_NE(Engine().engine().Find("Canvas/Title"), nullptr) << "the bundle's scene is active";
}

TEST_F(AbControllerTest, TheSceneLoadsOnTheNextFrameWhenTheFileIsCompleteAlready) {
  // With the whole bundle in place beforehand the key press has nothing to fetch, which the
  // request count of zero confirms.
  Write(Bundle(), Read(backend_->AssetFolder() / "DevTest/ABScene.scene"));
  Right();
  ASSERT_TRUE(Engine().RunUntilWithin([&] { return done_->GetText() == "好了"; }));
  EXPECT_EQ(BundleRequests(), 0u);
  EXPECT_EQ(path_->GetText(), "file://" + platform::Paths::DataFolder().string() + "/ABScene.scene路径的名称");
  ASSERT_TRUE(Engine().RunUntilWithin([&] { return Engine().engine().ActiveScene().Name() == "ABScene"; }));
}

TEST_F(AbControllerTest, DisablingOrDestroyingTheControllerStopsTheDownloadBeforeItsNextWrite) {
  // The order matters: a disabled controller can be enabled again at the top of the loop, a
  // destroyed one cannot, so the destroying pass must be the last.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "disabled");
    controller_->SetEnabled(true);
    // Removing a file that does not exist is no error, so the first pass needs no check. The wait
    // below relies on the file being absent at the start.
    fs::remove(Bundle());
    Fault(R"({"path": "/files/*", "stall_ms": 20000, "stall_after": 0, "times": 1})");
    // The blob is fetched instead of the scene, but it is still saved under the scene's file name,
    // which is why the checks look at Bundle().
    controller_->url = kBlob;
    Right();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The file is opened once the address has come; the file request then waits on the stalled server.
    while (!fs::exists(Bundle()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    // Gives the download time to go from opening the file to waiting for the stalled reply.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(controller_->http->Running());
    if (destroy) {
      Engine().engine().DestroyImmediate(controller_);
    } else {
      controller_->SetEnabled(false);
      EXPECT_FALSE(controller_->http->Running()) << "stopped and joined on disable";
    }
    // A missing file counts as 0 bytes, so the comparison after five frames catches both growth
    // and a file that appears late.
    const size_t written = fs::exists(Bundle()) ? fs::file_size(Bundle()) : 0;
    Engine().RunFrames(5);
    EXPECT_EQ(fs::exists(Bundle()) ? fs::file_size(Bundle()) : 0, written);
    EXPECT_NE(Engine().engine().ActiveScene().Name(), "ABScene");
    backend_->ClearFaults();
    MarkRequests();
  }
}

}  // namespace
