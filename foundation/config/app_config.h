#pragma once
// The build configuration: application tag and version, the distribution channel and device kind the build is made
// for, the bundles downloaded before the first scene, and the bundle filters of the resource loader. A build for
// another channel or device kind changes the constants here. Everything is fixed for the run; any thread may read.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/config/bundle_filter.h"
#include "platform/core/describe.h"

// Distribution channels; a channel travels as its enumerator's name.
enum class TargetPlatform : std::int32_t {
  Mi = 0,
  Huan = 1,
  DangBei = 2,
  HuaWei = 3,
  HengXin = 4,
  JiMi = 5,
  Zuro = 6,
  HaiXin = 7,
  WeiLaiTV = 8,
  ChuangWei = 9,
  Apple = 10,
  ShaFa = 11,
  MengZhuangYuan = 12,
  TMall = 13,
  FengXing = 14,
  Lenovo = 15,
  KuKai = 16,
  KangJia = 17,
};

// Device kinds; sent by name as well.
enum class Target_Duan : std::int32_t { YiDong = 0, QEV = 1 };

template <>
struct platform::EnumNames<TargetPlatform> {
  using E = TargetPlatform;
  static constexpr std::array<std::pair<E, std::string_view>, 18> kValues{{
      {E::Mi, "Mi"},
      {E::Huan, "Huan"},
      {E::DangBei, "DangBei"},
      {E::HuaWei, "HuaWei"},
      {E::HengXin, "HengXin"},
      {E::JiMi, "JiMi"},
      {E::Zuro, "Zuro"},
      {E::HaiXin, "HaiXin"},
      {E::WeiLaiTV, "WeiLaiTV"},
      {E::ChuangWei, "ChuangWei"},
      {E::Apple, "Apple"},
      {E::ShaFa, "ShaFa"},
      {E::MengZhuangYuan, "MengZhuangYuan"},
      {E::TMall, "TMall"},
      {E::FengXing, "FengXing"},
      {E::Lenovo, "Lenovo"},
      {E::KuKai, "KuKai"},
      {E::KangJia, "KangJia"},
  }};
};

template <>
struct platform::EnumNames<Target_Duan> {
  static constexpr std::array<std::pair<Target_Duan, std::string_view>, 2> kValues{
      {{Target_Duan::YiDong, "YiDong"}, {Target_Duan::QEV, "QEV"}}};
};

class AppConfig {
 public:
  static constexpr std::string_view Tag = "QEV2";
  static constexpr std::string_view Version = "1.0.4";
  static constexpr TargetPlatform targetPlatform = TargetPlatform::ShaFa;
  static constexpr Target_Duan target_duan = Target_Duan::QEV;
  // Bundle files, relative to the cache folder, that the start-up scene downloads before it leaves. The bundle
  // folder's version (v1.0.3) is not the application version.
  static inline const std::vector<std::string> EssentialBundles{"QEV2/v1.0.3/common.ab"};

  // A new list at every call: "common/" and then "py01/" to "py21/", all local files below the cache folder
  // (platform::Paths::CacheFolder(), read at each call), named as the downloads write them.
  static std::vector<CorvixEngine::Tools::BundleFilter> GetBundleFilters();
};
