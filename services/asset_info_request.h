#pragma once
// The body of the backend's asset-information operations ("get_asset_info", "get_asset_info2"): the asking
// build's version tag, the device's model and system, and the asset's path. Members in this order.

#include <string>

struct AssetInfoRequest {
  std::string app_version;
  std::string deviceModel;
  std::string operatingSystem;
  std::string asset_path;
  template <typename V>
  void Describe(V& v) {
    v.Field("app_version", app_version);
    v.Field("deviceModel", deviceModel);
    v.Field("operatingSystem", operatingSystem);
    v.Field("asset_path", asset_path);
  }
};
