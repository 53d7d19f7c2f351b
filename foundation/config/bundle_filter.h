#pragma once
// One bundle filter: which asset bundle serves the resource paths under a prefix, and where that bundle lives.
// Read from packaged filter files through the JSON mapper (the store type by its name), and made by the build
// configuration. A plain value record.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/describe.h"

namespace CorvixEngine::Tools {

struct BundleFilter {
  enum class StoreType : std::int32_t {
    StreamingAsset = 0,  // url: a path inside the packaged data files
    LocalFile = 1,       // url: a file-system path
    RemoteFile = 2,      // url: a web address
  };

  std::string prefix;  // resource-path prefix served; in a list in use lower-case and ending in "/", or empty
  StoreType store_type = StoreType::StreamingAsset;
  std::string url;

  template <typename V>
  void Describe(V& v) {
    v.Field("prefix", prefix);
    v.Field("store_type", store_type);
    v.Field("url", url);
  }
  bool operator==(const BundleFilter&) const = default;
};

}  // namespace CorvixEngine::Tools

template <>
struct platform::EnumNames<CorvixEngine::Tools::BundleFilter::StoreType> {
  using E = CorvixEngine::Tools::BundleFilter::StoreType;
  static constexpr std::array<std::pair<E, std::string_view>, 3> kValues{
      {{E::StreamingAsset, "StreamingAsset"}, {E::LocalFile, "LocalFile"}, {E::RemoteFile, "RemoteFile"}}};
};
