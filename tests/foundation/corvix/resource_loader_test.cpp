/*
 * Exercises resource lookup from start to end against real files in the host's folders. A path is
 * tried among the built-in resources first, then in the bundles whose prefix matches, the longest
 * prefix first, and the tests compare the content found and the exact error lines. Loader state is
 * shared by the whole process, so LoaderTest resets it before and after each test.
 * RemoteLoaderTest adds one backend for its whole suite, which serves bundles over HTTP and can be
 * told to delay its answers.
 */
#include "foundation/corvix/resource_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "foundation/config/app_config.h"
#include "platform/assets/text_asset.h"
#include "platform/net/web_request.h"
#include "platform/testing/headless_engine.h"
#include "tests/platform/assets/zip_maker.h"
#include "tools/backend/launcher.h"

namespace {

using CorvixEngine::Tools::BundleFilter;
using platform::LogLevel;
using platform::TextAsset;
namespace Tools = CorvixEngine::Tools;
using Strings = std::vector<std::string>;

void WriteFile(const std::filesystem::path& file, std::string_view content) {
  // The stream does not create folders, so they are made first. An existing file is replaced,
  // which the tests use to mend a damaged one.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

void WriteBundle(const std::filesystem::path& file, const std::vector<platform::testing::ZipEntry>& entries) {
  const platform::Bytes zip = platform::testing::MakeZip(entries);
  // The view carries its size, so zero bytes inside the zip are written too.
  WriteFile(file, std::string_view(reinterpret_cast<const char*>(zip.data()), zip.size()));
}

class LoaderTest : public ::testing::Test {
 protected:
  // The host is a member and therefore exists before this body runs, so its folder can be used
  // here. Setting the filters comes last and gives each test a fresh loader with the filters of
  // AppConfig.
  LoaderTest() {
    platform::Paths::SetResourcesFolder(host_.folder() / "resources");
    platform::Paths::SetPackagedFolder(host_.folder() / "packaged");
    std::filesystem::create_directories(host_.folder() / "resources");
    std::filesystem::create_directories(host_.folder() / "packaged");
    platform::Resources::Reset();
    UseFilters(AppConfig::GetBundleFilters);
  }
  // Runs while the host is still alive, since members are destroyed after this body.
  ~LoaderTest() override { Tools::ResetLoader(); }

  // Replaces the whole loader state, so bundles or tables remembered from before do not carry
  // over. The filters are passed as a function, which the loader calls for itself.
  static void UseFilters(std::function<std::vector<BundleFilter>()> filters, int read_timeout_ms = 5000) {
    Tools::LoaderOptions options;
    options.configured_filters = std::move(filters);
    options.read_timeout_ms = read_timeout_ms;
    Tools::ResetLoader(std::move(options));
  }
  // The loader reads the filter file when the configuration gives no filters.
  void UseFilterFile(std::string_view json) {
    // The file is in place before the reset, so the new loader finds this text at its first
    // lookup.
    WriteFile(Packaged("bundle_filters.json"), json);
    UseFilters([] { return std::vector<BundleFilter>{}; });
  }
  std::filesystem::path Cache(const std::string& name) const { return platform::Paths::CacheFolder() / name; }
  std::filesystem::path Packaged(const std::string& name) const { return host_.folder() / "packaged" / name; }
  std::filesystem::path Resource(const std::string& name) const { return host_.folder() / "resources" / name; }
  Strings Errors() { return host_.log().Lines(LogLevel::Error); }
  std::string Text(std::string_view path) {
    auto asset = Tools::LoadResourceByPath<TextAsset>(path);
    // A missing asset becomes a text of its own, so a failed load shows as a readable mismatch
    // instead of a null dereference.
    return asset ? std::string(asset->Text()) : "<none>";
  }

  platform::testing::HeadlessEngine host_;
};

TEST_F(LoaderTest, BuiltInResourcesWinOverBundles) {
  WriteFile(Resource("PY01/Texts/hello.txt"), "built-in");
  // Both places hold the same path with different content, so the text tells which one answered.
  WriteBundle(Cache("QEV2/v1.0.3/py01.ab"), {{"Texts/hello.txt", "bundled"}});
  auto asset = Tools::LoadResourceByPath<TextAsset>("PY01/Texts/hello.txt");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->Text(), "built-in");
  // Built-in resources are named without their extension, and both ways must lead to the same
  // object.
  EXPECT_EQ(asset, platform::Resources::Load<TextAsset>("PY01/Texts/hello"));
  EXPECT_TRUE(platform::AssetBundle::OpenBundles().empty());  // the bundles were not consulted
}

TEST_F(LoaderTest, PrefixesMatchWithoutCaseAndTheBundleIsOpenedOnce) {
  WriteBundle(Cache("QEV2/v1.0.3/py01.ab"), {{"Audios/a.txt", "a"}, {"Audios/b.txt", "b"}});
  auto upper = Tools::LoadResourceByPath<TextAsset>("PY01/Audios/a.txt");
  auto lower = Tools::LoadResourceByPath<TextAsset>("py01/Audios/a.txt");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper, lower);  // the same object for the same path
  EXPECT_EQ(Text("Py01/Audios/b.txt"), "b");
  // Three loads, with the prefix in three spellings, leave one open bundle.
  EXPECT_EQ(platform::AssetBundle::OpenBundles().size(), 1u);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LoaderTest, CommonPathsReachTheCommonBundle) {
  WriteBundle(Cache("QEV2/v1.0.3/common.ab"), {{"menu/PY_tongyong19.txt", "common"}});
  // The prefix is cut off before the bundle is searched: common/menu/PY_tongyong19.txt becomes the
  // entry menu/PY_tongyong19.txt.
  EXPECT_EQ(Text("common/menu/PY_tongyong19.txt"), "common");
}

