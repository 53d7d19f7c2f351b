/*
 * Checks that the backend address starts at a local default, can be changed, and is kept per data
 * folder instead of among the user's settings.
 */
#include "services/backend_settings.h"

#include <gtest/gtest.h>

#include "platform/core/paths.h"
#include "platform/settings/settings.h"
#include "platform/testing/temp_folder.h"
#include "services/cache_helper.h"

namespace {

TEST(BackendSettingsTest, DefaultsToTheLocalBackendAndSurvivesClearingTheUsersSettings) {
  platform::testing::TempFolder folder;
  platform::Paths::SetDataFolder(folder / "data");
  BackendSettings::Reset();
  EXPECT_EQ(BackendSettings::Origin(), "https://127.0.0.1:4430");
  EXPECT_EQ(BackendSettings::CaFile(), "");
  // The host is set bare; the origin adds the brackets that keep an IPv6 host's colons apart from
  // the port.
  BackendSettings::SetHost("::1");
  BackendSettings::SetPort(8443);
  EXPECT_EQ(BackendSettings::Origin(), "https://[::1]:8443");
  EXPECT_EQ(CacheHelper::c_url_base(), "https://[::1]:8443/qev/v1/");
  platform::Settings::Default().DeleteAll();  // what clearing the cache does to the application's settings
  BackendSettings::Reset();
  EXPECT_EQ(BackendSettings::Port(), 8443);
  // Another data folder is another installation.
  platform::testing::TempFolder other;
  platform::Paths::SetDataFolder(other / "data");
  // No Reset comes in between, so the folder change alone must bring back the default port.
  EXPECT_EQ(BackendSettings::Port(), 4430);
  BackendSettings::Reset();
  platform::Settings::ResetDefault();
  platform::Paths::ResetToDefaults();
}

}  // namespace
