// The logins end to end, as a parent does them: the QR code drawn offscreen into a screenshot, read back from the
// picture with zbarimg, opened in headless Chromium (which trusts the local backend's development authority in its
// throwaway profile only, certificate checks on) where the confirmation page presses its own button, and the
// application ends logged in. And the phone sample's play-together mode: its code (the phone page's address on
// loopback, a port the system chose) read back from a screenshot and opened in Chromium, which joins and pushes a
// word the sample shows. Frames are kept in the build tree (tests/shell/screenshots/) to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/phone_sample.h"
#include "navigation/embedded_web_server.h"
#include "platform/net/local_addresses.h"
#include "platform/render/renderer.h"
#include "platform/settings/secure_store.h"
#include "platform/render/sdl_window.h"
#include "platform/scene/component_registry.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_chromium.h"
#include "platform/testing/qr_reader.h"
#include "shell/login.h"
#include "shell/root_scene_login.h"
#include "tests/shell/selection_fixture.h"
#include "tests/shell/support/menu_fixture.h"
#include "tools/backend/launcher.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;

// Why the end-to-end runs cannot go on here, or "" when every tool is installed.
std::string MissingTool() {
  if (platform::testing::FindChromium().empty()) return "chromium is not installed (Debian package chromium)";
  if (platform::testing::FindCertutil().empty()) return "certutil is not installed (Debian package libnss3-tools)";
  if (::access("/usr/bin/zbarimg", X_OK) != 0) return "zbarimg is not installed (Debian package zbar-tools)";
  return "";
}

// Frames of an engine drawn offscreen at 1280 x 720 and kept in the build tree as tests/shell/screenshots/<name>.png.
class Screenshots {
 public:
  explicit Screenshots(platform::testing::HeadlessEngine& h) : h_(h) {
    std::string error;
    window_ = platform::SdlWindow::Open({"e2e", 1280, 720, true}, error);
    if (!window_) throw std::runtime_error("no offscreen window: " + error);
    folder_ = platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "tests/shell/screenshots";
    fs::create_directories(folder_);
  }
  // Draws one frame and keeps it; its path.
  fs::path Take(const std::string& name) {
    const fs::path file = folder_ / (name + ".png");
    platform::ScopedConnection render = platform::AttachRenderer(h_.engine(), *window_);
    h_.RunFrames(1);
    std::string error;
    EXPECT_TRUE(window_->SaveScreenshot(file, error)) << error;
    return file;
  }
  // The text of the QR code zbarimg finds in a frame kept as <name>.png.
  std::string Code(const std::string& name) { return platform::testing::ReadQrFileWithZbar(Take(name)); }

 private:
  platform::testing::HeadlessEngine& h_;
  std::unique_ptr<platform::SdlWindow> window_;
  fs::path folder_;
};

class LoginEndToEnd : public SelectionFixture, public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend_ = new backend::Launcher(); }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  void SetUp() override {
    if (const std::string missing = MissingTool(); !missing.empty()) GTEST_SKIP() << missing << "; scripts/setup";
    BackendSettings::SetPort(backend_->Port());
    BackendSettings::SetCaFile(backend::Launcher::CaFile().string());
    shots_ = std::make_unique<Screenshots>(h);
  }
  // Opens the address as a phone's browser would, the confirmation pressed by the page itself; the engine runs
  // its frames meanwhile. The page's DOM afterwards.
  std::string ConfirmInBrowser(const std::string& address) {
    const auto dom = platform::testing::PageDomAfter(
        platform::testing::FindChromium(), address + "#autoconfirm", 3000, [&] { h.RunFrames(1); },
        backend::Launcher::CaFile());
    if (!dom) ADD_FAILURE() << "chromium did not finish within 30 s, or its profile could not trust the authority";
    return dom.value_or("");
  }
  std::string AllLog() {
    std::string all;
    for (const auto& e : h.log().Entries()) all += e.text + "\n";
    return all;
  }

  static inline backend::Launcher* backend_ = nullptr;
  std::unique_ptr<Screenshots> shots_;
};

