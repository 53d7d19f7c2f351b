// The play-mode part on the real menu canvas: its own wiring of the toggles and the confirmation with the focus
// moves, the phone's events reaching the bound game, ClearMode, and the bound game's lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "navigation/embedded_web_server.h"
#include "navigation/multi_input_helper.h"
#include "shell/menu_manager.h"
#include "shell/play_mode.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::GameObject;
using shell_test::MenuFixture;

// A game with a phone mode that notes each call and what the part showed at that moment.
class RecordingGame : public platform::Component, public PlayMode::DoubleMode {
 public:
  // A snapshot is taken inside the call rather than after it, so a test can prove order: whether
  // the part had already hidden the code or moved the focus when the game was told.
  struct Seen {
    std::string call;
    bool qr_shown = false;
    bool waiting_shown = false;
    bool menu_focus = false;  // the menu's grid navigator on the hub
  };
  std::vector<Seen> calls;
  // Must be set before the first call arrives, because Note reads the canvas through it. The tests
  // set it right after AddComponent and before Bind.
  MenuFixture* f = nullptr;
  bool throw_on_mode = false;

  // The call is noted before the throw, so a failing game still leaves its "mode N" entry for the
  // test to find.
  void OnModeChanged(int v) override {
    Note("mode " + std::to_string(v));
    if (throw_on_mode) throw std::runtime_error("the game failed");
  }
  void OnMessaged(std::string v) override { Note("message " + v); }
  void OnScanSucceed() override { Note("scan"); }
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (const Seen& s : calls) out.push_back(s.call);
    return out;
  }

 private:
  // Reads the canvas at the moment of the call and appends one entry, so the order of the entries
  // is the order in which the part called the game.
  void Note(std::string call) {
    Seen seen{std::move(call)};
    seen.qr_shown = f->Shown("playmode/QRCodePanel");
    // One flag covers the three waiting pictures: it is true as soon as one of them shows, so
    // false means that none was left on screen.
    seen.waiting_shown = f->Shown("playmode/waitq") || f->Shown("playmode/waitpa") || f->Shown("playmode/waitca");
    seen.menu_focus = MenuFocus(*f);
    calls.push_back(std::move(seen));
  }

 public:
  // The last entry of the helper's stack is taken as the holder of the focus. An empty stack
  // counts as no menu focus, which also keeps back() from being called on it.
  static bool MenuFocus(const MenuFixture& f) {
    const auto& stack = f.Menu().mih->NaviStack();
    return !stack.empty() && stack.back() == static_cast<QEVUtils_1_0::ICursorNavi*>(f.Menu().rmn.Get());
  }
};

struct PlayModeTest : ::testing::Test {
  // The server's port and address are set before Register, since the server is already listening
  // once the part shows. The game is bound after Register because Bind goes through the part that
  // Register returns. The closing frame lets pending steps run before the test body starts.
  PlayModeTest() : f(h) {
    server()->_port = 0;  // any free port: tests run side by side
    server()->_bind_address = "127.0.0.1";
    game = h.engine().CreateObject("Game")->AddComponent<RecordingGame>();
    game->f = &f;
    part = Navigator::Register("playmode");
    // Do carries its arguments as std::any, which remembers the exact static type. The cast
    // decides what Bind finds: a plain RecordingGame* would be stored as a type of its own and not
    // as a DoubleMode*.
    part->Do("Bind", {static_cast<PlayMode::DoubleMode*>(game)});
    h.RunFrames(1);
  }
  PlayMode& Mode() const { return *f.Find("playmode")->GetComponent<PlayMode>(); }
  QEVUtils_1_0::EmbeddedWebServer* server() const {
    return f.Find("playmode")->GetComponent<QEVUtils_1_0::EmbeddedWebServer>();
  }
  platform::Button& ButtonAt(const char* path) const { return *f.Find(path)->GetComponent<platform::Button>(); }
  // Presses a button from code and lets the one-frame-later focus step run.
  void Click(const char* path) {
    ButtonAt(path).Press();
    h.RunFrames(2);
  }
  // Plays the phone's side by invoking the server's handler directly, with no network traffic. A
  // nullopt stands for a phone opening the page, a text for a message it sends.
  void Phone(std::optional<std::string> op) { server()->_simple_handler.Invoke(op); }
  // Counts log entries of whatever level that contain the fragment. The count covers the whole log
  // so far, so a test that expects one new line must compare with the count from before.
  size_t Lines(const std::string& fragment) const {
    const auto entries = h.log().Entries();
    return static_cast<size_t>(std::count_if(
        entries.begin(), entries.end(), [&](const auto& e) { return e.text.find(fragment) != std::string::npos; }));
  }
  std::string Focused() const {
    GameObject* o = f.Focused();
    return o ? o->Name() : "";
  }

