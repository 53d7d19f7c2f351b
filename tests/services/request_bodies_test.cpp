// What the backend client puts on the wire: each operation's record, its keys in order, without a
// Content-Type header, as the local backend received it (credentials masked by the backend's record).

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "foundation/config/app_config.h"
#include "platform/host/device_info.h"
#include "services/cache_helper.h"
#include "tests/services/services_fixture.h"

namespace services_test {
namespace {

using ordered_json = nlohmann::ordered_json;

// Works with ordered_json because the plain json type sorts its keys and would hide the order in
// which they were sent.
class RequestBodiesTest : public ServicesTest {
 protected:
  // The last request the backend recorded for an operation.
  static ordered_json LastRequest(const std::string& operation) {
    ordered_json last;
    // Runs through the whole record and keeps the latest match. If the operation was not sent, the
    // result stays null, which the row loop reports as "never sent".
    for (const auto& r : ordered_json::parse(backend_->Requests()))
      if (r["path"] == "/qev/v1/" + operation) last = r;
    return last;
  }
};

TEST_F(RequestBodiesTest, EveryOperationSendsItsRecordInOrderWithoutAContentType) {
  const std::string asset = "QEV2/v1.0.3/bodies.ab";
  std::filesystem::create_directories(backend_->AssetFolder() / "QEV2/v1.0.3");
  // Puts a real file behind the asset path before its information is requested.
  std::ofstream(backend_->AssetFolder() / asset, std::ios::binary) << "bundle";

  // A complete QR login is played through because several of the expected records, such as the one
  // for the QR picture, belong to it.
  auto login = Start(CacheHelper::Login({}));
  ASSERT_TRUE(Pump([&] { return !nlohmann::json::parse(backend_->WaitingQrSessions()).empty(); }, 400));
  const auto session = nlohmann::json::parse(backend_->WaitingQrSessions()).back().get<std::string>();
  // Names no account here, so the id needed for the "login" row is read from the credential
  // afterwards.
  backend_->ConfirmQrLogin(session);
  ASSERT_TRUE(Pump([login] { return login->ended; }));
  ASSERT_FALSE(login->error) << login->ErrorText();
  const int32_t account = CacheHelper::GetCredential().account_id;
  EXPECT_FALSE(Await(CacheHelper::ReLogin()).error);
  EXPECT_TRUE(Await(CacheHelper::GetAccountInfo(2)).value);
  EXPECT_TRUE(Await(CacheHelper::CheckNewVersion()).ended);
  EXPECT_EQ(Await(CacheHelper::SaveData("stars", R"({"0":3})")).value, 0);
  EXPECT_TRUE(Await(CacheHelper::LoadData("stars", 2)).value);
  // The last of the calls. The requests are compared after all of them have ended, so a failure in
  // one row does not stop the others from being sent.
  EXPECT_FALSE(Await(CacheHelper::GetAssetInfo(asset)).error);

  // Read from the running machine, so the expected device fields match wherever the test runs.
  const auto device = platform::host::ReadDeviceInfo();
  const ordered_json version_check{{"app_tag", "QEV2"},
                                   {"app_version", "1.0.4"},
                                   {"channel_tag", *platform::EnumToName(AppConfig::targetPlatform)},
                                   {"platform_tag", *platform::EnumToName(AppConfig::target_duan)}};
  const ordered_json asset_request{{"app_version", "QEV2-1.0.4"},
                                   {"deviceModel", device.model},
                                   {"operatingSystem", device.operating_system},
                                   {"asset_path", asset}};
  struct Row {
    const char* operation;
    // A null here matches a recorded null body; the row loop then also requires zero bytes, which
    // rules out a body holding the text "null".
    ordered_json body;  // null: no body at all
  };
  // The order of keys within a row is part of the expectation. "***" stands where the backend
  // masks a credential in its record, so those fields are checked for presence and place but not
  // for their value.
  const Row rows[] = {
      {"get_wxpublic_code", nullptr},
      {"proxy", {{"url", fmt::format("{}/qr/{}.png", backend_->BaseUrl(), session)}}},
      {"get_wxpublic_code_result", {{"session", "***"}}},
      {"login", {{"account_id", account}, {"token", "***"}}},
      {"get_account_info", {{"session_token", "***"}, {"app_tag", "QEV2"}}},
      {"check_new", version_check},
      {"set_key_data", {{"session_token", "***"}, {"app_tag", "QEV2"}, {"key", "stars"}, {"data", R"({"0":3})"}}},
      {"get_key_data", {{"session_token", "***"}, {"app_tag", "QEV2"}, {"key", "stars"}}},
      {"get_asset_info2", asset_request},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    const auto request = LastRequest(row.operation);
    ASSERT_FALSE(request.is_null()) << "never sent";
    EXPECT_EQ(request["method"], "POST");
    // Comparing the dumped text makes the key order count and prints both bodies in full on a
    // mismatch.
    EXPECT_EQ(request["body"].dump(), row.body.dump());
    EXPECT_TRUE(request["content_type"].is_null()) << request["content_type"];
    if (row.body.is_null()) {
      EXPECT_EQ(request["body_bytes"], 0);
    }
  }
}

}  // namespace
}  // namespace services_test
