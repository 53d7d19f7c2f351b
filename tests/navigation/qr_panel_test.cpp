/*
 * Checks the QR codes the web server draws and the two panels that show them. Codes are read back
 * with a real QR decoder and compared with the expected URL, so the tests do not depend on the
 * pixel pattern. The Panels rig wires both panels to one server that has stopped listening and to
 * a fake list of two addresses. A test activates a panel, runs frames, then reads the shown text,
 * the texture, the stored index or the log of played sounds.
 */
#include <gtest/gtest.h>

#include "navigation/qr_code_panel.h"
#include "platform/settings/settings.h"
#include "platform/testing/qr_reader.h"
#include "tests/navigation/server_fixture.h"

namespace nav_test {
namespace {

using platform::GameObject;
using QEVUtils_1_0::ParentPanel;
using QEVUtils_1_0::QRCodePanel;

platform::PixelImage ToPixels(const platform::Texture& texture) {
  return {texture.Width(), texture.Height(), {texture.Rgba().begin(), texture.Rgba().end()}};
}

// A missing texture gives an empty string, so a comparison with a URL fails instead of
// dereferencing null. The white border is added because a QR reader needs a light margin around
// the code.
std::string Decode(const std::shared_ptr<platform::Texture>& texture) {
  return texture ? platform::testing::ReadQrWithZbar(platform::testing::WithWhiteBorder(ToPixels(*texture), 16)) : "";
}

TEST(QrCode, AddressCodeDecodesBackToTheServerAddress) {
  ServerFixture f;  // listening on a free port the system chose
  ASSERT_NE(f.Port(), 0);
  const auto code = f.server->GetQRCode("127.0.0.1");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->Width(), 128);
  EXPECT_EQ(code->Height(), 128);
  EXPECT_EQ(Decode(code), "http://127.0.0.1:" + std::to_string(f.Port()) + "/") << "the bound port, not 0";
  f.server->SetEnabled(false);
  // The fixture set the port to 0, so a real number is written here to show that the code follows
  // the field once no bound port exists.
  f.server->_port = EmbeddedWebServer::kDefaultPort;
  EXPECT_EQ(Decode(f.server->GetQRCode("127.0.0.1")), "http://127.0.0.1:12480/") << "not listening: the set port";
}

struct Panels {
  Panels() {
    // A static member outlives each test. It is put back to -1 so that no test starts with the
    // address an earlier one chose.
    QRCodePanel::_cur_ip = -1;
    f.server->_address_source = &addresses;
    f.server->SetEnabled(false);  // the panels only ask it for addresses and codes
    platform::Engine& e = f.h.engine();
    platform::Engine::ConstructionBatch batch(e);
    GameObject* qr_object = e.CreateObject("QRCodePanel");
    // Made inactive before the component is added, so the panel first becomes active in a test,
    // after its fields below are set.
    qr_object->SetActive(false);
    qr = qr_object->AddComponent<QRCodePanel>();
    qr->_ews = f.server->HandleAs<EmbeddedWebServer>();
    qr->_imageQRCode =
        e.CreateObject("code", qr_object)->AddComponent<platform::RawImage>()->HandleAs<platform::RawImage>();
    qr->_textIP = e.CreateObject("ip", qr_object)->AddComponent<platform::Text>()->HandleAs<platform::Text>();
    qr->_buttonSwitchIP =
        e.CreateObject("switch", qr_object)->AddComponent<platform::Button>()->HandleAs<platform::Button>();
    qr->_audio = qr_object->AddComponent<platform::AudioSource>()->HandleAs<platform::AudioSource>();
    // The clip lengths, 1 s and 2 s, enter the expected intervals of the voice tests. Changing one
    // shifts those numbers.
    qr->_clip_yiqiwan = platform::AudioClip::Tone("yiqiwan", 1.0, 440);
    qr->_clip_saoma = platform::AudioClip::Tone("saoma", 2.0, 440);

    GameObject* parent_object = e.CreateObject("ParentPanel");
    parent_object->SetActive(false);
    parent = parent_object->AddComponent<ParentPanel>();
    parent->_ews = qr->_ews;
    parent->_imageQRCode =
        e.CreateObject("code", parent_object)->AddComponent<platform::RawImage>()->HandleAs<platform::RawImage>();
    parent->_audio = parent_object->AddComponent<platform::AudioSource>()->HandleAs<platform::AudioSource>();
    parent->_clip_jiazhangchuti = platform::AudioClip::Tone("jiazhangchuti", 1.0, 440);
  }
  void ShowQr() {
    qr->gameObject().SetActive(true);
    f.h.RunFrames(2);
  }
  std::string ShownIp() const { return qr->_textIP->GetText(); }
  void Switch() { qr->_buttonSwitchIP->Press(); }
  // (engine seconds, clip) of every play started while the frames run.
  std::vector<std::pair<double, std::string>> PlaysOver(int frames) {
    std::vector<std::pair<double, std::string>> plays;
    // Plays logged before the call are skipped by starting at the current end of the log.
    size_t seen = f.h.audio().Entries().size();
    for (int i = 0; i < frames; ++i) {
      // Frames run one at a time so that each play is stamped with the time of its own frame, at
      // most 1/64 s coarse.
      f.h.RunFrames(1);
      const auto entries = f.h.audio().Entries();
      for (; seen < entries.size(); ++seen)
        if (entries[seen].action == "play") plays.emplace_back(f.h.engine().Time().time, entries[seen].clip);
    }
    return plays;
  }
  // The fallback -100 is no index, so a value that was never stored cannot pass for 0 or 1.
  int Stored() const { return platform::Settings::Default().GetInt("IP_Index", -100); }

