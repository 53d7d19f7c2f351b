/*
 * Sends WebRequest objects to one backend shared by the whole suite and checks status, error
 * flags, text and decoded texture. Run sends a request and drains the dispatcher until the
 * completion has run, so tests read results only after it returns. The default config with the
 * backend's CA file is set before each test and reset afterwards; a test that needs other settings
 * gives them to its request before sending.
 */
#include "platform/net/web_request.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/dispatcher.h"
#include "tools/backend/launcher.h"

namespace platform::net {
namespace {

class WebRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend_ = new backend::Launcher(); }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  void SetUp() override {
    WebRequestConfig config;
    config.http.ca_file = backend::Launcher::CaFile().string();
    WebRequest::SetDefaultConfig(config);
  }
  void TearDown() override { WebRequest::SetDefaultConfig({}); }

  // Sends and runs the main loop until the completion has run there.
  void Run(const std::shared_ptr<WebRequest>& request) {
    // The completion captures this local by reference, so Run must not return before the
    // completion has set it.
    bool called = false;
    request->Send(
        [&](WebRequest& done) {
          EXPECT_TRUE(main_.IsMainThread());
          EXPECT_EQ(&done, request.get());
          called = true;
        },
        main_);
    // Nothing has drained the dispatcher since Send, so the request must not count as done yet,
    // however quick the reply.
    EXPECT_FALSE(request->IsDone());
    while (!called) main_.Drain();
    EXPECT_TRUE(request->IsDone());
  }
  static std::string Url(const std::string& path) { return backend_->BaseUrl() + path; }

  MainThreadDispatcher main_;
  static inline backend::Launcher* backend_ = nullptr;
};

TEST_F(WebRequestTest, PostSendsTheBodyWithItsContentTypeAndBuffersTheReply) {
  auto request = WebRequest::Post(Url("/auth/demo1/send_verify_code"), R"({"phone":"13800000000","is_voice":false})",
                                  "application/json");
  Run(request);
  EXPECT_EQ(request->Status(), 202);
  EXPECT_FALSE(request->NetworkError());
  EXPECT_FALSE(request->ProtocolError());
  EXPECT_TRUE(request->Error().empty());
  // Text keeps the reply's three-byte UTF-8 byte order mark, so the JSON starts at offset 3. The
  // ASSERT also guards substr(3), which throws on text shorter than that.
  ASSERT_TRUE(request->Text().starts_with("\xEF\xBB\xBF{"));
  EXPECT_TRUE(nlohmann::json::parse(request->Text().substr(3)).contains("message"));
}

TEST_F(WebRequestTest, ErrorStatusSetsTheProtocolFlagAndKeepsTheText) {
  auto request = WebRequest::Post(Url("/auth/demo1/login"), R"({"phone":"1","verify_code":"2"})", "application/json");
  Run(request);
  EXPECT_EQ(request->Status(), 401);
  EXPECT_TRUE(request->ProtocolError());
  EXPECT_FALSE(request->NetworkError());
  EXPECT_NE(request->Text().find("wrong"), std::string::npos);
  EXPECT_FALSE(request->Error().empty());
}

TEST_F(WebRequestTest, NoResponseGivesStatusMinusOneAndTheNetworkFlag) {
  WebRequestConfig stranger;
  // With a different CA file the certificate check fails before any HTTP reply, hence status -1
  // rather than an HTTP code.
  stranger.http.ca_file = backend::Launcher::OtherCaFile().string();
  auto request = WebRequest::Post(Url("/qev/v1/check_new"), "{}", "application/json");
  request->SetConfig(stranger);
  Run(request);
  EXPECT_EQ(request->Status(), -1);
  EXPECT_TRUE(request->NetworkError());
  EXPECT_NE(request->Error().find("certificate"), std::string::npos);
}

TEST_F(WebRequestTest, StalledServerEndsInTheDefaultTimeOutsNotAHang) {
  backend_->SetFaults(R"({"faults":[{"path":"/qev/v1/check_new","delay_ms":3000}]})");
  WebRequestConfig quick;
  quick.http = {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 200, .idle_timeout_ms = 200};
  auto request = WebRequest::Post(Url("/qev/v1/check_new"), "{}", "application/json");
  request->SetConfig(quick);
  Run(request);
  // The backend outlives this test, so a delay left in place would also stall later tests that
  // post to the same path, such as IsSentOnce.
  backend_->ClearFaults();
  EXPECT_TRUE(request->NetworkError());
  EXPECT_NE(request->Error().find("timed out"), std::string::npos);
}

TEST_F(WebRequestTest, ImageRequestDecodesThePicture) {
  auto code = WebRequest::Post(Url("/qev/v1/get_wxpublic_code"), "{}", "application/json");
  Run(code);
  const auto url = nlohmann::json::parse(code->Text())["url"].get<std::string>();
  auto picture = WebRequest::GetImage(url);
  Run(picture);
  EXPECT_EQ(picture->Status(), 200);
  // Stops the test on an empty texture, because the next line dereferences it.
  ASSERT_TRUE(picture->Texture().has_value());
  EXPECT_EQ(picture->Texture()->width, 256);

  auto missing = WebRequest::GetImage(Url("/qr/00.png"));
  Run(missing);
  EXPECT_EQ(missing->Status(), 404);
  EXPECT_FALSE(missing->Texture().has_value());
  EXPECT_TRUE(missing->ProtocolError());
}

TEST_F(WebRequestTest, ReplyThatIsNoPictureLeavesNoTextureAndSaysWhy) {
  auto request = WebRequest::GetImage(Url("/qr/confirm?session=00"));
  Run(request);
  EXPECT_FALSE(request->Texture().has_value());
  EXPECT_FALSE(request->Error().empty());
}

TEST_F(WebRequestTest, IsSentOnce) {
  auto request = WebRequest::Post(Url("/qev/v1/check_new"), "{}", "application/json");
  Run(request);
  // The first send has already completed, so this shows that a finished request cannot be reused
  // either.
  EXPECT_THROW(request->Send([](WebRequest&) {}, main_), std::logic_error);
}

}  // namespace
}  // namespace platform::net
