/*
 * Loads the setup screen as a scene, feeds it stored files, addresses and typed values, and checks
 * what it shows, registers, writes and loads next. The scene is built by hand and its parts are
 * kept in screen, so Open must run before a test touches them, and a file to be read must be
 * written before Open. The second fixture builds the text panel directly: text sent through the
 * bus shows after a frame, text dispatched directly shows at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "interaction/event_bus/init.h"
#include "interaction/event_bus/temp_event_test.h"
#include "platform/ui/canvas.h"
#include "tests/interaction/kit_fixture.h"

namespace kit_test {
namespace {

using CorvixEngine::CorGlobal;
using CorvixEngine::EventDispatcher;
using CorvixEngine::INIT;
using CorvixEngine::InitParams;
using CorvixEngine::TempEventTest;
using platform::GameObject;

// The setup screen as a scene document would build it: the role list, the own-address row, the host-address
// row, the port field, the confirm button and INIT.
struct SetupScreen {
  // These pointers own nothing: they are null until Build runs and are replaced each time the
  // scene is built again.
  INIT* init = nullptr;
  platform::Dropdown* role = nullptr;
  platform::Text* self_ip = nullptr;
  platform::InputField* host_ip = nullptr;
  platform::InputField* port = nullptr;
  platform::Button* ok = nullptr;
  GameObject* own_row = nullptr;
  GameObject* host_row = nullptr;
};

class SetupScreenTest : public ::testing::Test, public KitFixture {
 protected:
  SetupScreenTest() {
    // The order of registration gives the build index: setup is 0 and demo is 1, the scene that
    // confirming loads.
    engine().RegisterScene("setup", [this](platform::Scene& s) { Build(s); });
    engine().RegisterScene("demo", [](platform::Scene& s) { s.CreateObject("demo content"); });
  }

  void Build(platform::Scene& s) {
    GameObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<platform::Canvas>();
    auto child = [&](const std::string& name, GameObject* parent) { return engine().CreateObject(name, parent); };
    screen.role = child("Role", canvas)->AddComponent<platform::Dropdown>();
    screen.role->AddOptions({"host", "board", "pad"});
    screen.own_row = child("OwnRow", canvas);
    screen.self_ip = child("SelfIP", screen.own_row)->AddComponent<platform::Text>();
    screen.host_row = child("HostRow", canvas);
    screen.host_ip = child("HostIP", screen.host_row)->AddComponent<platform::InputField>();
    screen.port = child("Port", canvas)->AddComponent<platform::InputField>();
    screen.ok = child("OK", canvas)->AddComponent<platform::Button>();
    screen.init = s.CreateObject("INIT")->AddComponent<INIT>();
    screen.init->_role = screen.role->HandleAs<platform::Dropdown>();
    screen.init->_selfIP = screen.self_ip->HandleAs<platform::Text>();
    screen.init->_hostIP = screen.host_ip->HandleAs<platform::InputField>();
    screen.init->_hostPort = screen.port->HandleAs<platform::InputField>();
    screen.init->_btnOK = screen.ok->HandleAs<platform::Button>();
    screen.init->_address_source = &addresses;
  }

  void Open() {
    engine().LoadScene("setup");
    h.RunFrames(2);
  }
  void WriteFile(const std::string& text) {
    std::filesystem::create_directories(INIT::FilePath().parent_path());
    // The temporary stream closes at the end of the statement, so the whole text is written out
    // before Open reads it.
    std::ofstream(INIT::FilePath()) << text;
  }
  std::string FileText() {
    std::ifstream in(INIT::FilePath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::shared_ptr<InitParams> Registered() {
    // The factory gives null, so asking creates no default and a null result means that nothing
    // was registered.
    return CorGlobal::getInstance<InitParams>([] { return std::shared_ptr<InitParams>(); });
  }
  void ExpectShown(int role, const std::string& host, const std::string& port) {
    EXPECT_EQ(screen.role->Value(), role);
    EXPECT_EQ(screen.self_ip->GetText(), own);
    EXPECT_EQ(screen.host_ip->GetText(), host);
    EXPECT_EQ(screen.port->GetText(), port);
    // Role 0, the host, shows its own address row and hides the host address row; the other roles
    // do the reverse.
    EXPECT_EQ(screen.own_row->ActiveSelf(), role == 0);
    EXPECT_EQ(screen.host_row->ActiveSelf(), role != 0);
  }

  // This must stay declared before addresses, whose initialiser reads it. The screen is expected
  // to show the first address of that list.
  std::string own = "192.168.3.7";
  platform::net::FakeAddressSource addresses{{own, "10.0.0.2"}};
  SetupScreen screen;
};

TEST_F(SetupScreenTest, WithoutAFileTheScreenShowsTheDefaults) {
  Open();
  ExpectShown(0, own, "6745");
}

TEST_F(SetupScreenTest, AFileReplacesTheDefaultsAndTheRowsFollowTheRole) {
  WriteFile(R"({"role":1,"host_ip":"10.1.1.1","host_port":7001})");
  Open();
  ExpectShown(1, "10.1.1.1", "7001");
  // No frame runs between this change and the checks, so the rows must switch within the call.
  screen.role->SetValue(0);
  EXPECT_TRUE(screen.own_row->ActiveSelf());
  EXPECT_FALSE(screen.host_row->ActiveSelf());
}

TEST_F(SetupScreenTest, AFileThatCannotBeUsedGivesTheDefaults) {
  // The files fail in turn as no JSON, a port given as text, a port above 65535, a missing port, a
  // role beyond the three options and a file over the size limit, whose address alone has
  // kMaxFileBytes characters. Where the other values are usable they are still not shown, so a
  // file is dropped as a whole.
  const std::string files[] = {
      "not json",
      R"({"role":1,"host_ip":"10.1.1.1","host_port":"7001"})",
      R"({"role":1,"host_ip":"10.1.1.1","host_port":70000})",
      R"({"role":1,"host_ip":"10.1.1.1"})",
      R"({"role":7,"host_ip":"10.1.1.1","host_port":7001})",
      "{\"role\":1,\"host_ip\":\"" + std::string(INIT::kMaxFileBytes, 'x') + "\",\"host_port\":7001}",
  };
  for (const std::string& file : files) {
    WriteFile(file);
    Open();
    ExpectShown(0, own, "6745");
    EXPECT_EQ(LinesWith(LogLevel::Warning, "the defaults are used").size(), 1u) << file.substr(0, 60);
    h.log().Clear();
  }
}

TEST_F(SetupScreenTest, WithoutAnAddressTheOwnAddressIsEmptyAndTheScreenComesUp) {
  own = "";
  addresses.Set({});
  Open();
  ExpectShown(0, "", "6745");
}

TEST_F(SetupScreenTest, ConfirmWithAPortThatIsNoneDoesNothing) {
  Open();
  // None of these is a whole number from 1 to 65535. The frames run after each press give a scene
  // load time to show if one was started.
  for (const char* port : {"abc", "70000", "0", "-5", "", "67 45"}) {
    screen.port->SetText(port);
    screen.ok->Press();
    h.RunFrames(2);
    EXPECT_EQ(Registered(), nullptr) << port;
    EXPECT_FALSE(std::filesystem::exists(INIT::FilePath())) << port;
    EXPECT_EQ(engine().ActiveScene().Name(), "setup") << port;
  }
}

TEST_F(SetupScreenTest, ConfirmRegistersStoresAndLoadsTheSecondSceneOfTheBuild) {
  Open();
  screen.host_ip->SetText("10.9.9.9");
  screen.port->SetText("6800");
  screen.ok->Press();
  // This is read before any frame runs, so registration has to happen within Press; the scene
  // change is checked only after frames.
  std::shared_ptr<InitParams> params = Registered();
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->role, 0);
  EXPECT_EQ(params->host_ip, "10.9.9.9");
  EXPECT_EQ(params->host_port, 6800);
  EXPECT_EQ(FileText(), R"({"role":0,"host_ip":"10.9.9.9","host_port":6800})");
  h.RunFrames(2);
  EXPECT_EQ(engine().ActiveScene().Name(), "demo");
  EXPECT_EQ(engine().ActiveScene().BuildIndex(), 1);
}

TEST_F(SetupScreenTest, WhenTheFileCannotBeWrittenTheChoiceIsRegisteredAndTheScreenStays) {
  Open();
  // A plain file stands where a folder is needed, so the cache folder beneath it cannot be
  // created.
  std::ofstream(h.folder() / "not a folder") << "x";
  platform::Paths::SetCacheFolder(h.folder() / "not a folder" / "cache");
  screen.role->SetValue(2);
  screen.port->SetText("6801");
  screen.ok->Press();
  h.RunFrames(2);
  ASSERT_NE(Registered(), nullptr);
  EXPECT_EQ(Registered()->role, 2);
  EXPECT_EQ(engine().ActiveScene().Name(), "setup");
  EXPECT_EQ(LinesWith(LogLevel::Error, "init.json is not stored").size(), 1u);
}

// The test panel: the received lines name the device that shows them.
class TestPanelTest : public ::testing::Test, public KitFixture {
 protected:
  TestPanelTest() {
    setenv("QEV_DEVICE_NAME", "tv-1", 1);
    GameObject* panel = engine().CreateObject("Panel");
    ttt = engine().CreateObject("ttt", panel)->AddComponent<platform::Text>();
    input = engine().CreateObject("input", panel)->AddComponent<platform::InputField>();
    test = panel->AddComponent<TempEventTest>();
    test->ttt = ttt->HandleAs<platform::Text>();
    test->input = input->HandleAs<platform::InputField>();
    h.RunFrames(1);
  }
  ~TestPanelTest() override { unsetenv("QEV_DEVICE_NAME"); }
  platform::Text* ttt;
  platform::InputField* input;
  TempEventTest* test;
};

TEST_F(TestPanelTest, ATypedTextTravelsThroughTheBusAndComesBackAsALineNamingThisDevice) {
  input->SetText("hello");
  test->Input();
  EXPECT_EQ(input->GetText(), "");
  EXPECT_EQ(ttt->GetText(), "");
  h.RunFrames(1);
  // Each message is appended after a newline, so the first line of the text is empty.
  EXPECT_EQ(ttt->GetText(), "\ntv-1:hello");
  EventDispatcher::Dispatch("ttest", int32_t{5}, true);
  // An argument that is not a text still gives a line, with the name and nothing after it.
  EXPECT_EQ(ttt->GetText(), "\ntv-1:hello\ntv-1:");
}

TEST_F(TestPanelTest, OnlyTheLastTwoHundredLinesAreKept) {
  for (int i = 0; i < 250; ++i) EventDispatcher::Dispatch("ttest", "line " + std::to_string(i), true);
  EventDispatcher::Dispatch("ttest", std::string("two\nlines"), true);
  const std::string text = ttt->GetText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 199);
  EXPECT_EQ(text.substr(0, text.find('\n')), "tv-1:line 52");
  EXPECT_TRUE(text.ends_with("\ntv-1:two\nlines"));
}

TEST_F(TestPanelTest, ADestroyedPanelIsDroppedAtTheNextDispatch) {
  // Only the component is destroyed; the text sits on its own object, so it can still be read
  // below.
  engine().DestroyImmediate(test);
  EventDispatcher::Dispatch("ttest", std::string("x"), true);
  EXPECT_EQ(LinesWith(LogLevel::Info, "CustomEvent -"), Strings{"CustomEvent -1"});
  EXPECT_EQ(ttt->GetText(), "");
}

}  // namespace
}  // namespace kit_test