  ServerFixture f;
  platform::net::FakeAddressSource addresses{{"10.0.0.5", "192.168.1.7"}};
  QRCodePanel* qr = nullptr;
  ParentPanel* parent = nullptr;
};

TEST(QrPanel, FirstRunShowsAddressZeroAndTheSwitchCyclesAndStores) {
  Panels p;
  p.ShowQr();
  EXPECT_EQ(p.ShownIp(), "10.0.0.5");
  EXPECT_EQ(Decode(p.qr->_imageQRCode->texture), "http://10.0.0.5:0/") << "the server's configured port";
  p.Switch();
  EXPECT_EQ(p.ShownIp(), "192.168.1.7");
  EXPECT_EQ(p.Stored(), 1);
  p.Switch();
  EXPECT_EQ(p.ShownIp(), "10.0.0.5");
  EXPECT_EQ(p.Stored(), 0);
  // Leaves index 1 chosen. With index 0 the check below could not tell a remembered address from a
  // fresh start.
  p.Switch();
  p.qr->gameObject().SetActive(false);
  p.ShowQr();
  EXPECT_EQ(p.ShownIp(), "192.168.1.7") << "shown again: the same address";
}

// With two addresses, 3 and 1000001 both leave remainder 1, hence 192.168.1.7. For -5 the C++
// remainder would be -1, outside the list, and the panel is expected to show address zero.
TEST(QrPanel, StoredIndexIsReducedIntoTheAddressListWhateverItHolds) {
  for (int stored : {3, -5, 1000001}) {
    Panels p;
    platform::Settings::Default().SetInt("IP_Index", stored);
    p.ShowQr();
    EXPECT_EQ(p.ShownIp(), stored == -5 ? "10.0.0.5" : "192.168.1.7") << stored;
    p.parent->gameObject().SetActive(true);
    EXPECT_GE(p.parent->_ip_index, 0) << stored;
    EXPECT_LT(p.parent->_ip_index, 2) << stored;
    if (stored == 3) {
      EXPECT_EQ(p.parent->_ip_index, 1);
    }
  }
}

TEST(QrPanel, NoNetworkShowsTheNoticeAndTheParentPanelHidesItsCode) {
  Panels p;
  // An empty list leaves no index to reduce, so both panels need a separate path for it.
  p.addresses.Set({});
  p.ShowQr();
  EXPECT_EQ(p.ShownIp(), "未检测到网络");
  EXPECT_FALSE(p.qr->_imageQRCode->texture);
  p.parent->gameObject().SetActive(true);
  EXPECT_FALSE(p.parent->_imageQRCode->gameObject().ActiveSelf());
}

TEST(QrPanel, VoicePromptsThenTheScanReminderEveryTenSecondsAfterTheLastEnded) {
  Panels p;
  p.qr->gameObject().SetActive(true);
  // The plays fall at about 0, 1, 13 and 25 s. Asking for at least three makes sure the loop below
  // checks one reminder interval.
  const auto plays = p.PlaysOver(64 * 30);  // 30 s
  ASSERT_GE(plays.size(), 3u);
  EXPECT_EQ(plays[0].second, "yiqiwan");
  EXPECT_EQ(plays[1].second, "saoma");
  EXPECT_NEAR(plays[1].first - plays[0].first, 1.0, 0.05);
  // saoma (2 s) ends, 10 s pass, saoma again: 12 s between the starts.
  for (size_t i = 2; i < plays.size(); ++i) {
    EXPECT_EQ(plays[i].second, "saoma");
    EXPECT_NEAR(plays[i].first - plays[i - 1].first, 12.0, 0.1);
  }
  // No frame runs after this, so hiding the panel must itself reset the countdown and the prompt
  // index.
  p.qr->gameObject().SetActive(false);
  EXPECT_EQ(p.qr->jishi_time, 10.0f);
  EXPECT_EQ(p.qr->play_index, 0);
}

TEST(QrPanel, ParentPanelPromptsAndReminds) {
  Panels p;
  p.parent->gameObject().SetActive(true);
  // The 1 s clip plus the 10 s wait puts the starts at 0 and 11 s. The next would come at 22 s, so
  // 14 s holds exactly two.
  const auto plays = p.PlaysOver(64 * 14);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].second, "jiazhangchuti");
  EXPECT_EQ(plays[1].second, "jiazhangchuti");
  EXPECT_NEAR(plays[1].first - plays[0].first, 11.0, 0.1);
  EXPECT_EQ(Decode(p.parent->_imageQRCode->texture), "http://10.0.0.5:0/");
}

}  // namespace
}  // namespace nav_test