TEST_F(LoginEndToEnd, TheSelectionScreensQrCodeScannedAndConfirmedInABrowserLogsIn) {
  Visit();
  Controller()->ClickLogin("test");
  auto* panel = Page("扫码登录")->GetComponent<RootScene::RootSceneLogin>();
  ASSERT_TRUE(WaitFor([&] { return panel->qr->texture != nullptr; })) << AllLog();
  const std::string address = shots_->Code("login_selection_qr");
  const std::string confirm = backend_->BaseUrl() + "/qr/confirm?session=";
  ASSERT_EQ(address.rfind(confirm, 0), 0u) << "the screen shows a code of the backend's page: '" << address << "'";
  EXPECT_FALSE(CacheHelper::s_session_token.has_value());

  // A browser that does not trust the development authority refuses the page: certificate checks are on.
  const auto untrusted = platform::testing::PageDomAfter(platform::testing::FindChromium(), address + "#autoconfirm",
                                                         1000, [&] { h.RunFrames(1); });
  ASSERT_TRUE(untrusted) << "chromium did not finish within 30 s";
  EXPECT_EQ(untrusted->find("confirmed account"), std::string::npos) << *untrusted;
  const auto waiting = nlohmann::json::parse(backend_->WaitingQrSessions());
  EXPECT_NE(std::find(waiting.begin(), waiting.end(), address.substr(confirm.size())), waiting.end())
      << "the session is still unconfirmed";

  const std::string dom = ConfirmInBrowser(address);
  EXPECT_NE(dom.find("confirmed account "), std::string::npos) << dom;
  ASSERT_TRUE(WaitFor([&] { return Stack()->Depth() == 1; })) << AllLog();
  ASSERT_TRUE(CacheHelper::s_session_token.has_value());
  EXPECT_NE(dom.find("confirmed account " + std::to_string(CacheHelper::GetCredential().account_id)), std::string::npos)
      << "the account the browser confirmed is the one logged in";
  EXPECT_EQ(Controller()->userid, std::to_string(CacheHelper::GetCredential().account_id));
  const GameObject* entry = Controller()->menu_buttons->GetChild(0);
  EXPECT_TRUE(entry->GetChild(1)->ActiveSelf()) << "the account area shows the account";
  EXPECT_EQ(AllLog().find(*CacheHelper::s_session_token), std::string::npos) << "no token in the log";
}

TEST_F(LoginEndToEnd, TheLoginScenesQrCodeScannedAndConfirmedInABrowserLogsInThroughTheLightUpPage) {
  using RootScene::Login;
  h.engine().RegisterSceneDocument("Login", "Scenes/Login");
  platform::SecureStore::Default().DeleteKey(Login::kAccountInfoKey);
  Login::target_platform = TargetPlatform::ShaFa;  // a build that offers the QR login to a first-time child
  ASSERT_TRUE(h.engine().LoadScene("Login"));
  const auto scene = [&] { return h.engine().FindObjectOfType<Login>(); };
  ASSERT_TRUE(h.RunUntil([&] { return scene() && scene()->HasStarted(); }, 60));
  for (platform::EventSystem* system : h.engine().FindObjectsOfType<platform::EventSystem>())
    if (system != events) system->gameObject().SetActive(false);
  ASSERT_TRUE(WaitFor([&] { return scene()->isanimdone; }, 60));
  h.RunFrames(100);  // the buttons pop in
  ASSERT_TRUE(scene()->login->gameObject().ActiveInHierarchy());
  scene()->login->on_click.Invoke(*scene()->login);
  ASSERT_TRUE(WaitFor([&] { return scene()->wxpublicqrcode->texture != nullptr; })) << AllLog();
  const std::string address = shots_->Code("login_scene_qr");
  ASSERT_EQ(address.rfind(backend_->BaseUrl() + "/qr/confirm?session=", 0), 0u)
      << "the scene shows a code of the backend's page: '" << address << "'";
  EXPECT_FALSE(Login::accountInfo().token.has_value());

  const std::string dom = ConfirmInBrowser(address);
  ASSERT_TRUE(WaitFor([&] { return Login::accountInfo().token.has_value(); })) << AllLog();
  const Login::AccountInfo logged = Login::accountInfo();
  ASSERT_TRUE(logged.account_id && logged.session_token);
  EXPECT_NE(dom.find("confirmed account " + *logged.account_id), std::string::npos)
      << "the account the browser confirmed is the one logged in: " << dom;
  EXPECT_EQ(AllLog().find(*logged.token), std::string::npos) << "no token in the log";

  // The light-up page: a piece lit per press, then on to the selection.
  ASSERT_TRUE(WaitFor([&] { return scene()->stacker->content->FindChild(Login::kLightUpPage)->ActiveSelf(); }));
  shots_->Take("login_scene_light_up");
  for (int i = 0; i < 4 && h.engine().ActiveScene().Name() == "Login"; ++i) Tap(platform::KeyCode::Return);
  ASSERT_TRUE(WaitFor([&] { return h.engine().ActiveScene().Name() == "RootScene"; })) << AllLog();
  ASSERT_TRUE(WaitFor([&] { return Controller() && Controller()->HasStarted(); }));
  EXPECT_EQ(Login::accountInfo(), logged) << "the account stays stored for the next start";
  platform::SecureStore::Default().DeleteKey(Login::kAccountInfoKey);
}

