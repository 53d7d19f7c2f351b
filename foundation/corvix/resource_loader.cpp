/*
 * Finds assets by path in the built-in resources and then in asset bundles picked by path prefix,
 * and reads the packaged files, filter list and id table this needs. One LoaderState, reached
 * through State(), holds the options and what earlier calls opened or parsed, so a successful step
 * is done once until ResetLoader. A lookup runs from LoadResourceByPath through Filters and
 * LoadAssetBundle to Open, which picks the packaged, local or remote way. Packaged reads go
 * through PendingRead, which the blocking form waits on and the routine form polls once per frame.
 * Failures are logged and end as nullptr or an empty optional.
 */
#include "foundation/corvix/resource_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/config/app_config.h"
#include "foundation/json_mapper/json_mapper.h"
#include "platform/assets/text_asset.h"
#include "platform/core/dispatcher.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/net/http_client.h"
#include "platform/net/web_request.h"
#include "platform/scene/document.h"

namespace CorvixEngine::Tools {

using platform::AssetBundle;
using platform::Log;
using platform::PackagedRead;

namespace {

// In both optionals "not set" means "not read yet", which differs from a list or table that was
// read and turned out empty. The bundle map also holds the entries of LoadResource_old, whose keys
// have the bare form "menu.ab" instead of "<type>url".
struct LoaderState {
  LoaderOptions options;
  std::optional<std::vector<BundleFilter>> bundle_filters;
  std::map<std::string, std::shared_ptr<AssetBundle>> loaded_bundle;  // by cache key
  std::optional<JsonMapper_1_0::OrderedMap<std::string, std::string>> resource_db;
};

// Built at the first call and never replaced as an object: ResetLoader assigns into it, so a
// reference to the state stays valid but what it contains may change.
LoaderState& State() {
  static LoaderState state;
  return state;
}

// The store type is part of the key, so the same url under two store types gives two entries. A
// value without an enumerator name is written as its number, for example "<7>" before the url.
std::string CacheKey(const BundleFilter& bf) {
  const std::optional<std::string_view> name = platform::EnumToName(bf.store_type);
  const std::string type = name ? std::string(*name) : std::to_string(static_cast<int>(bf.store_type));
  return "<" + type + ">" + bf.url;
}

// A read handed to a file-read thread, so that a file that never answers (a stalled mount, a pipe) ends in a
// time-out; those threads run nothing else, so downloads on the shared pool cannot make a read miss it.
class PendingRead {
 public:
  // The reader is copied out of the options here, on the calling thread, so the file-read thread
  // never touches State(). The posted task shares ownership of the PendingRead: a caller that
  // timed out can drop its pointer while the late result still has somewhere to go.
  static std::shared_ptr<PendingRead> Start(std::string relative) {
    auto pending = std::make_shared<PendingRead>();
    PackagedReader reader = State().options.read_packaged;
    if (!reader) reader = platform::PackagedFiles::Read;
    platform::WorkerPool::FileReads().Post([pending, reader, relative = std::move(relative)] {
      // Reads before taking the lock; otherwise Ready() would stall the frame for as long as the
      // file takes.
      PackagedRead read = reader(relative);
      std::lock_guard lock(pending->mutex_);
      pending->result_ = std::move(read);
      pending->done_.notify_all();
    });
    return pending;
  }
  bool Ready() {
    std::lock_guard lock(mutex_);
    return result_.has_value();
  }
  // The read, or a failure naming the time-out once timeout_ms have passed.
  PackagedRead Wait(int timeout_ms) {
    std::unique_lock lock(mutex_);
    // The predicate covers a result stored before the wait began, when the notification has
    // already gone by, as well as spurious wake-ups.
    if (!done_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return result_.has_value(); }))
      return TimedOut(timeout_ms);
    return std::move(*result_);
  }
  // Only to be called after Ready() has returned true, and once: the result is moved out, and the
  // optional must hold one.
  PackagedRead Take() {
    std::lock_guard lock(mutex_);
    return std::move(*result_);
  }
  static PackagedRead TimedOut(int timeout_ms) {
    return {.bytes = {}, .error = fmt::format("no answer within {} ms", timeout_ms)};
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<PackagedRead> result_;
};

// "/" in front unless there is one; the packaged layer takes the path relative to its folder.
std::string WithLeadingSlash(std::string_view path) {
  return path.starts_with('/') ? std::string(path) : "/" + std::string(path);
}

// Passes a good read through and turns a failed one into nothing plus the log line. The rooted
// path begins with "/", so it can be appended straight to the folder.
std::optional<PackagedRead> Finished(PackagedRead read, const std::string& rooted) {
  if (read.Ok()) return read;
  Log::Error(fmt::format("loadStreamingAsset failed: {0}, path: \"{1}\"", read.error,
                         platform::Paths::PackagedFolder().string() + rooted));
  return std::nullopt;
}

// The text of a packaged file, else of the built-in text resource; empty when neither has any.
std::string PackagedOrBuiltInText(std::string_view packaged, std::string_view builtin) {
  // An empty packaged file counts as absent and gives way to the built-in text. A failed packaged
  // read has already logged its error by then, even when the built-in text steps in.
  if (auto read = loadStreamingAsset(packaged); read && !read->bytes.empty()) return std::string(read->Text());
  if (auto text = platform::Resources::Load<platform::TextAsset>(builtin)) return std::string(text->Text());
  return {};
}

// The closing "/" keeps the prefix "common" from matching "commonroom/a.png". Longest first lets
// "common/menu/" be asked before "common/". An empty prefix stays empty, matches every path and
// therefore comes last; the stable sort keeps filters of equal prefix length in file order.
std::vector<BundleFilter> NormalisedFilters(std::vector<BundleFilter> filters) {
  for (BundleFilter& f : filters) {
    f.prefix = platform::text::ToLowerAscii(f.prefix);
    if (!f.prefix.empty() && !f.prefix.ends_with('/')) f.prefix += '/';
  }
  std::stable_sort(filters.begin(), filters.end(),
                   [](const BundleFilter& a, const BundleFilter& b) { return a.prefix.size() > b.prefix.size(); });
  return filters;
}

// The filter list of the run; nullptr (logged) while neither the configuration nor a readable filter file gives
// one, so that the next lookup tries again.
const std::vector<BundleFilter>* Filters() {
  LoaderState& state = State();
  if (state.bundle_filters) return &*state.bundle_filters;
  const auto& configured = state.options.configured_filters;
  // Configured filters skip NormalisedFilters, so their prefixes must already be lower-case and in
  // the wanted lookup order: they are compared with a lower-cased path.
  std::vector<BundleFilter> filters = configured ? configured() : AppConfig::GetBundleFilters();
  if (filters.empty()) {
    try {
      const std::string text = PackagedOrBuiltInText("bundle_filters.json", "bundle_filters");
      filters = NormalisedFilters(JsonMapper_1_0::JsonMapper::ToObject<std::vector<BundleFilter>>(text));
    } catch (const std::exception& e) {
      Log::Error(std::string("bundle filters not read: ") + e.what());
      return nullptr;
    }
  }
  // A filter file that parses to an empty list is stored as well, and is then not read again
  // before ResetLoader.
  state.bundle_filters = std::move(filters);
  return &*state.bundle_filters;
}

platform::net::HttpRequest Get(const std::string& url) {
  platform::net::HttpRequest request;
  request.url = url;
  return request;
}

std::shared_ptr<AssetBundle> OpenRemote(const std::string& url) {
  const LoaderOptions& options = State().options;
  // Starts from the shared default configuration and changes only the two time-outs, so the other
  // HTTP settings stay as they are for the rest of the program.
  platform::net::HttpClientConfig config = platform::net::WebRequest::DefaultConfig().http;
  config.response_timeout_ms = options.fetch_timeout_ms;
  config.idle_timeout_ms = options.fetch_timeout_ms;
  std::string error;
  platform::net::HttpReply reply;
  try {
    reply = platform::net::HttpClient(config).Fetch(Get(url), {}, options.max_remote_bytes);
    // An error status arrives as a normal reply, not as a NetError, so it is turned into an error
    // here; otherwise the body of an error page would be opened as a bundle.
    if (reply.status >= 400) error = fmt::format("HTTP/1.1 {}", reply.status);
  } catch (const platform::net::NetError& e) {
    error = e.what();
  }
  if (!error.empty()) {
    Log::Error(fmt::format("load remote file failed: {0}, url: \"{1}\"", error, url));
    return nullptr;
  }
  return AssetBundle::OpenBytes(platform::Bytes(reply.body.begin(), reply.body.end()), url);
}

// Opens without looking at the cache. Exceptions of the opening calls are left to LoadAssetBundle,
// which logs them and gives nullptr.
std::shared_ptr<AssetBundle> Open(const BundleFilter& bf) {
  using StoreType = BundleFilter::StoreType;
  switch (bf.store_type) {
    case StoreType::StreamingAsset: return loadStreamingAssetBundle(bf.url);
    case StoreType::LocalFile: {
      // A bundle not downloaded yet is no failure: the lookup goes on silently and tries again next time.
      std::error_code missing;
      // The error_code overload does not throw; a path that cannot be examined counts as not
      // there.
      if (!std::filesystem::exists(bf.url, missing)) return nullptr;
      return AssetBundle::OpenFile(bf.url);
    }
    case StoreType::RemoteFile: return OpenRemote(bf.url);
  }
  // Reached only by a store type value outside the enumerators.
  return nullptr;
}

}  // namespace