  // Declared before the canvas fixture because that is built from the engine. Members are
  // destroyed in reverse order, so the engine also outlives the fixture. It is mutable so that
  // const helpers such as Lines can use it.
  mutable platform::testing::HeadlessEngine h;
  MenuFixture f;
  RecordingGame* game = nullptr;
  std::shared_ptr<Navigator::IMObject> part;
};

TEST_F(PlayModeTest, ShowingThePartStartsInSinglePlayWithItsOwnWiring) {
  EXPECT_TRUE(f.Shown("playmode/double"));
  EXPECT_FALSE(f.Shown("playmode/single"));
  EXPECT_FALSE(f.Shown("playmode/QRCodePanel"));
  EXPECT_FALSE(f.Shown("playmode/quitDoubleModePanel"));
  for (const char* picture : {"playmode/waitq", "playmode/waitpa", "playmode/waitca"}) EXPECT_FALSE(f.Shown(picture));
  EXPECT_TRUE(server()->Listening());
  EXPECT_TRUE(server()->_simple_handler.hasListener);
  EXPECT_EQ(Mode().doublemode.Get(), game);
}

TEST_F(PlayModeTest, TheOwnWiringWalksThroughDoublePlayAndBackWithTheFocusOnTheRightControl) {
  // One row of a walk: the action, then what must show, what must be hidden, who has the focus and
  // what the game has heard so far.
  struct Step {
    const char* name;
    const char* click;  // nullptr: a phone opens the page
    std::vector<const char*> shown, hidden;
    bool menu_focus;
    const char* focused;  // "" when the game has the focus
    std::vector<std::string> game_calls;
  };
  std::vector<int> modes;
  part->Do("OnModeChanged", {std::function<void(int)>([&](int v) { modes.push_back(v); })});
  // The rows are one continuous session, so their order matters: a row starts from the state the
  // one before it left. The game's calls are cumulative for the same reason, growing from "mode 1"
  // to "mode 1", "scan", "mode 0". The answer NO appears twice because its result depends on
  // whether a phone has joined: without one the focus stays in the menu, with one it goes to the
  // game.
  const Step steps[] = {
      {"play together",
       "playmode/double",
       {"playmode/single", "playmode/QRCodePanel"},
       {"playmode/double"},
       true,
       "single",
       {"mode 1"}},
      {"ask to stop",
       "playmode/single",
       {"playmode/quitDoubleModePanel", "playmode/QRCodePanel"},
       {},
       true,
       "OK",
       {"mode 1"}},
      {"keep playing while the code still shows: the double layout comes back",
       "playmode/quitDoubleModePanel/NO",
       {"playmode/single", "playmode/QRCodePanel"},
       {"playmode/quitDoubleModePanel"},
       true,
       "single",
       {"mode 1"}},
      {"a phone opens the page", nullptr, {"playmode/single"}, {"playmode/QRCodePanel"}, false, "", {"mode 1", "scan"}},
      {"ask to stop with a phone",
       "playmode/single",
       {"playmode/quitDoubleModePanel"},
       {"playmode/QRCodePanel"},
       true,
       "OK",
       {"mode 1", "scan"}},
      {"keep playing with a phone: the game's focus",
       "playmode/quitDoubleModePanel/NO",
       {"playmode/single"},
       {"playmode/quitDoubleModePanel"},
       false,
       "",
       {"mode 1", "scan"}},
      {"stop", "playmode/single", {"playmode/quitDoubleModePanel"}, {}, true, "OK", {"mode 1", "scan"}},
      {"stop confirmed",
       "playmode/quitDoubleModePanel/OK",
       {"playmode/double"},
       {"playmode/single", "playmode/QRCodePanel", "playmode/quitDoubleModePanel"},
       false,
       "",
       {"mode 1", "scan", "mode 0"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.click) Click(step.click);
    else {
      Phone(std::nullopt);
      h.RunFrames(2);
    }
    for (const char* path : step.shown) EXPECT_TRUE(f.Shown(path)) << path;
    for (const char* path : step.hidden) EXPECT_FALSE(f.Shown(path)) << path;
    EXPECT_EQ(RecordingGame::MenuFocus(f), step.menu_focus);
    // The name of the focused object is compared only while the menu has the focus. In the other
    // rows the game has it, and the empty name is just a placeholder.
    if (step.menu_focus) {
      EXPECT_EQ(Focused(), step.focused);
    }
    EXPECT_EQ(game->Calls(), step.game_calls);
  }
  // Asking to stop and answering NO change no mode. Over the whole walk the callback hears the
  // start of double play and the confirmed stop, nothing else.
  EXPECT_EQ(modes, (std::vector<int>{1, 0}));
}

TEST_F(PlayModeTest, APhoneMessageHidesTheCodeAndTheWaitingPicturesBeforeTheGameHearsIt) {
  std::vector<std::string> heard;
  // Installed before the click on purpose: setting this callback hides the QR code, and the click
  // brings it back. The other way round, the code would already be hidden before the phone speaks
  // and the test would prove nothing.
  part->Do("OnMessaged", {std::function<void(std::string)>([&](std::string v) { heard.push_back(v); })});
  Click("playmode/double");
  part->Do("WaitQuestion", {}).Do("WaitChildAnswer", {});
  ASSERT_TRUE(f.Shown("playmode/waitq"));
  ASSERT_TRUE(f.Shown("playmode/QRCodePanel")) << "OnMessaged hid it, the toggle showed it again";
  Phone(std::string("<b>a&b</b>"));
  // Entry 0 is the "mode 1" of the click, so entry 1 is the message. Its flags tell what was on
  // screen while the game was being called, not what shows now.
  ASSERT_EQ(game->calls.size(), 2u);
  EXPECT_EQ(game->calls[1].call, "message <b>a&b</b>") << "passed on as the text it is";
  EXPECT_FALSE(game->calls[1].qr_shown);
  EXPECT_FALSE(game->calls[1].waiting_shown);
  EXPECT_EQ(heard, std::vector<std::string>{"<b>a&b</b>"});
}

TEST_F(PlayModeTest, APhoneJoiningHandsTheFocusBackToTheGameBeforeItHears) {
  bool scanned = false;
  part->Do("OnScanSucceed", {std::function<void()>([&] { scanned = true; })});
  Click("playmode/double");
  // Checked first so that the later false is a real change of focus. No frame runs between the
  // phone's event and the checks, so the focus has to move within the event itself.
  ASSERT_TRUE(RecordingGame::MenuFocus(f));
  Phone(std::nullopt);
  ASSERT_EQ(game->Calls(), (std::vector<std::string>{"mode 1", "scan"}));
  EXPECT_FALSE(game->calls[1].menu_focus);
  EXPECT_TRUE(scanned);
}

TEST_F(PlayModeTest, ClearModeRemovesEveryListenerButKeepsTheGameAndShowingAgainReinstallsOnlyTheOwnWiring) {
  // Counts the calls of listeners that the part did not install itself: one on each of the four
  // buttons, one on the server's complex handler and one mode callback.
  int others = 0;
  for (const char* path :
       {"playmode/double", "playmode/single", "playmode/quitDoubleModePanel/OK", "playmode/quitDoubleModePanel/NO"})
    ButtonAt(path).on_click.AddListener([&] { ++others; });
  server()->_complex_handler.AddListener([&](const platform::net::ListenerRequest*) { ++others; });
  part->Do("OnModeChanged", {std::function<void(int)>([&](int) { ++others; })});
  Click("playmode/double");
  Click("playmode/single");
  ASSERT_TRUE(f.Shown("playmode/quitDoubleModePanel"));
  part->Do("ClearMode", {});
  EXPECT_FALSE(f.Shown("playmode/quitDoubleModePanel"));
  EXPECT_FALSE(f.Shown("playmode/double"));
  EXPECT_FALSE(server()->_simple_handler.hasListener);
  EXPECT_FALSE(server()->_complex_handler.hasListener);
  EXPECT_FALSE(Mode().modechanged);
  EXPECT_EQ(Mode().doublemode.Get(), game) << "the game stays bound";
  // The clicks before ClearMode have already raised the counter, so the test compares with this
  // value instead of zero.
  const int before = others;
  for (const char* path : {"playmode/double", "playmode/single"}) {
    // ClearMode left the toggle hidden, so it is shown again by hand. The click that follows then
    // tests the missing listeners and not a hidden button.
    f.Find(path)->SetActive(true);
    Click(path);
  }
  EXPECT_EQ(others, before) << "what others added is gone too";
  EXPECT_EQ(game->Calls(), std::vector<std::string>{"mode 1"}) << "only the wired click reached the game";

  // Hiding and showing the part runs its wiring again. A count of exactly 1 per button shows that
  // the part's own listener is back, that it was not added twice, and that the test's listener did
  // not return.
  f.Find("playmode")->SetActive(false);
  f.Find("playmode")->SetActive(true);
  EXPECT_EQ(ButtonAt("playmode/double").on_click.RuntimeListenerCount(), 1u);
  EXPECT_EQ(ButtonAt("playmode/quitDoubleModePanel/OK").on_click.RuntimeListenerCount(), 1u);
  EXPECT_FALSE(server()->_complex_handler.hasListener);
  EXPECT_TRUE(server()->_simple_handler.hasListener);
}

TEST_F(PlayModeTest, BindKeepsTheEarlierGameWithoutAnArgumentAndRefusesWhatIsNoGameComponent) {
  // Implements the game interface without being a component, which is one of the things Bind has
  // to refuse.
  struct PlainGame : PlayMode::DoubleMode {
    void OnModeChanged(int) override {}
    void OnMessaged(std::string) override {}
    void OnScanSucceed() override {}
  } plain;
  RecordingGame* other = h.engine().CreateObject("Other")->AddComponent<RecordingGame>();
  other->f = &f;
  struct Row {
    const char* name;
    std::vector<std::any> args;
    RecordingGame* bound;
    const char* logged;  // nullptr: nothing
  };
  // The binding carries over from row to row, so the order matters. The first six rows leave the
  // fixture's game bound, the seventh replaces it, and the last offers the fixture's game with one
  // argument too many, so the other game has to stay.
  const Row rows[] = {
      {"no argument", {}, game, nullptr},
      {"a null game", {static_cast<PlayMode::DoubleMode*>(nullptr)}, game, nullptr},
      {"nullptr", {nullptr}, game, nullptr},
      {"a game that is no component", {static_cast<PlayMode::DoubleMode*>(&plain)}, game, "Bind needs the game's"},
      {"a component that is no game", {static_cast<platform::Component*>(f.Menu().rmn.Get())}, game, "does not take"},
      {"a text", {std::string("game")}, game, "does not take"},
      {"the other game as a component", {static_cast<platform::Component*>(other)}, other, nullptr},
      {"two arguments", {static_cast<PlayMode::DoubleMode*>(game), 1}, other, "does not take"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Three rows expect the same "does not take" text, so a row asks for one line more than before
    // it ran instead of a fixed total.
    const size_t logged = row.logged ? Lines(row.logged) : 0;
    part->Do("Bind", row.args);
    EXPECT_EQ(Mode().doublemode.Get(), row.bound);
    if (row.logged) {
      EXPECT_EQ(Lines(row.logged), logged + 1);
    }
  }
}

TEST_F(PlayModeTest, AGameDestroyedWithItsSceneIsNeverCalledAgain) {
  // From here on the fixture's own game pointer dangles and must not be used. The test looks at
  // the part's reference, which has to read as null, and then sends a click and both kinds of
  // phone event through the part.
  h.engine().DestroyImmediate(&game->gameObject());
  h.RunFrames(1);
  EXPECT_EQ(Mode().doublemode.Get(), nullptr);
  Click("playmode/double");
  Phone(std::string("up"));
  Phone(std::nullopt);
  EXPECT_TRUE(f.Shown("playmode/single")) << "the part itself still works";
}

TEST_F(PlayModeTest, FailuresOfTheGameOnAModeChangeAreDroppedWithoutALogLine) {
  game->throw_on_mode = true;
  // Both listeners of the mode change throw, and both texts contain "failed", so a single search
  // of the log covers the two of them.
  part->Do("OnModeChanged", {std::function<void(int)>([](int) { throw std::runtime_error("the callback failed"); })});
  Click("playmode/double");
  EXPECT_TRUE(f.Shown("playmode/QRCodePanel"));
  EXPECT_EQ(Lines("failed"), 0u);
  EXPECT_EQ(game->Calls(), std::vector<std::string>{"mode 1"});
}

TEST_F(PlayModeTest, TheServerOperationsAndTheirAbsence) {
  part->Do("SetIndex", {std::string("write_pinyin.html")}).Do("PushEvent", {std::string("[\"b\",\"p\"]")});
  EXPECT_EQ(server()->_index, "write_pinyin.html");
  EXPECT_EQ(server()->PushData(), (std::vector<std::optional<std::string>>{"[\"b\",\"p\"]"}));

  // Only the part's own reference is dropped. The server component still sits on the object, so
  // server() keeps finding it and its index can be read afterwards.
  Mode().ews.Reset();
  part->Do("OnModeChanged", {std::function<void(int)>([](int) {})});
  // Three operations follow but two log lines are expected: SetIndex without a server changes
  // nothing and stays silent. The callback was installed just before so that ClearMode has
  // something to remove.
  part->Do("ClearMode", {}).Do("PushEvent", {std::string("x")}).Do("SetIndex", {std::string("simple.html")});
  EXPECT_EQ(Lines("ews null"), 2u) << "ClearMode and PushEvent say so";
  EXPECT_FALSE(Mode().modechanged) << "ClearMode did the rest";
  EXPECT_EQ(server()->_index, "write_pinyin.html");
}

TEST_F(PlayModeTest, ASceneChangeHidesThePartAndClearsItSoTheNextPartFindsItInSinglePlay) {
  Click("playmode/double");
  // A listener from outside is added so that the count of 0 after the scene change covers both it
  // and the part's own. After the next Register the count is 1, the part's own alone.
  ButtonAt("playmode/double").on_click.AddListener([] {});
  Navigator::JumpToScene("RootScene", false);
  ASSERT_TRUE(f.Settle());
  EXPECT_FALSE(f.Shown("playmode"));
  EXPECT_EQ(ButtonAt("playmode/double").on_click.RuntimeListenerCount(), 0u);
  Navigator::Register("playmode");
  EXPECT_TRUE(f.Shown("playmode/double"));
  EXPECT_FALSE(f.Shown("playmode/single"));
  EXPECT_FALSE(f.Shown("playmode/QRCodePanel")) << "the code of the last double play is put away";
  EXPECT_EQ(ButtonAt("playmode/double").on_click.RuntimeListenerCount(), 1u);
}

}  // namespace
