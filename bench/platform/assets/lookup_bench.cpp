// Resource lookups as the application's loader makes them: the built-in resources first (path without extension),
// then, lower-cased, every bundle prefix that begins the path ("common/" and py01/ to py21/), asking that bundle
// for the rest of the path in the caller's case.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/assets/asset_bundle.h"
#include "platform/assets/resources.h"
#include "platform/assets/text_asset.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/testing/temp_folder.h"
#include "tests/platform/assets/zip_maker.h"

namespace platform {
namespace {

constexpr int kEntriesPerBundle = 40;

Bytes MakeBundle(int entries) {
  std::vector<testing::ZipEntry> zip_entries;
  for (int i = 0; i < entries; ++i)
    zip_entries.push_back({"Audios/titleAudio/Clip_" + std::to_string(i) + ".txt", "clip " + std::to_string(i)});
  return testing::MakeZip(zip_entries);
}

struct Filter {
  std::string prefix;
  std::shared_ptr<AssetBundle> bundle;
};

std::shared_ptr<TextAsset> LoadByPath(const std::vector<Filter>& filters, const std::string& path) {
  if (auto built_in = Resources::Load<TextAsset>(StripExtension(path))) return built_in;
  const std::string lower = text::ToLowerAscii(path);
  for (const Filter& f : filters)
    if (lower.compare(0, f.prefix.size(), f.prefix) == 0)
      if (auto found = f.bundle->Load<TextAsset>(std::string_view(path).substr(f.prefix.size()))) return found;
  return nullptr;
}

void BM_TenThousandLookupsThrough22BundlePrefixes(benchmark::State& state) {
  testing::TempFolder empty_resources;
  Paths::SetResourcesFolder(empty_resources.Path());
  Resources::Reset();
  std::vector<Filter> filters;
  filters.push_back({"common/", AssetBundle::OpenBytes(MakeBundle(kEntriesPerBundle), "common")});
  for (int unit = 1; unit <= 21; ++unit) {
    const std::string name = (unit < 10 ? "py0" : "py") + std::to_string(unit);
    filters.push_back({name + "/", AssetBundle::OpenBytes(MakeBundle(kEntriesPerBundle), name)});
  }
  // Paths spread over every bundle, written as callers write them ("PY07/...").
  std::vector<std::string> paths;
  for (int i = 0; i < 10000; ++i) {
    const int unit = i % 22;
    const std::string clip = "Audios/titleAudio/Clip_" + std::to_string(i % kEntriesPerBundle) + ".txt";
    paths.push_back(unit == 0 ? "common/" + clip : (unit < 10 ? "PY0" : "PY") + std::to_string(unit) + "/" + clip);
  }
  for (const std::string& p : paths) LoadByPath(filters, p);  // first loads decode; the run measures lookups
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string& p : paths) found += LoadByPath(filters, p) != nullptr;
    if (found != paths.size()) state.SkipWithError("a lookup failed");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
  AssetBundle::UnloadAll(true);
  Resources::Reset();
  Paths::ResetToDefaults();
}
BENCHMARK(BM_TenThousandLookupsThrough22BundlePrefixes)->Unit(benchmark::kMillisecond);

void BM_OpenBundleOf40Entries(benchmark::State& state) {
  const Bytes bytes = MakeBundle(kEntriesPerBundle);
  for (auto _ : state) {
    auto bundle = AssetBundle::OpenBytes(bytes, "b");
    bundle->Unload(false);
  }
}
BENCHMARK(BM_OpenBundleOf40Entries)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
