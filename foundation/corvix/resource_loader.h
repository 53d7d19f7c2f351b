#pragma once
// Loading media and data by path: the built-in resources first, then the asset bundles that the bundle filters
// name. Main thread only; every call returns when it is done (opening a bundle stalls that frame).
//
// LoadResourceByPath<T>(path):
//   1. the built-in resource of kind T under the path without its extension wins;
//   2. otherwise every filter whose prefix starts the lower-cased path, in filter order: its bundle is opened
//      (one that does not open is skipped: a local bundle file not downloaded yet silently, a damaged one after
//      the opening's own error line) and asked for the rest of the path after the prefix, in
//      the caller's case and with its extension; a bundle lacking it logs the error
//        Resource "<path>" not found in bundle "<prefix>"
//   3. when nothing gave it, the error   Resource "<path>" not found   and nullptr.
// The same path gives the same object again. Nothing throws out of the loader: a filter file that cannot be read
// is logged, the call gives nullptr, and the next call tries again.
//
// Filters: AppConfig::GetBundleFilters(), taken once per run as they come; only when that list is empty, the
// packaged file "bundle_filters.json" (else the built-in text "bundle_filters"), prefixes lower-cased and ending
// in "/", longest first.
//
// Bundles are cached by "<" + store type name + ">" + url, opened at most once and kept open; a bundle that did
// not open is not remembered, so a bundle file that is downloaded later opens at the next lookup.
//
// Blocking reads of packaged files and remote bundle fetches run under the time-outs of LoaderOptions, so a
// stalled file or server cannot hold the main loop for ever. Packaged reads run on the file-read threads
// (platform::WorkerPool::FileReads), never behind the downloads of the shared worker pool.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config/bundle_filter.h"
#include "platform/assets/asset.h"
#include "platform/assets/asset_bundle.h"
#include "platform/assets/packaged_files.h"
#include "platform/assets/resources.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"

namespace CorvixEngine::Tools {

// How the loader is set up for a run. Replacing it (ResetLoader) forgets the filters, the open bundles (left
// open, not unloaded) and the id table.
using PackagedReader = std::function<platform::PackagedRead(std::string_view relative_path)>;
struct LoaderOptions {
  // The build configuration's filters; an empty list makes the loader read the filter file.
  std::function<std::vector<BundleFilter>()> configured_filters{};  // empty: AppConfig::GetBundleFilters
  int read_timeout_ms = 5000;                                       // one packaged-file read
  int fetch_timeout_ms = 10000;  // connecting, waiting for the reply head, and each read of a remote bundle
  size_t max_remote_bytes = 256u << 20;
  PackagedReader read_packaged{};  // empty: platform::PackagedFiles::Read (called on a file-read thread)
};
void ResetLoader(LoaderOptions options = {});

std::shared_ptr<platform::Asset> LoadResourceByPath(const platform::AssetKind& kind, std::string_view path);
// T: TextAsset, AudioClip, Sprite, Texture, ObjectTemplate.
template <platform::AssetType T>
std::shared_ptr<T> LoadResourceByPath(std::string_view path) {
  return std::static_pointer_cast<T>(LoadResourceByPath(T::Kind(), path));
}

// The filters in use (read as the first lookup would), in lookup order; empty when none can be read.
std::vector<BundleFilter> BundleFiltersInUse();
// The filter in use whose bundle is the local file at path (a LocalFile filter naming that file), or nothing.
std::optional<BundleFilter> FilterOfLocalBundle(std::string_view path);

// The filter's open bundle (cached), or nullptr. Remote fetch errors are logged as
// "load remote file failed: {0}, url: \"{1}\""; any other opening failure as a warning.
std::shared_ptr<platform::AssetBundle> LoadAssetBundle(const BundleFilter& bf);

// A packaged file by its path inside the packaged folder (with or without a leading "/"), or nothing after the
// error "loadStreamingAsset failed: {0}, path: \"{1}\"" ({1}: the folder followed by the path). Paths that
// leave the folder are refused.
std::optional<platform::PackagedRead> loadStreamingAsset(std::string_view path);
std::shared_ptr<platform::AssetBundle> loadStreamingAssetBundle(std::string_view path);
// The non-blocking form: a routine that waits frame by frame for the read, then calls cb (nothing on failure,
// after the same error line). Start it on a component; the three-argument form starts it on host.
using StreamingAssetCallback = std::function<void(std::optional<platform::PackagedRead>)>;
platform::Routine loadStreamingAssetAsync(std::string path, StreamingAssetCallback cb);
void loadStreamingAssetAsync(std::string path, StreamingAssetCallback cb, platform::Component& host);

// The id table (packaged "assets.json", else built-in text "assets"): path of an id, or nothing. A table that
// cannot be read is logged and looked for again at the next call.
std::optional<std::string> ResourceIdToPath(std::string_view id);
template <platform::AssetType T>
std::shared_ptr<T> LoadResourceById(std::string_view id) {
  const std::optional<std::string> path = ResourceIdToPath(id);
  return path ? LoadResourceByPath<T>(*path) : nullptr;
}

// Has scene documents and templates find the assets they name as the application does: a built-in resource, else an
// entry of the document's own bundle (the whole path), else LoadResourceByPath through the bundle filters (course
// paths such as "common/menu/PY_tongyong2.mp3"). Installs the document asset locator of platform/scene/document.h.
void LoadDocumentAssetsByPath();

// Logs each cached key, unloads its bundle (with its loaded objects when the flag is set) and empties the cache.
void UnloadAssetBundles(bool unloadAllLoadedObjects);

// The older two-part form: bundle part1 (lower-cased) + ".ab" from the packaged folder "bundles/", else the
// built-in resource part1 + "/" + the file name of part2 without its extension.
std::shared_ptr<platform::Asset> LoadResource_old(const platform::AssetKind& kind, std::string_view part1,
                                                  std::string_view part2);
template <platform::AssetType T>
std::shared_ptr<T> LoadResource_old(std::string_view part1, std::string_view part2) {
  return std::static_pointer_cast<T>(LoadResource_old(T::Kind(), part1, part2));
}

}  // namespace CorvixEngine::Tools
