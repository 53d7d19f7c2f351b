// The menu's objects reached by string keys, the hear-again placement, the by-name dispatcher and the menu
// actions.
#include <gtest/gtest.h>

#include <memory>

#include "navigation/embedded_web_server.h"
#include "navigation/qr_code_panel.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "shell/asset_manager.h"
#include "shell/ghost_component.h"
#include "shell/menu_manager.h"
#include "shell/progress_bars.h"
#include "shell/sound_queue.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::GameObject;
using RootScene::MenuManager;
using shell_test::MenuFixture;

// Drives the menu through its string keys and checks which objects, components, texts and click
// actions they reach. The expected objects are found by their path in the canvas, so the key
// lookup is not tested against itself. The static Navigator calls and the Menu() accessor reach
// the same menu, and a change made through one is often checked through the other. Scene changes
// start with JumpToScene and finish with Settle; some effects are checked between the two because
// they must already hold when the jump begins.
struct MenuKeysTest : ::testing::Test {
  MenuKeysTest() : f(h) {}
  MenuManager& Menu() { return f.Menu(); }
  // Adds one for each log entry containing the fragment, however often it occurs there. The log
  // keeps growing during a test, so a repeated message is checked by the difference between two
  // counts.
  size_t Lines(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& e : h.log().Entries()) n += e.text.find(fragment) != std::string::npos;
    return n;
  }
  float ReplayX() const { return f.Find("replay")->GetComponent<platform::RectTransform>()->AnchoredPosition().x; }

  // Declared before f because the fixture is built on this engine: members are constructed in this
  // order and destroyed in reverse, so the fixture goes first. It is mutable so that the const
  // helpers can reach the log.
  mutable platform::testing::HeadlessEngine h;
  MenuFixture f;
};

