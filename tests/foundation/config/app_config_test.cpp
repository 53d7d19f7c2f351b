/*
 * Pins the build values of AppConfig and the text forms of its enums and bundle filters. The
 * fixture sets a fixed cache folder so that whole paths can be compared as literals, and puts the
 * defaults back after each of its tests. The last tests need no folder, because they check just
 * names and JSON text.
 */
#include "foundation/config/app_config.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "foundation/json_mapper/json_mapper.h"
#include "platform/core/paths.h"

namespace {

using CorvixEngine::Tools::BundleFilter;

class AppConfigTest : public ::testing::Test {
 protected:
  AppConfigTest() { platform::Paths::SetCacheFolder("/cache/qev"); }
  ~AppConfigTest() override { platform::Paths::ResetToDefaults(); }
};

TEST_F(AppConfigTest, TwentyTwoFiltersCommonFirstThenTheUnits) {
  const auto filters = AppConfig::GetBundleFilters();
  ASSERT_EQ(filters.size(), 22u);
  EXPECT_EQ(filters[0],
            (BundleFilter{"common/", BundleFilter::StoreType::LocalFile, "/cache/qev/QEV2/v1.0.3/common.ab"}));
  for (int unit = 1; unit <= 21; ++unit) {
    // The common filter takes slot 0, so the index equals the unit. Unit 7 must give py07/ and a
    // file py07.ab, padded to two digits.
    EXPECT_EQ(filters[unit], (BundleFilter{fmt::format("py{:02d}/", unit), BundleFilter::StoreType::LocalFile,
                                           fmt::format("/cache/qev/QEV2/v1.0.3/py{:02d}.ab", unit)}))
        << unit;
  }
  // Both ends are spelled out as well, so a mistake in the format strings of the loop cannot hide
  // itself.
  EXPECT_EQ(filters[1].prefix, "py01/");
  EXPECT_EQ(filters[21].url, "/cache/qev/QEV2/v1.0.3/py21.ab");
}

TEST_F(AppConfigTest, TheCacheFolderIsReadAtEachCall) {
  const auto before = AppConfig::GetBundleFilters();
  platform::Paths::SetCacheFolder("/elsewhere");
  const auto after = AppConfig::GetBundleFilters();
  EXPECT_EQ(before[0].url, "/cache/qev/QEV2/v1.0.3/common.ab");
  EXPECT_EQ(after[0].url, "/elsewhere/QEV2/v1.0.3/common.ab");
}

TEST_F(AppConfigTest, EssentialBundleIsTheCommonFilterBundle) {
  ASSERT_EQ(AppConfig::EssentialBundles, (std::vector<std::string>{"QEV2/v1.0.3/common.ab"}));
  // The essential path is relative to the cache folder; joined to it, it must name the same file
  // as filter 0.
  EXPECT_EQ(AppConfig::GetBundleFilters()[0].url, "/cache/qev/" + AppConfig::EssentialBundles[0]);
}

TEST(AppConfig, BuildValuesAndTheirTextForms) {
  EXPECT_EQ(AppConfig::Tag, "QEV2");
  EXPECT_EQ(AppConfig::Version, "1.0.4");
  EXPECT_EQ(static_cast<int>(AppConfig::targetPlatform), 11);
  EXPECT_EQ(static_cast<int>(AppConfig::target_duan), 1);
  const auto channel = platform::EnumToName(AppConfig::targetPlatform);
  const auto device = platform::EnumToName(AppConfig::target_duan);
  // Stops here when a name is absent, because the next line dereferences both.
  ASSERT_TRUE(channel && device);
  EXPECT_EQ(fmt::format("QEV2;{};{};{}", AppConfig::Version, *channel, *device), "QEV2;1.0.4;ShaFa;QEV");
}

TEST(AppConfig, EveryChannelHasItsName) {
  const char* names[] = {"Mi",       "Huan",     "DangBei",   "HuaWei", "HengXin", "JiMi",           "Zuro",
                         "HaiXin",   "WeiLaiTV", "ChuangWei", "Apple",  "ShaFa",   "MengZhuangYuan", "TMall",
                         "FengXing", "Lenovo",   "KuKai",     "KangJia"};
  // The position in the array is the enum value: index 11 is ShaFa, the channel the build test
  // expects.
  for (int value = 0; value < 18; ++value)
    EXPECT_EQ(platform::EnumToName(static_cast<TargetPlatform>(value)), names[value]) << value;
  EXPECT_EQ(platform::EnumToName(Target_Duan::YiDong), "YiDong");
}

TEST(BundleFilter, PackagedFilterTextMapsWithTheStoreTypeByName) {
  const std::string text =
      "[{\"prefix\":\"Common\",\"store_type\":\"StreamingAsset\",\"url\":\"bundles/common.ab\"},"
      "{\"prefix\":\"py01/\",\"store_type\":\"RemoteFile\",\"url\":\"https://127.0.0.1/py01.ab\"}]";
  const auto filters = JsonMapper_1_0::JsonMapper::ToObject<std::vector<BundleFilter>>(text);
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0], (BundleFilter{"Common", BundleFilter::StoreType::StreamingAsset, "bundles/common.ab"}));
  EXPECT_EQ(filters[1].store_type, BundleFilter::StoreType::RemoteFile);
  // The round trip must give the same characters, so field order, spacing and the unchanged prefix
  // "Common" all count.
  EXPECT_EQ(JsonMapper_1_0::JsonMapper::ToJson(filters), text);
}

}  // namespace