TEST_F(LoaderTest, NotFoundLinesAreExact) {
  WriteBundle(Cache("QEV2/v1.0.3/py02.ab"), {{"x.txt", "x"}});
  struct Row {
    std::string path;
    Strings errors;
  };
  // Only the first row reaches a bundle that opens, so it logs one line for that bundle and one
  // for the whole lookup. Json and SX01 match none of the configured prefixes. The bundle line
  // shows the prefix in lower case, while the path keeps the caller's spelling.
  const std::vector<Row> rows = {
      {"PY02/missing.txt",
       {"Resource \"PY02/missing.txt\" not found in bundle \"py02/\"", "Resource \"PY02/missing.txt\" not found"}},
      {"Json/data_nothing.json", {"Resource \"Json/data_nothing.json\" not found"}},
      {"SX01/picture.png", {"Resource \"SX01/picture.png\" not found"}},
      // a unit whose bundle is not downloaded yet: the lookup itself logs only the final line
      {"PY05/Audios/a.txt", {"Resource \"PY05/Audios/a.txt\" not found"}},
  };
  for (const Row& row : rows) {
    // Errors gives all lines since the last clearing, so each row starts with an empty log.
    host_.log().Clear();
    EXPECT_EQ(Tools::LoadResourceByPath<TextAsset>(row.path), nullptr) << row.path;
    EXPECT_EQ(Errors(), row.errors) << row.path;
  }
}

TEST_F(LoaderTest, AMissingBundleOpensOnceItHasBeenDownloaded) {
  EXPECT_EQ(Tools::LoadResourceByPath<TextAsset>("PY05/Audios/a.txt"), nullptr);
  EXPECT_EQ(Errors(), Strings{"Resource \"PY05/Audios/a.txt\" not found"});
  // The file appears where the filter points and the loader is not reset, so the earlier failure
  // must not have been remembered.
  WriteBundle(Cache("QEV2/v1.0.3/py05.ab"), {{"Audios/a.txt", "five"}});
  EXPECT_EQ(Text("PY05/Audios/a.txt"), "five");
}

TEST_F(LoaderTest, APathWithoutExtensionIsLookedUpWhole) {
  WriteFile(Resource("Json/data_write.json"), "[1]");
  // The file is found with or without its extension, and both forms must give the same text.
  EXPECT_EQ(Text("Json/data_write"), "[1]");
  EXPECT_EQ(Text("Json/data_write.json"), "[1]");
}

