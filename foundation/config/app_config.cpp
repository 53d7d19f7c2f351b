/*
 * Builds the resource loader's filter list, pairing each resource prefix with a bundle file below
 * the cache folder.
 */
#include "foundation/config/app_config.h"

#include <fmt/format.h>

#include "platform/core/paths.h"

std::vector<CorvixEngine::Tools::BundleFilter> AppConfig::GetBundleFilters() {
  using CorvixEngine::Tools::BundleFilter;
  const std::string folder = platform::Paths::CacheFolder().string();
  std::vector<BundleFilter> filters;
  filters.push_back({"common/", BundleFilter::StoreType::LocalFile, folder + "/QEV2/v1.0.3/common.ab"});
  // Units are padded to two digits: unit 7 gives "py07/" and a path ending in
  // "/QEV2/v1.0.3/py07.ab".
  for (int unit = 1; unit <= 21; ++unit)
    filters.push_back({fmt::format("py{:02d}/", unit), BundleFilter::StoreType::LocalFile,
                       fmt::format("{}/QEV2/v1.0.3/py{:02d}.ab", folder, unit)});
  return filters;
}
