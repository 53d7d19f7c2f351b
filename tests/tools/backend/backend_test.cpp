// The local backend over real HTTPS, as the application's requests reach it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/codec/image_codec.h"
#include "platform/codec/md5.h"
#include "platform/net/http_client.h"
#include "platform/testing/qr_reader.h"
#include "platform/testing/temp_folder.h"
#include "tools/backend/launcher.h"

namespace {

using nlohmann::json;
using platform::net::HttpReply;

// The UTF-8 byte order mark, three bytes long. Some replies begin with it, and tests look for it
// in the raw body.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The backend client's version check and asset request, as the backend takes them.
const json kVersionCheck{
    {"app_tag", "QEV2"}, {"app_version", "1.0.4"}, {"channel_tag", "ShaFa"}, {"platform_tag", "QEV"}};
// A complete request with all four fields. Tests that want a bad one copy it and change or erase a
// single field, so that the refusal has one cause.
json AssetRequest(const std::string& path) {
  return {
      {"app_version", "QEV2-1.0.4"}, {"deviceModel", "desktop"}, {"operatingSystem", "Linux"}, {"asset_path", path}};
}

// One backend process serves every test of this suite, so accounts, uploads, request records and
// log lines pile up from test to test. Tests therefore look at the newest entry, at a difference
// or at values of their own, and not at totals. Only the injected faults are reset between tests.
class BackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    backend_ = new backend::Launcher({.asset_folder = {},
                                      .certificate = "server",
                                      .sms_code = "135790",
                                      .extra_arguments = {"--notice", "新版本 1.1"}});
    // The files are added after the backend has started. Their sizes, 5000 and 777 bytes, and the
    // repeated letter are what the asset and download tests compare with.
    std::filesystem::create_directories(backend_->AssetFolder() / "QEV2/v1.0.3");
    std::filesystem::create_directories(backend_->AssetFolder() / "QEVVideo");
    std::ofstream(backend_->AssetFolder() / "QEV2/v1.0.3/common.ab", std::ios::binary) << std::string(5000, 'b');
    std::ofstream(backend_->AssetFolder() / "QEVVideo/M3.mp4", std::ios::binary) << std::string(777, 'v');
  }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  // A fault without "times" has no end of its own and would reach into the next test.
  void TearDown() override { backend_->ClearFaults(); }

  // Sends exactly what it is given: no body and no content type unless they are passed, and no
  // check that the text is JSON. Malformed requests go through here. A new client is made for each
  // call, so calls share no client state.
  static HttpReply PostRaw(const std::string& path, std::optional<std::string> body = std::nullopt,
                           std::optional<std::string> content_type = std::nullopt) {
    platform::net::HttpClient client(
        {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
    return client.Fetch({.url = backend_->BaseUrl() + path,
                         .method = "POST",
                         .content_type = content_type,
                         .body = std::move(body),
                         .range_from = std::nullopt});
  }
  static HttpReply Post(const std::string& path) { return PostRaw(path); }
  static HttpReply Post(const std::string& path, const json& body) { return PostRaw(path, body.dump()); }
  // Accepts a reply with or without the byte order mark. A body that is not JSON throws from
  // parse, which fails the test.
  static json Json(const HttpReply& reply) {
    std::string_view text = reply.body;
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    return json::parse(text);
  }

  // A logged-in account through the QR login, as the backend client does it.
  static json QrLogin() {
    // Three steps in a fixed order: ask for a session, confirm it as the phone would, then fetch
    // the result. Without the confirmation the last step would answer 202 and no credential. Each
    // call starts a new session.
    const auto code = Json(Post("/qev/v1/get_wxpublic_code"));
    backend_->ConfirmQrLogin(code["session"]);
    return Json(Post("/qev/v1/get_wxpublic_code_result", json{{"session", code["session"]}}));
  }

  static inline backend::Launcher* backend_ = nullptr;
};

// The reader takes a file, so the picture is written to a temporary folder that lasts until the
// function returns. The stream is a temporary object, closed at the end of its statement, so the
// file is complete before it is read.
std::string ReadQr(const std::string& png) {
  const platform::testing::TempFolder folder;
  const auto file = folder / "qr.png";
  std::ofstream(file, std::ios::binary) << png;
  return platform::testing::ReadQrFileWithZbar(file);
}

TEST_F(BackendTest, QrLoginAnswers202UntilConfirmedThen200WithTheCredential) {
  // The code can be asked for with no body at all or with an empty JSON object; the whole login is
  // run for both.
  for (const std::optional<std::string>& body : {std::optional<std::string>(), std::optional<std::string>("{}")}) {
    const auto code = PostRaw("/qev/v1/get_wxpublic_code", body, std::string("application/json"));
    ASSERT_EQ(code.status, 200);
    const auto session = Json(code)["session"].get<std::string>();
    const auto url = Json(code)["url"].get<std::string>();

    // The picture is fetched through the proxy with the address just received, then decoded and
    // read as a QR code, so the test follows the same text that a phone would scan.
    const auto picture = Post("/qev/v1/proxy", json{{"url", url}});
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.content_type, "image/png");
    EXPECT_TRUE(platform::codec::DecodeImage(picture.body.data(), picture.body.size()).has_value());
    const std::string confirm = ReadQr(picture.body);
    EXPECT_EQ(confirm, backend_->BaseUrl() + "/qr/confirm?session=" + session);

    // One session goes through three answers: 202 while unconfirmed, 200 once after the
    // confirmation, and 410 when asked again, because the credential is handed out a single time.
    EXPECT_EQ(Post("/qev/v1/get_wxpublic_code_result", json{{"session", session}}).status, 202);
    backend_->ConfirmQrLogin(session);
    const auto done = Post("/qev/v1/get_wxpublic_code_result", json{{"session", session}});
    ASSERT_EQ(done.status, 200);
    const auto credential = Json(done);
    EXPECT_GT(credential["account_id"].get<int>(), 0);
    EXPECT_TRUE(credential["token"].is_string());
    EXPECT_TRUE(credential["session_token"].is_string());
    EXPECT_EQ(Post("/qev/v1/get_wxpublic_code_result", json{{"session", session}}).status, 410);
  }
  // A session that was never given out is 404, unlike the 410 of one already used.
  EXPECT_EQ(Post("/qev/v1/get_wxpublic_code_result", json{{"session", "feed"}}).status, 404);
  EXPECT_EQ(Post("/qev/v1/proxy", json{{"url", "https://127.0.0.1:1/elsewhere.png"}}).status, 404);
}