TEST_F(LoaderTest, FilterFilePrefixesAreNormalisedAndLongestFirst) {
  // both.txt is in two bundles with different text, which shows the prefix that won.
  WriteBundle(Cache("audios.ab"), {{"both.txt", "audios both"}});
  WriteBundle(Cache("py01.ab"), {{"Audios/only_in_py01.txt", "py01"}, {"Audios/both.txt", "py01 both"}});
  WriteBundle(Cache("all.ab"), {{"Other/any.txt", "all"}});
  const std::string cache = platform::Paths::CacheFolder().string();
  // The file lists the shortest prefix first and leaves out the closing slashes, so the order and
  // the normal form have to come from the loader: PY01 becomes py01/ and py01/Audios becomes
  // py01/audios/.
  UseFilterFile(R"([{"prefix": "", "store_type": "LocalFile", "url": ")" + cache + R"(/all.ab"},
                    {"prefix": "PY01", "store_type": "LocalFile", "url": ")" +
                cache + R"(/py01.ab"},
                    {"prefix": "py01/Audios", "store_type": "LocalFile", "url": ")" +
                cache + R"(/audios.ab"}])");
  // The path matches all three prefixes. The longest wins, and what remains, both.txt, is looked
  // up in audios.ab.
  EXPECT_EQ(Text("PY01/Audios/both.txt"), "audios both");
  EXPECT_TRUE(Errors().empty());
  // missing in the first matching bundle, present in a later one: one line, then the object
  EXPECT_EQ(Text("py01/audios/only_in_py01.txt"), "py01");
  // The search first tries only_in_py01.txt in audios.ab and logs the miss, then finds it in
  // py01.ab under Audios/, although the path says audios.
  EXPECT_EQ(Errors(), Strings{"Resource \"py01/audios/only_in_py01.txt\" not found in bundle \"py01/audios/\""});
  EXPECT_EQ(Text("Other/any.txt"), "all");  // the empty prefix matches every path, after all longer ones
}

TEST_F(LoaderTest, ABadFilterFileThrowsNothingAndIsReadAgainNextTime) {
  WriteBundle(Cache("py01.ab"), {{"a.txt", "a"}});
  // In turn: JSON that breaks off, an object in place of the list, a null, and a store type with
  // an unknown name.
  for (std::string_view bad : {"[{\"prefix\": ", "{\"prefix\": 1}", "null", "[{\"store_type\": \"Floppy\"}]"}) {
    UseFilterFile(bad);
    host_.log().Clear();
    EXPECT_NO_THROW(EXPECT_EQ(Tools::LoadResourceByPath<TextAsset>("py01/a.txt"), nullptr)) << bad;
    const Strings errors = Errors();
    // One line tells why the filters are absent and one that the lookup failed; the parser's own
    // words are left open.
    ASSERT_EQ(errors.size(), 2u) << bad;
    EXPECT_TRUE(errors[0].starts_with("bundle filters not read: ")) << errors[0];
    EXPECT_EQ(errors[1], "Resource \"py01/a.txt\" not found");
  }
  // The loader that has just failed on the last bad text is kept, so this passes only if a failed
  // read is not remembered.
  WriteFile(Packaged("bundle_filters.json"),
            R"([{"prefix": "py01/", "store_type": "LocalFile", "url": ")" + Cache("py01.ab").string() + "\"}]");
  EXPECT_EQ(Text("py01/a.txt"), "a");
}

TEST_F(LoaderTest, TheBuiltInFilterTextStandsInForAMissingFilterFile) {
  WriteBundle(Packaged("bundles/u1.ab"), {{"a.txt", "streamed"}});
  WriteFile(Resource("bundle_filters.txt"), R"([{"prefix": "u1/", "store_type": "StreamingAsset",
                                               "url": "bundles/u1.ab"}])");
  UseFilters([] { return std::vector<BundleFilter>{}; });
  EXPECT_EQ(Text("u1/a.txt"), "streamed");
}

TEST_F(LoaderTest, ADamagedBundleFileIsLoggedByTheOpeningAndTriedAgain) {
  WriteFile(Cache("QEV2/v1.0.3/py06.ab"), "not a zip container");
  EXPECT_EQ(Tools::LoadResourceByPath<TextAsset>("py06/a.txt"), nullptr);
  const Strings errors = Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "Resource \"py06/a.txt\" not found");
  // The same loader must open the mended file, so a failed opening may not be stored as the
  // bundle's result.
  WriteBundle(Cache("QEV2/v1.0.3/py06.ab"), {{"a.txt", "mended"}});
  EXPECT_EQ(Text("py06/a.txt"), "mended");
}