TEST_F(MenuKeysTest, GetFindsObjectsAndMembersWhateverTheCaseAndIgnoresFurtherPieces) {
  struct Row {
    const char* key;
    const char* path;  // nullptr: none
  };
  // The first piece names an object and the second a member of it, both in any case; a third piece
  // is dropped, so "dialog_ok_more" still finds dialog/ok. An unknown member gives null and does
  // not fall back to the object. A member that is a component, such as "playmode_ews", answers
  // with the object that carries it.
  const Row rows[] = {
      {"dialog_ok", "dialog/ok"},
      {"DIALOG_OK", "dialog/ok"},
      {"dialog_ok_more", "dialog/ok"},
      {"dialog", "dialog"},
      {"Dialog_Title", "dialog/title"},
      {"dialog_nothing", nullptr},
      {"nothing", nullptr},
      {"nothing_ok", nullptr},
      {"", nullptr},
      {"setting_3", "setting/layout/part3"},
      {"setting_quit", "setting/Button"},
      {"setting_title", "setting/titlebar/title"},
      {"loading_progress", "loading/bar/progress"},
      {"replay_replay", "replay"},
      {"playmode_QRCodePanel", "playmode/QRCodePanel"},
      {"playmode_quitdoublemodeok", "playmode/quitDoubleModePanel/OK"},
      {"playmode_quitDoubleModeNO", "playmode/quitDoubleModePanel/NO"},
      {"playmode_ews", "playmode"},
      {"MultiInputHelper", "rmn_MenuCanvas"},
      {"rowmajornavi", "rmn_MenuCanvas"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(Navigator::Get(row.key), row.path ? f.Find(row.path) : nullptr);
  }
  // The typed form looks up the same key and then asks for a component, so null can mean an
  // unknown key or an object without that component.
  EXPECT_EQ(Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper"), Menu().mih.Get());
  EXPECT_EQ(Navigator::Get<QEVUtils_1_0::EmbeddedWebServer>("playmode_ews"),
            f.Find("playmode")->GetComponent<QEVUtils_1_0::EmbeddedWebServer>());
  EXPECT_EQ(Navigator::Get<QEVUtils_1_0::QRCodePanel>("playmode_QRCodePanel"),
            f.Find("playmode/QRCodePanel")->GetComponent<QEVUtils_1_0::QRCodePanel>());
  EXPECT_EQ(Navigator::Get<platform::Button>("dialog"), nullptr) << "no button on the dialog's root";
}

TEST_F(MenuKeysTest, SetGivesATwoPieceKeyATextOrAClickActionAndNothingElse) {
  auto* title = Navigator::Get<platform::Text>("dialog_title");
  auto* ok = Navigator::Get<platform::Button>("dialog_ok");
  // The button may already carry listeners of the menu's own, so only the growth from this count
  // is checked.
  const size_t actions = ok->on_click.RuntimeListenerCount();
  struct Row {
    const char* name;
    const char* key;
    Navigator::Value value;
    const char* title;  // what the dialog title shows afterwards
  };
  // The rows run in sequence on one title, so each expected title carries over from the row
  // before: the second row leaves "xyz", and none of the later ones may change it.
  const Row rows[] = {
      {"a text", "dialog_title", "abc", "abc"},
      {"a text in capitals", "DIALOG_TITLE", std::string("xyz"), "xyz"},
      {"a number", "dialog_title", 5, "xyz"},
      {"nothing", "dialog_title", Navigator::Value(), "xyz"},
      {"an empty action", "dialog_ok", std::function<void()>(), "xyz"},
      {"a third piece", "dialog_ok_more", std::function<void()>([] {}), "xyz"},
      {"an object only", "dialog", "show", "xyz"},
      {"an unknown object", "nothing_title", "abc", "xyz"},
      {"an unknown member", "dialog_nothing", "abc", "xyz"},
      {"an action", "dialog_ok", std::function<void()>([] {}), "xyz"},
      {"a text on a button shows on its label", "dialog_ok", "开始", "xyz"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Navigator::Set(row.key, row.value);
    EXPECT_EQ(title->GetText(), row.title);
  }
  // Three rows hand a function to the button, but the empty one and the one under a three-piece
  // key add nothing, which leaves one new listener. Here Set is stricter than Get, which accepts
  // the third piece.
  EXPECT_EQ(ok->on_click.RuntimeListenerCount(), actions + 1);
  EXPECT_EQ(f.Find("dialog/ok/Label")->GetComponent<platform::Text>()->GetText(), "开始");
}

TEST_F(MenuKeysTest, TwoActionsOnDialogOkRunInTheOrderAdded) {
  Navigator::Register("dialog");
  std::vector<int> order;
  // Set adds to the actions already there and does not replace them, so a second caller cannot
  // silently drop the first one's action.
  Navigator::Set("dialog_ok", std::function<void()>([&] { order.push_back(1); }));
  Navigator::Set("dialog_ok", std::function<void()>([&] { order.push_back(2); }));
  Navigator::Get<platform::Button>("dialog_ok")->Press();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(MenuKeysTest, RegisterShowsObjectsOnlyAndPlacesTheHearAgainButton) {
  struct Row {
    std::vector<const char*> shown;
    float replay_x;
  };
  // Whatever is registered after the replay button moves it aside. When the button comes last,
  // only a shown playmode does: "another" before it leaves it home.
  const Row rows[] = {
      {{"replay"}, MenuManager::kReplayHome},
      {{"playmode", "replay"}, MenuManager::kReplayBeside},
      {{"replay", "playmode"}, MenuManager::kReplayBeside},
      {{"replay", "another"}, MenuManager::kReplayBeside},
      {{"another", "replay"}, MenuManager::kReplayHome},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.shown));
    Navigator::JumpToScene("RootScene", false);  // hides everything and puts the button home
    ASSERT_TRUE(f.Settle());
    EXPECT_FLOAT_EQ(ReplayX(), MenuManager::kReplayHome);
    for (const char* name : row.shown) {
      ASSERT_NE(Menu().Register(name), nullptr);
      EXPECT_TRUE(f.Shown(name));
    }
    EXPECT_FLOAT_EQ(ReplayX(), row.replay_x);
  }
  // Get does find an object for this key, but Register accepts only objects' own names, so a
  // member key gives null.
  EXPECT_EQ(Menu().Register("playmode_ews"), nullptr) << "a member is no object";
  EXPECT_EQ(Menu().Register("nothing"), nullptr);
  // Callers can therefore chain Do onto the result of Navigator::Register without checking it,
  // whereas Menu().Register can return null.
  EXPECT_NE(Navigator::Register("nothing"), nullptr) << "the facade answers with a do-nothing object";
}

TEST_F(MenuKeysTest, TheDispatcherCallsOnlyWhatItsKindsTableHolds) {
  Navigator::Register("progressbar");
  auto* bar = f.Find("progressbar")->GetComponent<JindutiaoController>();
  // Marking star 0 first gives the rows a known state: a call that slipped through would mark star
  // 1 or change star 0.
  Navigator::Register("progressbar")->Do("DoShowStar", {0});
  EXPECT_TRUE(f.Shown("progressbar/shown/stars/star0/mark"));
  struct Row {
    const char* name;
    const char* kind;
    const char* operation;
    std::vector<std::any> args;
    const char* logged;
  };
  // Kind and operation names must match exactly, case included, unlike the menu's keys. Arguments
  // must match in type and number: the string "1" is not converted to an int, and a surplus
  // argument is refused, not ignored.
  const Row rows[] = {
      {"a misspelled kind", "JindutiaoControler", "DoShowStar", {1}, "unkonw type:JindutiaoControler"},
      {"a kind never registered", "QuizMode", "Bind", {}, "unkonw type:QuizMode"},
      {"an operation outside the table", "JindutiaoController", "DoWin", {}, "has no operation \"DoWin\""},
      {"an operation of another name case", "JindutiaoController", "doshowstar", {1}, "has no operation"},
      {"an argument of another kind", "JindutiaoController", "DoShowStar", {std::string("1")}, "does not take"},
      {"too many arguments", "JindutiaoController", "DoShowStar", {1, 2}, "does not take"},
  };
  auto* ghost = f.Find("progressbar")->GetComponent<GhostComponent>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The kind is a plain field read at each call, so one ghost can stand for every row.
    ghost->ComponentType = row.kind;
    const size_t logged = Lines(row.logged);
    ghost->Do(row.operation, row.args);
    EXPECT_EQ(Lines(row.logged) - logged, 1u);
    EXPECT_TRUE(f.Shown("progressbar/shown/stars/star0/mark"));
    EXPECT_FALSE(f.Shown("progressbar/shown/stars/star1/mark")) << "nothing was called";
  }
  EXPECT_EQ(bar->StarCount, 3);
  // The call goes through the ghost on the playmode object and ends in the web server's _index, so
  // it fails if that kind is missing from the table.
  Navigator::Register("playmode")->Do("SetIndex", {std::string("write_pinyin.html")});
  EXPECT_EQ(Navigator::Get<QEVUtils_1_0::EmbeddedWebServer>("playmode_ews")->_index, "write_pinyin.html")
      << "the play-mode part's kind is registered";
}

TEST_F(MenuKeysTest, TheErrorActionPlaysTheErrorSoundThenCallsBackAndASilentProviderCallsBackAtOnce) {
  bool called = false;
  Navigator::Do("error", [&] { called = true; });
  EXPECT_TRUE(called) << "no provider: no sound, at once";
  EXPECT_TRUE(f.Shown("error"));
  RootScene::AssetManager* manager = f.Canvas().AddComponent<RootScene::AssetManager>();
  h.RunFrames(1);  // registers when it starts
  called = false;
  Navigator::Do("error", [&] { called = true; });
  EXPECT_TRUE(called) << "the asset manager has no error sound";

  // Replaces the asset manager as the provider. From here a clip exists for "error", so the
  // callback has to wait for its end.
  Navigator::SetAsset(&RootScene::DevelopAssetManager::Shared());
  called = false;
  h.audio().Clear();
  Navigator::Do("error", [&] { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(h.audio().Lines(), std::vector<std::string>{"play develop on error"});
  // Eight seconds at 64 frames a second, more than the placeholder voice needs.
  h.RunFrames(64 * 8);
  EXPECT_TRUE(called) << "after the placeholder voice";
  EXPECT_TRUE(f.Shown("error")) << "the panel stays until the next scene change";
  h.engine().DestroyImmediate(manager);
}

TEST_F(MenuKeysTest, ADuplicateObjectNameIsLoggedAndTheLaterObjectWins) {
  // The name differs from the existing one only in case. Names are compared in lower case, so this
  // counts as a duplicate, and the logged name is lower case too.
  auto later = std::make_shared<MenuManager::MObject>("Dialog", f.Find("error"));
  Menu().AddMObject(later);
  EXPECT_EQ(Lines("mobject named \"dialog\" already exits ,its gameobject will be changed"), 1u);
  EXPECT_EQ(Navigator::Get("dialog"), f.Find("error"));
}

TEST_F(MenuKeysTest, ThePhoneLinkServerStopsListeningWhenASceneChangeHidesThePlayModePart) {
  auto* server = Navigator::Get<QEVUtils_1_0::EmbeddedWebServer>("playmode_ews");
  server->_port = 0;  // any free port: tests run side by side
  server->_bind_address = "127.0.0.1";
  // Showing the part starts the server, so the port and the address have to be set before this
  // call.
  Navigator::Register("playmode");
  ASSERT_TRUE(server->Listening());
  Navigator::JumpToScene("RootScene", false);
  EXPECT_FALSE(server->Listening()) << "hidden as soon as the jump begins";
  ASSERT_TRUE(f.Settle());
  EXPECT_FALSE(server->Listening());
  EXPECT_FALSE(f.Shown("playmode"));
}

TEST_F(MenuKeysTest, ASceneChangeClearsTheActionsTextsAndQueuesTheLastSceneWired) {
  Navigator::Set("dialog_title", "old");
  Navigator::Set("replay", std::function<void()>([] {}));
  auto* replay = Navigator::Get<platform::Button>("replay");
  // Added on the component directly, beside the one added through Set: a scene change must drop
  // listeners whichever way they came, hence the count of zero below.
  replay->on_click.AddListener([] {});
  auto* queue = f.Find("error")->GetComponent<SoundQueue>();
  bool old_end = false;
  queue->cb = [&] { old_end = true; };
  // One missing clip is enough to make the list non-empty without anything being played.
  queue->audioClips = {nullptr};
  Navigator::JumpToScene("RootScene", false);
  EXPECT_EQ(Navigator::Get<platform::Text>("dialog_title")->GetText(), MenuManager::kDialogTitleDefault);
  EXPECT_EQ(Navigator::Get<platform::Text>("dialog_text")->GetText(), "");
  EXPECT_EQ(replay->on_click.RuntimeListenerCount(), 0u);
  EXPECT_TRUE(queue->audioClips.empty());
  // The list is empty by now, and playing an empty list runs the end action at once. That old_end
  // stays false therefore shows that the action itself was removed, not merely delayed.
  queue->Play(0);
  EXPECT_FALSE(old_end) << "the old scene's end action is gone";
  ASSERT_TRUE(f.Settle());
}

}  // namespace