// Reads the confirmation page without pressing it. The form has to carry the session in its
// address, since posting it is what confirms the login.
TEST_F(BackendTest, TheConfirmationPagePressesItselfWhenAskedAndTheAgreementIsAPage) {
  platform::net::HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  const auto get = [&](const std::string& path) {
    return client.Fetch(
        {.url = backend_->BaseUrl() + path, .method = "GET", .content_type = {}, .body = {}, .range_from = {}});
  };
  const std::string session = Json(Post("/qev/v1/get_wxpublic_code"))["session"];
  const auto page = get("/qr/confirm?session=" + session);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form method=post action=\"/qr/confirm?session=" + session + "\">"), std::string::npos);
  // A browser does not send the part after # to the server, so the page's own script has to look
  // for it.
  EXPECT_NE(page.body.find("location.hash === '#autoconfirm'"), std::string::npos);
  EXPECT_EQ(get("/qr/confirm?session=feed").status, 404);
  const auto agreement = get("/agreement");
  ASSERT_EQ(agreement.status, 200);
  EXPECT_NE(agreement.body.find("用户协议"), std::string::npos);
}

TEST_F(BackendTest, LoginTradesTheStoredTokenInEitherBodyShape) {
  // Each login replaces the token: the first token buys a second, the first is then refused with
  // 401, and the second buys a third. The account stays the same throughout.
  const auto first = QrLogin();
  const auto again = Post("/qev/v1/login", json{{"account_id", first["account_id"]}, {"token", first["token"]}});
  ASSERT_EQ(again.status, 200);
  const auto second = Json(again);
  EXPECT_EQ(second["account_id"], first["account_id"]);
  EXPECT_NE(second["token"], first["token"]);
  // The traded token is spent; the login scene's shape (account id as text) works with the new one.
  EXPECT_EQ(Post("/qev/v1/login", json{{"account_id", first["account_id"]}, {"token", first["token"]}}).status, 401);
  // The account id goes as text here and as a number above; both forms have to be accepted.
  const auto scene = Post("/qev/v1/login", json{{"token", second["token"]},
                                                {"account_id", std::to_string(second["account_id"].get<int>())}});
  EXPECT_EQ(scene.status, 200);
  // A body that cannot be parsed is a bad request, 400, and not a failed login, 401.
  EXPECT_EQ(PostRaw("/qev/v1/login", std::string("not json")).status, 400);
}