void ResetLoader(LoaderOptions options) {
  State() = LoaderState();
  State().options = std::move(options);
}

// A bundle that lacks the asset does not end the search: the loop goes on to the next matching
// filter, and the last error is logged only when all of them have failed.
std::shared_ptr<platform::Asset> LoadResourceByPath(const platform::AssetKind& kind, std::string_view path) {
  if (auto builtin = platform::Resources::Load(kind, platform::StripExtension(path))) return builtin;
  // Stands in for the list when no filters could be read, so the loop runs zero times and the call
  // still ends in the "not found" error.
  static const std::vector<BundleFilter> kNone;
  const std::vector<BundleFilter>* filters = Filters();
  const std::string lower = platform::text::ToLowerAscii(path);
  for (const BundleFilter& filter : filters ? *filters : kNone) {
    if (!lower.starts_with(filter.prefix)) continue;
    std::shared_ptr<AssetBundle> bundle = LoadAssetBundle(filter);
    if (!bundle) continue;
    // Matching uses the lower-cased copy, but the cut is made in the caller's path: with the
    // prefix "common/menu/" (12 characters), "common/menu/PY_tongyong2.mp3" asks the bundle for
    // "PY_tongyong2.mp3".
    if (auto found = bundle->Load(kind, path.substr(filter.prefix.size()))) return found;
    Log::Error(fmt::format("Resource \"{}\" not found in bundle \"{}\"", path, filter.prefix));
  }
  Log::Error(fmt::format("Resource \"{}\" not found", path));
  return nullptr;
}