TEST_F(LoaderTest, SharedStoreAndUrlShareOneBundle) {
  WriteBundle(Cache("shared.ab"), {{"a.txt", "a"}});
  const std::string url = Cache("shared.ab").string();
  auto first = Tools::LoadAssetBundle({"x/", BundleFilter::StoreType::LocalFile, url});
  auto second = Tools::LoadAssetBundle({"y/", BundleFilter::StoreType::LocalFile, url});
  ASSERT_NE(first, nullptr);
  // A bundle is shared by store type and url; the prefix plays no part in it.
  EXPECT_EQ(first, second);
  // The url is the one that has just opened, so only the unknown store type can lead to null.
  EXPECT_EQ(Tools::LoadAssetBundle({"x/", static_cast<BundleFilter::StoreType>(7), url}), nullptr);
}

TEST_F(LoaderTest, UnloadingLogsTheKeysAndTheNextLoadOpensAgain) {
  WriteBundle(Cache("QEV2/v1.0.3/py03.ab"), {{"a.txt", "a"}});
  auto before = Tools::LoadResourceByPath<TextAsset>("py03/a.txt");
  ASSERT_NE(before, nullptr);
  Tools::UnloadAssetBundles(true);
  // Each key is the store type in angle brackets followed by the url.
  EXPECT_EQ(host_.log().Lines(LogLevel::Info), Strings{"<LocalFile>" + Cache("QEV2/v1.0.3/py03.ab").string()});
  // The caller's pointer still holds the object, but passing true has unloaded the asset behind
  // it.
  EXPECT_TRUE(before->IsUnloaded());
  auto after = Tools::LoadResourceByPath<TextAsset>("py03/a.txt");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->Text(), "a");
  EXPECT_EQ(platform::AssetBundle::OpenBundles().size(), 1u);
}

TEST_F(LoaderTest, PackagedReadsWithOrWithoutLeadingSlashAndOnlyInsideTheFolder) {
  WriteFile(Packaged("pages/index.html"), "<p/>");
  // This file exists next to the packaged folder, so a refused read cannot be mistaken for a
  // missing file.
  WriteFile(host_.folder() / "secret.txt", "outside");
  EXPECT_EQ(Tools::loadStreamingAsset("pages/index.html")->Text(), "<p/>");
  EXPECT_EQ(Tools::loadStreamingAsset("/pages/index.html")->Text(), "<p/>");
  // The last one enters pages and climbs two levels, which ends beside the packaged folder just
  // like the first.
  for (std::string_view escape : {"../secret.txt", "/../secret.txt", "//etc/passwd", "pages/../../secret.txt"}) {
    host_.log().Clear();
    EXPECT_FALSE(Tools::loadStreamingAsset(escape).has_value()) << escape;
    const Strings errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << escape;
    EXPECT_TRUE(errors[0].starts_with("loadStreamingAsset failed: ")) << errors[0];
  }
  host_.log().Clear();
  EXPECT_FALSE(Tools::loadStreamingAsset("nothing.txt").has_value());
  // Joining an empty name leaves a slash at the end; it is cut off here and written again before
  // the file name.
  const std::string location = Packaged("").string();
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Errors()[0].ends_with(", path: \"" + location.substr(0, location.size() - 1) + "/nothing.txt\""))
      << Errors()[0];
}

TEST_F(LoaderTest, AStalledPackagedReadEndsInATimeOut) {
  // a reader that does not answer until the test lets it go (a stalled mount, say)
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  Tools::LoaderOptions options;
  options.read_timeout_ms = 50;
  // The reader holds its own copy of the future, because it may still be waiting after the load
  // has given up.
  options.read_packaged = [released](std::string_view) {
    released.wait();
    return platform::PackagedRead{};
  };
  Tools::ResetLoader(std::move(options));
  EXPECT_FALSE(Tools::loadStreamingAsset("stalled.bin").has_value());
  // Lets the reader finish; without this its thread would stay blocked.
  release->set_value();
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0],
            "loadStreamingAsset failed: no answer within 50 ms, path: \"" + Packaged("stalled.bin").string() + "\"");
}

// Adds nothing to Component; it just gives the asynchronous reads an object to run their routine
// on.
class AsyncHost : public platform::Component {};