// The session token alone names the account: the request holds no account id, yet the reply has to
// give the one that logged in.
TEST_F(BackendTest, AccountInformationNeedsALiveSession) {
  const auto credential = QrLogin();
  const auto info =
      Post("/qev/v1/get_account_info", json{{"session_token", credential["session_token"]}, {"app_tag", "QEV2"}});
  ASSERT_EQ(info.status, 200);
  EXPECT_EQ(Json(info)["account_id"], credential["account_id"]);
  EXPECT_EQ(Post("/qev/v1/get_account_info", json{{"session_token", "x"}, {"app_tag", "QEV2"}}).status, 401);
}

// The expected text is the one passed with --notice when the suite's backend was started. The
// reply is that bare text, not JSON, so the body is compared directly.
TEST_F(BackendTest, VersionCheckAnswersTheNoticeForBothBodies) {
  const auto client = Post("/qev/v1/check_new", kVersionCheck);
  EXPECT_EQ(client.status, 200);
  EXPECT_EQ(client.body, "新版本 1.1");
  EXPECT_EQ(Post("/qev/v1/check_new", json{{"version", "QEV1_1.0"}}).body, "新版本 1.1");
}

TEST_F(BackendTest, VersionCheckAndAssetRequestsNeedTheirFields) {
  struct Row {
    const char* path;
    json body;
    int status;
  };
  // Both bad bodies differ from a good one in one field: a missing deviceModel, and a platform_tag
  // that is present but a number. The second shows that types are checked as well as presence.
  json no_model = AssetRequest("QEV2/v1.0.3/common.ab");
  no_model.erase("deviceModel");
  json numeric_tag = kVersionCheck;
  numeric_tag["platform_tag"] = 1;
  // Good bodies stand beside the bad ones, so a path that refused everything would fail too. The
  // older asset request needs deviceModel just as the newer one does.
  const Row rows[] = {
      {"/qev/v1/check_new", kVersionCheck, 200},
      {"/qev/v1/check_new", json{{"version", "QEV1_1.0"}}, 200},
      {"/qev/v1/check_new", json::object(), 400},
      {"/qev/v1/check_new", numeric_tag, 400},
      {"/qev/v1/get_asset_info2", AssetRequest("QEV2/v1.0.3/common.ab"), 200},
      {"/qev/v1/get_asset_info2", no_model, 400},
      {"/qev/v1/get_asset_info2", json{{"asset_path", "QEV2/v1.0.3/common.ab"}}, 400},
      {"/qev/v1/get_asset_info", no_model, 400},
  };
  for (const auto& row : rows) {
    const auto reply = Post(row.path, row.body);
    EXPECT_EQ(reply.status, row.status) << row.path << " " << row.body.dump() << " " << reply.body;
  }
}

// Two accounts use the same key. Alice's value must come back to her unchanged while Bob still has
// none.
TEST_F(BackendTest, KeyDataIsStoredPerAccount) {
  const auto alice = QrLogin();
  const auto bob = QrLogin();
  auto get = [](const json& who, const std::string& key) {
    return Post("/qev/v1/get_key_data",
                json{{"session_token", who["session_token"]}, {"app_tag", "QEV2"}, {"key", key}});
  };
  // A key never stored is 204, a success without a body, which a client can tell from a refused
  // session, 401.
  EXPECT_EQ(get(alice, "stars").status, 204);
  const auto saved = Post(
      "/qev/v1/set_key_data",
      json{{"session_token", alice["session_token"]}, {"app_tag", "QEV2"}, {"key", "stars"}, {"data", R"({"0":3})"}});
  EXPECT_EQ(saved.status, 200);
  const auto loaded = get(alice, "stars");
  EXPECT_EQ(loaded.status, 200);
  EXPECT_EQ(loaded.body, R"({"0":3})");
  EXPECT_EQ(get(bob, "stars").status, 204);
  EXPECT_EQ(get(json{{"session_token", "nope"}}, "stars").status, 401);
  // The session is good, but the request lacks fields such as the data to store, so the answer is
  // 400 and not 401.
  EXPECT_EQ(Post("/qev/v1/set_key_data", json{{"session_token", alice["session_token"]}, {"key", "k"}}).status, 400);
}