std::vector<BundleFilter> BundleFiltersInUse() {
  const std::vector<BundleFilter>* filters = Filters();
  return filters ? *filters : std::vector<BundleFilter>{};
}

// Both paths are compared after lexical normalisation, without touching the disk: "data/./a.ab"
// equals "data/a.ab", but a relative path does not equal the absolute path of the same file.
std::optional<BundleFilter> FilterOfLocalBundle(std::string_view path) {
  const std::filesystem::path wanted = std::filesystem::path(path).lexically_normal();
  for (const BundleFilter& filter : BundleFiltersInUse())
    if (filter.store_type == BundleFilter::StoreType::LocalFile &&
        std::filesystem::path(filter.url).lexically_normal() == wanted)
      return filter;
  return std::nullopt;
}

std::shared_ptr<AssetBundle> LoadAssetBundle(const BundleFilter& bf) {
  auto& cache = State().loaded_bundle;
  const std::string key = CacheKey(bf);
  if (auto it = cache.find(key); it != cache.end()) {
    if (!it->second->IsUnloaded()) return it->second;
    cache.erase(it);  // unloaded behind the loader's back: open it again
  }
  std::shared_ptr<AssetBundle> bundle;
  try {
    bundle = Open(bf);
  } catch (const std::exception& e) {
    Log::Warning(e.what());
    return nullptr;
  }
  // Only an opened bundle is stored. Storing nullptr would break the IsUnloaded() call above and
  // the loop in UnloadAssetBundles, which both use the pointer unchecked.
  if (bundle) cache.emplace(key, bundle);
  return bundle;
}

// Blocks the caller for at most read_timeout_ms. The leading "/" is added for the log line and cut
// off again for the reader, so "a.json" and "/a.json" both read "a.json".
std::optional<PackagedRead> loadStreamingAsset(std::string_view path) {
  const std::string rooted = WithLeadingSlash(path);
  const int timeout_ms = State().options.read_timeout_ms;
  return Finished(PendingRead::Start(rooted.substr(1))->Wait(timeout_ms), rooted);
}