// The phone sample over the real menu canvas, its phone server on loopback at a port the system chooses.
class PhoneSampleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingTool(); !missing.empty()) GTEST_SKIP() << missing << "; scripts/setup";
    f_ = std::make_unique<MenuFixture>(h, MenuFixture::Options{.start = false});
    QEVUtils_1_0::EmbeddedWebServer* server = Server();
    server->_port = 0;
    server->_bind_address = "127.0.0.1";
    server->_address_source = &loopback_;
    InstallApplicationContent();
    platform::Paths::SetPackagedFolder(platform::testing::SourceContent());  // the phone pages of content/www
    platform::ComponentRegistry::Shared().Register<qev::PhoneSample>("qev.PhoneSample");
    h.engine().RegisterSceneDocument("PhoneSample", "Scenes/PhoneSample");
    shots_ = std::make_unique<Screenshots>(h);
  }
  void TearDown() override {
    f_.reset();
    UninstallApplicationContent();
  }
  QEVUtils_1_0::EmbeddedWebServer* Server() {
    return f_->Find("playmode")->GetComponent<QEVUtils_1_0::EmbeddedWebServer>();
  }
  std::string Shown(const char* path) { return h.engine().Find(path)->GetComponent<platform::Text>()->GetText(); }
  // The position of the first log line holding fragment; npos when none does.
  size_t LogLine(const std::string& fragment) {
    const auto entries = h.log().Entries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].text.find(fragment) != std::string::npos) return i;
    return std::string::npos;
  }

  platform::testing::HeadlessEngine h;
  platform::net::FakeAddressSource loopback_{{"127.0.0.1"}};
  std::unique_ptr<MenuFixture> f_;
  std::unique_ptr<Screenshots> shots_;
};

TEST_F(PhoneSampleEndToEnd, PlayingTogetherAPhoneScansTheCodeJoinsAndItsWordIsShown) {
  ASSERT_TRUE(h.engine().LoadScene("PhoneSample"));
  ASSERT_TRUE(h.RunUntil([&] { return h.engine().FindObjectOfType<qev::PhoneSample>() != nullptr; }, 600));
  ASSERT_TRUE(f_->Settle());
  ASSERT_TRUE(f_->Shown("playmode/double"));
  ASSERT_TRUE(Server()->Listening());
  f_->Find("playmode/double")->GetComponent<platform::Button>()->Press();  // "play together"
  h.RunFrames(3);
  ASSERT_TRUE(f_->Shown("playmode/QRCodePanel"));
  EXPECT_EQ(Shown("Canvas/Mode"), "和手机一起玩");
  const std::string address = shots_->Code("phone_sample_double");
  ASSERT_EQ(address, "http://127.0.0.1:" + std::to_string(Server()->Port()) + "/")
      << "the code sends the phone to this server";

  const auto dom = platform::testing::PageDomAfter(platform::testing::FindChromium(), address + "#autopush=ba%2Bma",
                                                   2000, [&] { h.RunFrames(1); });
  ASSERT_TRUE(dom) << "chromium did not finish within 30 s";
  EXPECT_NE(dom->find("data-pushed=\"ba+ma\""), std::string::npos) << "the page saw its push answered: " << *dom;
  h.RunFrames(3);
  EXPECT_EQ(Shown("Canvas/Heard"), "手机说：ba+ma");
  EXPECT_FALSE(f_->Shown("playmode/QRCodePanel")) << "the code goes once a phone has joined";
  const size_t scanned = LogLine("PhoneSample: a phone opened the page"), heard = LogLine("PhoneSample: heard");
  ASSERT_NE(scanned, std::string::npos);
  ASSERT_NE(heard, std::string::npos);
  EXPECT_LT(scanned, heard) << "the join is heard before the word";
  EXPECT_EQ(LogLine("ba+ma"), std::string::npos) << "what a phone sends is shown, never logged";
  shots_->Take("phone_sample_heard");
}

}  // namespace
}  // namespace shell_test