// Values cross between the two ways in: one set by the test is read by the client's request, and
// one stored by the client is read by the test.
TEST_F(BackendTest, AdminSeedsAndReadsPerUserValuesOfOneAccount) {
  const auto alice = QrLogin();
  const int id = alice["account_id"];
  EXPECT_EQ(backend_->KeyData(id, "stars"), std::nullopt);
  backend_->SetKeyData(id, "stars", R"({"2":3})");
  // The space, the ampersand and the Chinese characters would each break an address if the key
  // were put in unescaped.
  backend_->SetKeyData(id, "卡片 & more", R"(["妈妈"])");
  const auto seen = Post("/qev/v1/get_key_data",
                         json{{"session_token", alice["session_token"]}, {"app_tag", "QEV2"}, {"key", "stars"}});
  EXPECT_EQ(seen.body, R"({"2":3})") << "the client reads what the test seeded";
  Post("/qev/v1/set_key_data", json{{"session_token", alice["session_token"]},
                                    {"app_tag", "QEV2"},
                                    {"key", "diamonds"},
                                    {"data", R"(["M4_1"])"}});
  EXPECT_EQ(backend_->KeyData(id, "diamonds"), R"(["M4_1"])") << "the test reads what the client stored";
  EXPECT_EQ(backend_->KeyData(id, "卡片 & more"), R"(["妈妈"])") << "keys travel escaped";
  // No account has this id. Reading gives nothing, just as for a key without a value, while
  // writing throws, so a seed for a mistyped account cannot go unnoticed.
  EXPECT_EQ(backend_->KeyData(id + 1000, "stars"), std::nullopt);
  EXPECT_THROW(backend_->SetKeyData(id + 1000, "stars", "{}"), std::runtime_error) << "no such account";
}

// The record is checked against the file made for the suite: 5000 bytes, and the digest of the
// same 5000 letters worked out here.
TEST_F(BackendTest, AssetInformationGivesAddressSizeAndDigest) {
  const json request = AssetRequest("QEV2/v1.0.3/common.ab");
  const auto info = Post("/qev/v1/get_asset_info2", request);
  ASSERT_EQ(info.status, 200);
  const auto record = Json(info);
  EXPECT_EQ(record["url"], backend_->BaseUrl() + "/files/QEV2/v1.0.3/common.ab");
  EXPECT_EQ(record["size"], 5000);
  EXPECT_EQ(record["md5"], platform::codec::Md5Hex(std::string(5000, 'b')));

  // The older request gives address and size but no digest, so its reader cannot expect one.
  auto video = request;
  video["app_version"] = "QEV1-1.0.0";
  video["asset_path"] = "QEVVideo/M3.mp4";
  const auto old = Json(Post("/qev/v1/get_asset_info", video));
  EXPECT_EQ(old["size"], 777);
  EXPECT_FALSE(old.contains("md5"));

  // The last path would lead back to a file that exists, so its 404 shows that a path with .. in
  // it is refused as such and not merely for missing its target.
  for (const char* bad : {"QEV2/missing.ab", "../etc/passwd", "/etc/passwd", "QEV2/../QEV2/v1.0.3/common.ab"}) {
    auto wrong = request;
    wrong["asset_path"] = bad;
    EXPECT_EQ(Post("/qev/v1/get_asset_info2", wrong).status, 404) << bad;
  }
}

// A range start counts from zero. For the 5000-byte file, 4999 is the last byte and gives one
// letter, while 5000 is the first position past the end and gives 416.
TEST_F(BackendTest, DownloadsRefuseMissingFilesAndRangesPastTheEnd) {
  platform::net::HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  auto get = [&](const std::string& path, std::optional<int64_t> from) {
    return client.Fetch(
        {.url = backend_->BaseUrl() + path, .method = "GET", .content_type = {}, .body = {}, .range_from = from});
  };
  EXPECT_EQ(get("/files/QEV2/v1.0.3/common.ab", 4999).body, "b");
  EXPECT_EQ(get("/files/QEV2/v1.0.3/common.ab", 5000).status, 416);
  EXPECT_EQ(get("/files/QEV2/missing.ab", std::nullopt).status, 404);
  EXPECT_EQ(get("/files/QEV2/%2E%2E/v1.0.3/common.ab", std::nullopt).status, 404);
  EXPECT_EQ(Post("/qev/v1/get_asset_info", AssetRequest("QEVVideo/M99.mp4")).status, 404);
}