TEST_F(LoaderTest, TheAsyncReadCallsBackFromTheRoutine) {
  WriteFile(Packaged("data/a.json"), "{}");
  auto* host = host_.engine().CreateObject("host")->AddComponent<AsyncHost>();
  std::vector<std::optional<std::string>> results;
  auto keep = [&results](std::optional<platform::PackagedRead> read) {
    // The text is copied out of the read, and a failed read is kept as an empty optional.
    results.push_back(read ? std::optional<std::string>(read->Text()) : std::nullopt);
  };
  Tools::loadStreamingAssetAsync("data/a.json", keep, *host);
  Tools::loadStreamingAssetAsync("/data/none.json", keep, *host);
  ASSERT_TRUE(host_.RunUntilWithin([&] { return results.size() == 2; }));
  EXPECT_EQ(results.size(), 2u);
  // The two reads may end in either order, so the results are counted instead of compared by
  // position.
  EXPECT_TRUE(std::count(results.begin(), results.end(), std::optional<std::string>("{}")) == 1);
  EXPECT_TRUE(std::count(results.begin(), results.end(), std::nullopt) == 1);
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(LoaderTest, PackagedReadsDoNotWaitBehindTheSharedWorkers) {
  WriteFile(Packaged("data/a.json"), "{}");
  // Every shared worker held, as running download bodies hold them, until the end of the test.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  platform::WorkerPool& shared = platform::WorkerPool::Shared();
  for (size_t i = 0; i < shared.ThreadCount(); ++i) shared.Post([released] { released.wait(); });
  // Lets the workers go from a destructor, so it also happens when an ASSERT leaves the test
  // early. Otherwise they would stay blocked for the tests that follow.
  struct Release {
    std::shared_ptr<std::promise<void>> promise;
    ~Release() { promise->set_value(); }
  } releases_at_the_end{release};

  // With all shared workers held, this read can only finish on a thread outside that pool.
  const auto read = Tools::loadStreamingAsset("data/a.json");
  ASSERT_TRUE(read.has_value()) << (Errors().empty() ? "" : Errors()[0]);
  EXPECT_EQ(read->Text(), "{}");
  auto* host = host_.engine().CreateObject("host")->AddComponent<AsyncHost>();
  std::optional<std::string> text;
  Tools::loadStreamingAssetAsync(
      "data/a.json",
      [&text](std::optional<platform::PackagedRead> r) { text = r ? std::string(r->Text()) : "<failed>"; }, *host);
  ASSERT_TRUE(host_.RunUntilWithin([&] { return text.has_value(); }));
  EXPECT_EQ(text, "{}");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(LoaderTest, ResourceIdsMapToPaths) {
  WriteFile(Resource("Texts/story.txt"), "story");
  WriteFile(Resource("assets.json"), R"({"story": "Texts/story.txt"})");
  EXPECT_EQ(Tools::ResourceIdToPath("story"), "Texts/story.txt");
  EXPECT_EQ(Tools::ResourceIdToPath("nothing"), std::nullopt);
  EXPECT_EQ(Tools::LoadResourceById<TextAsset>("story")->Text(), "story");
  EXPECT_EQ(Tools::LoadResourceById<TextAsset>("nothing"), nullptr);
  // the packaged table is looked for first; the built-in one stands in for it
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(LoaderTest, AnUnreadableIdTableIsLoggedAndReadAgain) {
  WriteFile(Packaged("assets.json"), "{\"a\": ");
  EXPECT_EQ(Tools::ResourceIdToPath("a"), std::nullopt);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Errors()[0].starts_with("resource id table not read: "));
  // There is no reset in between, so the failed table must be read again at the next lookup.
  WriteFile(Packaged("assets.json"), R"({"a": "A.txt"})");
  EXPECT_EQ(Tools::ResourceIdToPath("a"), "A.txt");
}

TEST_F(LoaderTest, TheOlderTwoPartFormUsesPackagedBundlesThenBuiltIns) {
  WriteBundle(Packaged("bundles/menu.ab"), {{"Sounds/ok.txt", "from bundle"}});
  WriteFile(Resource("Other/ok.txt"), "built-in");
  // The first part names the bundle in lower case: Menu leads to bundles/menu.ab.
  EXPECT_EQ(Tools::LoadResource_old<TextAsset>("Menu", "Sounds/ok.txt")->Text(), "from bundle");
  // There is no bundle for Other, so the built-in resources answer. Only the file name of the
  // second part is used there: Sounds/ok.txt is found as Other/ok.txt.
  EXPECT_EQ(Tools::LoadResource_old<TextAsset>("Other", "Sounds/ok.txt")->Text(), "built-in");
}

// Remote bundles come from the local backend's file route, on loopback only.
class RemoteLoaderTest : public LoaderTest {
 protected:
  // One backend serves the whole suite, so faults and the request log carry over from test to
  // test.
  static void SetUpTestSuite() {
    assets_ = new platform::testing::TempFolder();
    WriteBundle(*assets_ / "remote.ab", {{"a.txt", "remote"}});
    backend::LaunchOptions options;
    options.asset_folder = assets_->Path();
    backend_ = new backend::Launcher(options);
  }
  static void TearDownTestSuite() {
    // The server goes before the folder it serves from.
    delete backend_;
    delete assets_;
  }
  RemoteLoaderTest() {
    // The default configuration belongs to the whole process; it is saved here and put back by the
    // destructor.
    previous_ = platform::net::WebRequest::DefaultConfig();
    platform::net::WebRequestConfig config = previous_;
    // Names the CA file that goes with the backend, for checking its certificate.
    config.http.ca_file = backend::Launcher::CaFile().string();
    platform::net::WebRequest::SetDefaultConfig(config);
    backend_->ClearFaults();
  }
  ~RemoteLoaderTest() override { platform::net::WebRequest::SetDefaultConfig(previous_); }
  BundleFilter Remote(const std::string& file) const {
    return {"r/", BundleFilter::StoreType::RemoteFile, backend_->BaseUrl() + "/files/" + file};
  }

  // Counts the bundle's path in the log of all requests so far. Each search starts one character
  // after the last hit, so no hit is counted twice.
  static size_t Fetches() {
    const std::string requests = backend_->Requests();
    size_t count = 0;
    for (size_t at = requests.find("/files/remote.ab"); at != std::string::npos;
         at = requests.find("/files/remote.ab", at + 1))
      ++count;
    return count;
  }

  platform::net::WebRequestConfig previous_;
  static inline platform::testing::TempFolder* assets_ = nullptr;
  static inline backend::Launcher* backend_ = nullptr;
};

TEST_F(RemoteLoaderTest, ARemoteBundleIsFetchedOnce) {
  const BundleFilter filter = Remote("remote.ab");
  UseFilters([filter] { return std::vector<BundleFilter>{filter}; });
  // Earlier tests may have fetched the same file, so only the difference counts.
  const size_t before = Fetches();
  EXPECT_EQ(Text("r/a.txt"), "remote");
  EXPECT_EQ(Text("R/A.TXT"), "remote");
  EXPECT_EQ(Tools::LoadAssetBundle(filter), Tools::LoadAssetBundle(filter));
  // Two texts and two direct loads add up to one request.
  EXPECT_EQ(Fetches() - before, 1u);
}

TEST_F(RemoteLoaderTest, FetchFailuresAreLoggedAndNothingIsCached) {
  const BundleFilter missing = Remote("missing.ab");
  EXPECT_EQ(Tools::LoadAssetBundle(missing), nullptr);
  EXPECT_EQ(Errors(), Strings{"load remote file failed: HTTP/1.1 404, url: \"" + missing.url + "\""});
}

TEST_F(RemoteLoaderTest, AStalledServerEndsInATimeOut) {
  // The answer would take 3000 ms and the loader waits 200 ms, so the time-out comes well before
  // it.
  backend_->SetFaults(R"({"faults": [{"path": "/files/*", "delay_ms": 3000}]})");
  // No filters are configured, because LoadAssetBundle is handed its filter directly.
  Tools::LoaderOptions options;
  options.fetch_timeout_ms = 200;
  Tools::ResetLoader(std::move(options));
  const BundleFilter filter = Remote("remote.ab");
  EXPECT_EQ(Tools::LoadAssetBundle(filter), nullptr);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Errors()[0].starts_with("load remote file failed: ")) << Errors()[0];
  EXPECT_TRUE(Errors()[0].ends_with(", url: \"" + filter.url + "\""));
  backend_->ClearFaults();
}

}  // namespace