std::shared_ptr<AssetBundle> loadStreamingAssetBundle(std::string_view path) {
  std::optional<PackagedRead> read = loadStreamingAsset(path);
  if (!read) return nullptr;
  return AssetBundle::OpenBytes(std::move(read->bytes),
                                platform::Paths::PackagedFolder().string() + WithLeadingSlash(path));
}

// The path and callback are taken by value because the coroutine must own them across its
// suspensions. The callback is called once, with the read or with nothing.
platform::Routine loadStreamingAssetAsync(std::string path, StreamingAssetCallback cb) {
  const std::string rooted = WithLeadingSlash(path);
  const int timeout_ms = State().options.read_timeout_ms;
  std::shared_ptr<PendingRead> pending = PendingRead::Start(rooted.substr(1));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pending->Ready() && std::chrono::steady_clock::now() < deadline) co_await platform::NextFrame{};
  // Asks once more after the loop, so a read that finished just as the deadline passed is still
  // used.
  PackagedRead read = pending->Ready() ? pending->Take() : PendingRead::TimedOut(timeout_ms);
  cb(Finished(std::move(read), rooted));
}

void loadStreamingAssetAsync(std::string path, StreamingAssetCallback cb, platform::Component& host) {
  host.StartRoutine(loadStreamingAssetAsync(std::move(path), std::move(cb)));
}

// The first call parses the whole table and later calls only search it. When parsing throws, db
// stays unset, which is what makes the next call try again.
std::optional<std::string> ResourceIdToPath(std::string_view id) {
  auto& db = State().resource_db;
  if (!db) {
    try {
      db = JsonMapper_1_0::JsonMapper::ToObject<JsonMapper_1_0::OrderedMap<std::string, std::string>>(
          PackagedOrBuiltInText("assets.json", "assets"));
    } catch (const std::exception& e) {
      Log::Error(std::string("resource id table not read: ") + e.what());
      return std::nullopt;
    }
  }
  const std::string* path = db->Find(std::string(id));
  return path ? std::optional<std::string>(*path) : std::nullopt;
}

void UnloadAssetBundles(bool unloadAllLoadedObjects) {
  auto& cache = State().loaded_bundle;
  for (auto& [key, bundle] : cache) {
    Log::Info(key);
    bundle->Unload(unloadAllLoadedObjects);
  }
  // Without this the unloaded bundles would stay listed; the filters and the id table are kept, so
  // the next lookup can reopen bundles directly.
  cache.clear();
}

// Once the bundle is open its answer is final: an asset it lacks is not looked for in the built-in
// resources. Those are used only when the bundle cannot be opened.
std::shared_ptr<platform::Asset> LoadResource_old(const platform::AssetKind& kind, std::string_view part1,
                                                  std::string_view part2) {
  auto& cache = State().loaded_bundle;
  const std::string name = platform::text::ToLowerAscii(part1) + ".ab";
  auto it = cache.find(name);
  if (it == cache.end() || it->second->IsUnloaded()) {
    if (auto bundle = loadStreamingAssetBundle("bundles/" + name)) {
      // Replaces an entry whose bundle was unloaded, where emplace would leave the old one in
      // place.
      it = cache.insert_or_assign(name, bundle).first;
    } else {
      Log::Warning("bundle \"" + name + "\" not opened");
      it = cache.end();
    }
  }
  if (it != cache.end()) return it->second->Load(kind, part2);
  // With part1 "menu" and part2 "ui/Button.png" the file is "Button.png" and the built-in path
  // "menu/Button"; without a "/" the whole of part2 is used.
  const std::string_view file =
      part2.substr(part2.find_last_of('/') == std::string_view::npos ? 0 : part2.find_last_of('/') + 1);
  return platform::Resources::Load(kind, std::string(part1) + "/" + std::string(platform::StripExtension(file)));
}

void LoadDocumentAssetsByPath() {
  // The origin may be null, and then the search goes straight on to the filters. The document's
  // own bundle gets the whole path, while a filter's bundle gets it without the prefix.
  platform::SetDocumentAssetLocator(
      [](const platform::AssetKind& kind, std::string_view path, platform::AssetBundle* origin) {
        if (auto built_in = platform::Resources::Load(kind, platform::StripExtension(path))) return built_in;
        if (origin)
          if (auto own = origin->Load(kind, path)) return own;
        return LoadResourceByPath(kind, path);
      });
}

}  // namespace CorvixEngine::Tools