TEST_F(BackendTest, DigestFaultsGiveAWrongOrUpperCaseDigest) {
  const json request = AssetRequest("QEV2/v1.0.3/common.ab");
  const std::string right = platform::codec::Md5Hex(std::string(5000, 'b'));
  // The two faults name the same path and are used up in the order given: the first request gets
  // the upper-case digest, the second the wrong one, and the third the right one again.
  backend_->SetFaults(R"({"faults":[{"path":"/qev/v1/get_asset_info2","upper_digest":true,"times":1},
                                    {"path":"/qev/v1/get_asset_info2","wrong_digest":true,"times":1}]})");
  std::string upper = right;
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Json(Post("/qev/v1/get_asset_info2", request))["md5"], upper);
  const auto wrong = Json(Post("/qev/v1/get_asset_info2", request))["md5"].get<std::string>();
  EXPECT_NE(wrong, right);
  // The wrong digest keeps the length of a real one, so a client can refuse it only by comparing,
  // not by its form.
  EXPECT_EQ(wrong.size(), 32u);
  EXPECT_EQ(Json(Post("/qev/v1/get_asset_info2", request))["md5"], right);
}

TEST_F(BackendTest, StatusFaultAppliesAsOftenAsAsked) {
  // With "times" at 2, the first two requests fail and the third reaches the real operation.
  backend_->SetFaults(R"({"faults":[{"path":"/qev/v1/check_new","status":500,"times":2}]})");
  EXPECT_EQ(Post("/qev/v1/check_new", kVersionCheck).status, 500);
  EXPECT_EQ(Post("/qev/v1/check_new", kVersionCheck).status, 500);
  EXPECT_EQ(Post("/qev/v1/check_new", kVersionCheck).status, 200);
}

TEST_F(BackendTest, JsonFaultAnswersItsBodyWithItsStatusOr200AndThenTheOperationAgain) {
  // The first fault names no status and is answered with 200, the second brings its own 409.
  // Either way the given JSON takes the place of the operation's reply.
  backend_->SetFaults(R"({"faults":[{"path":"/qev/v1/get_wxpublic_code","json":{"url":"x"},"times":1},
                                    {"path":"/qev/v1/check_new","json":{"message":"m"},"status":409,"times":1}]})");
  const auto replaced = Post("/qev/v1/get_wxpublic_code");
  EXPECT_EQ(replaced.status, 200);
  EXPECT_EQ(nlohmann::json::parse(replaced.body), nlohmann::json({{"url", "x"}}));
  const auto refused = Post("/qev/v1/check_new", kVersionCheck);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(nlohmann::json::parse(refused.body), nlohmann::json({{"message", "m"}}));
  // The fault is spent, and a session in the reply shows that the real operation ran.
  EXPECT_TRUE(nlohmann::json::parse(Post("/qev/v1/get_wxpublic_code").body).contains("session"));
}

TEST(BackendCommandLine, FaultFlagsApplyFromTheStartAndBadOptionsAreRefused) {
  // A backend of its own, because the fault has to be in place before the first request. The flag
  // holds the path, a colon, then settings parted by commas.
  backend::Launcher faulty({.asset_folder = {},
                            .certificate = "server",
                            .sms_code = "1",
                            .extra_arguments = {"--fault", "/qev/v1/check_new:status=503,times=1,bom=false"}});
  platform::net::HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  auto check = [&] {
    return client
        .Fetch({.url = faulty.BaseUrl() + "/qev/v1/check_new",
                .method = "POST",
                .content_type = {},
                .body = kVersionCheck.dump(),
                .range_from = {}})
        .status;
  };
  // The two calls have to run in this order: the first uses up the single 503 and the second finds
  // the normal answer.
  EXPECT_EQ(check(), 503);
  EXPECT_EQ(check(), 200);
  // The launcher's constructor throws when the backend does not start, so a refused option shows
  // up here as an exception.
  EXPECT_THROW(
      backend::Launcher(
          {.asset_folder = {}, .certificate = "server", .sms_code = "1", .extra_arguments = {"--no-such-option", "1"}}),
      std::runtime_error);
  EXPECT_THROW(
      backend::Launcher(
          {.asset_folder = {}, .certificate = "server", .sms_code = "1", .extra_arguments = {"--host", "0.0.0.0"}}),
      std::runtime_error);
}

// An upload counts as stored only if it can be read back, so each step compares the reply with
// what Uploads lists.
TEST_F(BackendTest, UsageUploadsAreStored) {
  const json batch{{"device_id", "d1"},
                   {"device_info", "DM:x"},
                   {"app_info", "QEV2;1.0.4;ShaFa;QEV"},
                   {"traces", json::array({json{{"create_time", "2026-01-01T00:00:00Z"},
                                                {"trace_type", 0},
                                                {"user_type", -1},
                                                {"user_id", -1},
                                                {"tags", "click_activate"},
                                                {"msg", ""},
                                                {"att", ""}}})}};
  EXPECT_EQ(Post("/tracer/v1/upload2_h", batch).status, 200);
  const auto stored = json::parse(backend_->Uploads());
  ASSERT_FALSE(stored.empty());
  // The newest upload is last. Earlier tests of the suite may have left others before it, so the
  // position from the front is not fixed.
  EXPECT_EQ(stored.back()["traces"][0]["tags"], "click_activate");
  EXPECT_EQ(PostRaw("/tracer/v1/upload2_h", std::string("[oops")).status, 400);
  // An upload refused by an injected status is not stored.
  const size_t before = json::parse(backend_->Uploads()).size();
  // The refused upload is the same batch that was accepted above, so only the injected status can
  // be the reason that the count stays as it was.
  backend_->SetFaults(R"({"faults": [{"path": "/tracer/v1/upload2_h", "status": 500, "times": 1}]})");
  EXPECT_EQ(Post("/tracer/v1/upload2_h", batch).status, 500);
  EXPECT_EQ(json::parse(backend_->Uploads()).size(), before);
}

TEST_F(BackendTest, BodiesNestedTooDeeplyAreRefusedAndTheServerGoesOn) {
  // Writes all the openings, then all the closings: nested(2, "[", "]") is [[]].
  auto nested = [](size_t depth, const std::string& open, const std::string& close) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += open;
    for (size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  // A body that is flat but looks deep. The 100 brackets, an escaped quote and a brace all lie
  // inside one text value, so a depth count has to skip texts and must not take the escaped quote
  // for the end of one.
  const std::string brackets_in_text = R"({"device_id": "d1", "msg": ")" + std::string(100, '[') + R"(\"{"})";
  struct Row {
    const char* name;
    const char* path;
    std::string body;
    int status;
  };
  // The limit has to hold on each path that reads a body, so the logins are tried as well as the
  // upload. The last two rows must pass: real nesting of about twenty levels, and brackets that
  // are only text.
  const Row rows[] = {
      {"arrays 20,000 deep", "/tracer/v1/upload2_h", R"({"traces":)" + nested(20000, "[", "]") + "}", 400},
      {"objects 20,000 deep", "/tracer/v1/upload2_h", nested(20000, R"({"a":)", "}").replace(0, 5, "{") + "}", 400},
      {"a login", "/qev/v1/login", R"({"token":)" + nested(20000, "[", "]") + "}", 400},
      {"an SMS login", "/auth/demo1/login", R"({"phone":)" + nested(20000, "[", "]") + "}", 400},
      {"a few levels", "/tracer/v1/upload2_h", R"({"traces":)" + nested(20, "[", "]") + "}", 200},
      {"brackets inside a text", "/tracer/v1/upload2_h", brackets_in_text, 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto reply = PostRaw(row.path, row.body);
    EXPECT_EQ(reply.status, row.status) << reply.body;
    // Asked after every row, so that a crash is blamed on the body that caused it and not on a
    // later one.
    EXPECT_EQ(Post("/qev/v1/check_new", kVersionCheck).status, 200) << "the server no longer answers";
  }
}

// The steps depend on their order. The right code is refused with 401 until a code has been asked
// for, and a wrong code in between is refused without spending the real one.
TEST_F(BackendTest, SmsLoginWithTheDevelopmentCode) {
  const json phone{{"phone", "13800000000"}, {"is_voice", false}};
  EXPECT_EQ(Post("/auth/demo1/login", json{{"phone", "13800000000"}, {"verify_code", backend_->SmsCode()}}).status,
            401);  // no code asked for yet
  // A number with letters in it is a bad request and is turned down before any code is sent.
  EXPECT_EQ(Post("/auth/demo1/send_verify_code", json{{"phone", "12ab"}, {"is_voice", false}}).status, 400);
  const auto sent = PostRaw("/auth/demo1/send_verify_code", phone.dump(), std::string("application/json"));
  EXPECT_EQ(sent.status, 202);
  // These replies begin with the byte order mark, so a client has to cope with it; Json removes it
  // further down.
  EXPECT_TRUE(sent.body.starts_with(kBom));
  EXPECT_EQ(Post("/auth/demo1/login", json{{"phone", "13800000000"}, {"verify_code", "000000"}}).status, 401);
  const auto login = Post("/auth/demo1/login", json{{"phone", "13800000000"}, {"verify_code", backend_->SmsCode()}});
  ASSERT_EQ(login.status, 200);
  // Checked on the raw body, as the parsed record no longer shows the mark.
  ASSERT_TRUE(login.body.starts_with(kBom));
  const auto record = Json(login);
  for (const char* key : {"session_token", "token", "user_info", "expiration"}) EXPECT_TRUE(record[key].is_string());
  EXPECT_GT(record["account_id"].get<int>(), 0);
}

TEST_F(BackendTest, ByteOrderMarkCanBeSwitchedPerPath) {
  // The setting has no "times", so it lasts until TearDown clears the faults. It changes how the
  // reply begins and leaves the operation itself in place.
  backend_->SetFaults(R"({"faults":[{"path":"/qev/v1/get_wxpublic_code","bom":true}]})");
  EXPECT_TRUE(Post("/qev/v1/get_wxpublic_code").body.starts_with(kBom));
}

// The request comes from an ordinary client without the key that administration asks for, so it is
// answered with 403 although the path exists.
TEST_F(BackendTest, AdministrationNeedsTheKey) {
  platform::net::HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  const auto reply = client.Fetch({.url = backend_->BaseUrl() + "/admin/uploads",
                                   .method = "GET",
                                   .content_type = {},
                                   .body = {},
                                   .range_from = {}});
  EXPECT_EQ(reply.status, 403);
}

TEST_F(BackendTest, LogsCarryNoTokenNorLoginSession) {
  // Makes log lines on each path where a credential could appear: the picture's address, the
  // session's confirmation and result, the stored data and the login.
  const auto code = Json(Post("/qev/v1/get_wxpublic_code"));
  const std::string session = code["session"];
  platform::net::HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  // The picture's address is built from the session, so here the session could enter the log
  // through the path and not through a body.
  EXPECT_EQ(
      client.Fetch({.url = code["url"], .method = "GET", .content_type = {}, .body = {}, .range_from = {}}).status,
      200);
  const auto credential = QrLogin();
  Post("/qev/v1/get_key_data", json{{"session_token", credential["session_token"]}, {"key", "cards"}});
  Post("/qev/v1/login", json{{"account_id", credential["account_id"]}, {"token", credential["token"]}});
  // Guards the checks in the loop: with an empty log they would all pass without having looked at
  // anything.
  bool logged_requests = false;
  for (const auto& line : backend_->LogLines()) {
    logged_requests |= line.find("/qev/v1/get_key_data") != std::string::npos;
    // The token has been traded by the login above, but it is still searched for, as is the
    // session token that remains in use.
    EXPECT_EQ(line.find(credential["token"].get<std::string>()), std::string::npos) << line;
    EXPECT_EQ(line.find(credential["session_token"].get<std::string>()), std::string::npos) << line;
    EXPECT_EQ(line.find(session), std::string::npos) << line;
  }
  EXPECT_TRUE(logged_requests);
}

TEST_F(BackendTest, LoggedPathsForgeNoLineAndNeverShowALoginSession) {
  const std::string session = Json(Post("/qev/v1/get_wxpublic_code"))["session"];
  platform::net::HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  // The escapes decode to control characters: %0A is a line feed, %0D a carriage return, %1B an
  // escape and %5C a backslash. The other six paths hold a real session in spellings close to the
  // picture's or the confirmation's address, each of which has to be masked although it leads
  // nowhere.
  const std::string paths[] = {
      "/x%0Alistening%209999%0AGET%20/qev/v1/login%20200",  // a forged line after the real one
      "/y%0D%1B[2Jz%5C",
      "/qr/" + session + ".PNG",
      "/qr/" + session + ".png/",
      "/qr/" + session + ".png%00",
      "//qr/" + session + ".png",
      "/QR/" + session + ".png",
      "/qr/confirm/" + session,
  };
  for (const auto& path : paths)
    client.Fetch(
        {.url = backend_->BaseUrl() + path, .method = "GET", .content_type = {}, .body = {}, .range_from = {}});
  // Lines are printed in order, so once this request has been logged, those before it have been
  // too.
  Post("/qev/v1/check_new", kVersionCheck);  // the line after these, so that they have all been printed

  const auto lines = backend_->LogLines();
  size_t forged = 0, escaped = 0;
  for (const auto& line : lines) {
    EXPECT_EQ(line.find(session), std::string::npos) << line;
    EXPECT_EQ(line.find_first_of("\r\x1B"), std::string::npos) << line;
    // These are the lines the first path would produce if its line feeds were written out as they
    // are; the 404 is the status added to the end of the real line.
    if (line == "listening 9999" || line == "GET /qev/v1/login 200 404") ++forged;
    // The same request written properly: one line, with each line feed shown as \x0A.
    if (line == R"(GET /x\x0Alistening 9999\x0AGET /qev/v1/login 200 404)") ++escaped;
  }
  EXPECT_EQ(forged, 0u);
  EXPECT_EQ(escaped, 1u);
  // The backslash is escaped as well, so a path that contains the characters \x0A cannot be
  // mistaken for an escaped line feed.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), R"(GET /y\x0D\x1B[2Jz\x5C 404)"), 1);
  // Six is the number of paths holding the session, and all of them collapse into the same masked
  // line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /qr/<session> 404"), 6);
}

// Records keep the shape of a request so that tests can check what was sent, but session tokens,
// login sessions and codes become ***. Other fields, the phone number among them, stay readable.
TEST_F(BackendTest, RequestRecordsHoldTheBodiesWithTheirCredentialsMasked) {
  const auto credential = QrLogin();
  Post("/qev/v1/get_key_data",
       json{{"session_token", credential["session_token"]}, {"app_tag", "QEV2"}, {"key", "cards"}});
  PostRaw("/qev/v1/set_key_data", std::string("not json"));
  Post("/auth/demo1/login", json{{"phone", "13800000001"}, {"verify_code", "123456"}});
  const auto records = json::parse(backend_->Requests());
  // Goes on to the end so that the last record of the path wins, since earlier tests of the suite
  // may have used the same path. It gives null when there is no such record.
  auto last_body = [&](const std::string& path) {
    json body;
    for (const auto& r : records)
      if (r["path"] == path) body = r["body"];
    return body;
  };
  EXPECT_EQ(last_body("/qev/v1/get_key_data"),
            json::parse(R"({"session_token":"***","app_tag":"QEV2","key":"cards"})"));
  EXPECT_EQ(last_body("/qev/v1/get_wxpublic_code_result"), json::parse(R"({"session":"***"})"));
  EXPECT_EQ(last_body("/auth/demo1/login"), json::parse(R"({"phone":"13800000001","verify_code":"***"})"));
  // A body that is not JSON is recorded as null, the same as a request without one.
  EXPECT_TRUE(last_body("/qev/v1/set_key_data").is_null());
  EXPECT_TRUE(last_body("/qev/v1/get_wxpublic_code").is_null());  // sent without a body
  // Searches the whole text of all records, so a credential would also be found in a field or path
  // not checked above.
  const std::string text = records.dump();
  for (const char* secret : {"token", "session_token"})
    EXPECT_EQ(text.find(credential[secret].get<std::string>()), std::string::npos) << secret;
}

}  // namespace

namespace {

// Uses a backend of its own, because sessions left waiting by other tests would appear in the
// list.
TEST(BackendQrSessionsTest, AdminListsTheSessionsWaitingForConfirmation) {
  backend::Launcher backend;
  platform::net::HttpClient client({.ca_file = backend::Launcher::CaFile().string()});
  auto code = [&] {
    const auto reply = client.Fetch({.url = backend.BaseUrl() + "/qev/v1/get_wxpublic_code",
                                     .method = "POST",
                                     .content_type = {},
                                     .body = {},
                                     .range_from = {}});
    return nlohmann::json::parse(reply.body)["session"].get<std::string>();
  };
  // With no session given out the list is an empty array and not null.
  EXPECT_EQ(nlohmann::json::parse(backend.WaitingQrSessions()), nlohmann::json::array());
  const std::string first = code();
  const std::string second = code();
  EXPECT_EQ(nlohmann::json::parse(backend.WaitingQrSessions()), (nlohmann::json{first, second}));
  // Confirming is enough to take a session off the list, even though its result has not been
  // fetched. The other one stays.
  backend.ConfirmQrLogin(first);
  EXPECT_EQ(nlohmann::json::parse(backend.WaitingQrSessions()), (nlohmann::json{second}));
}

}  // namespace

namespace {

TEST(BackendEmptyFileTest, AnEmptyFileIsServedAsAnEmptyBodyThatEnds) {
  backend::Launcher backend;
  // Opening the stream creates the file, and nothing is written to it, so it has zero bytes.
  std::ofstream(backend.AssetFolder() / "empty.bin", std::ios::binary);
  // The time limits of five seconds matter here: a reply whose end is never signalled would run
  // into them instead of holding up the test.
  platform::net::HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  const auto reply = client.Fetch({.url = backend.BaseUrl() + "/files/empty.bin",
                                   .method = "GET",
                                   .content_type = {},
                                   .body = {},
                                   .range_from = {}});
  // An empty file is a success with an empty body, to be told apart from a missing file, which is
  // 404.
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "");
}

}  // namespace
