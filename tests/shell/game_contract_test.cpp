// What the lesson games rely on of the shell, as a game meets it: the navigator facade with and without the real
// menu canvas, the lesson state each part scene finds when it starts, the intro dialog and what every scene change
// clears, the focus actions, the play-mode part reached by name, the end of a part, the selection screen's unit,
// unit list, sub-views and card redraw, and what a logout leaves of the quizzes' stored values.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundation/json_mapper/json_mapper.h"
#include "foundation/json_mapper/ordered_map.h"
#include "navigation/embedded_web_server.h"
#include "navigation/multi_input_helper.h"
#include "navigation/qr_code_panel.h"
#include "navigation/row_major_navi.h"
#include "platform/settings/secure_store.h"
#include "platform/ui/camera.h"
#include "shell/login.h"
#include "shell/menu_manager.h"
#include "shell/play_mode.h"
#include "tests/shell/selection_fixture.h"
#include "tests/shell/support/fixture_part.h"
#include "tests/shell/support/menu_fixture.h"

namespace {

using platform::GameObject;
using platform::KeyCode;
using QEVUtils_1_0::MultiInputHelper;
using QEVUtils_1_0::RowMajorNavi;
using shell_test::MenuFixture;

// The names games hand the facade.
const char* const kGameKeys[] = {"replay",
                                 "another",
                                 "playmode",
                                 "MultiInputHelper",
                                 "playmode_ews",
                                 "playmode_single",
                                 "playmode_double",
                                 "playmode_QRCodePanel",
                                 "playmode_parentPanel",
                                 "playmode_quitDoubleModePanel",
                                 "playmode_quitDoubleModeOK",
                                 "playmode_quitDoubleModeNO",
                                 "dialog_ok"};

TEST(GameShellWithoutMenu, EveryOperationAnswersThroughDoNothingObjects) {
  platform::testing::HeadlessEngine h;
  // The navigator's state is static and may hold what an earlier test in the process left, so it
  // is reset before the test relies on there being no menu.
  Navigator::Reset();
  ASSERT_FALSE(Navigator::HasMenu());
  auto* navi = h.engine().CreateObject("Game")->AddComponent<RowMajorNavi>();
  bool ran = false;
  for (const char* key : kGameKeys) {
    SCOPED_TRACE(key);
    std::shared_ptr<Navigator::IMObject> object = Navigator::Register(key);
    ASSERT_NE(object, nullptr);
    // Do returns a reference to the object it was called on. Comparing addresses shows that a
    // chain of calls stays on one handle, so games need no null checks between the links.
    EXPECT_EQ(&object->Do("Bind", {}).Do("PushEvent", {std::string("x")}), object.get()) << "calls still chain";
    EXPECT_EQ(object->Get("ok"), nullptr);
    EXPECT_EQ(Navigator::Get(key), nullptr);
    EXPECT_EQ(Navigator::Get<platform::Button>(key), nullptr);
    EXPECT_EQ(Navigator::Get<MultiInputHelper>(key), nullptr);
    Navigator::Set(key, std::function<void()>([&ran] { ran = true; }));
  }
  for (const char* action : {"AttachCursorNavi", "DetachCursorNavi"})
    EXPECT_FALSE(Navigator::Do(action, navi, [&ran](std::any) { ran = true; }).has_value());
  // Gives an action that was queued instead of called at once three frames in which to show
  // itself.
  h.RunFrames(3);
  EXPECT_FALSE(ran) << "no action is ever called";
}

// What a part scene found when it was built and when it started.
struct Seen {
  // Optional, so that a Param that was not set differs from one set to an empty text.
  std::optional<std::string> param;
  std::vector<int> location, prev_location;
  std::string unit_id;
  // Compares the four members in turn, which lets EXPECT_EQ compare whole vectors of records.
  bool operator==(const Seen&) const = default;
};
// Global because the engine builds the probes inside scene callbacks, with no path back to the
// test. The fixture clears it before and after each test, and the first test also before each
// step.
std::vector<Seen> g_seen;

// Notes the navigator's state once on Awake, while its scene is being built, and once on Start.
// One scene load therefore adds two records, and a value set late would make them differ.
class ProbePart : public platform::Component {
 public:
  std::string TypeName() const override { return "contract_test.ProbePart"; }

 protected:
  void Awake() override { Note(); }
  void Start() override { Note(); }

 private:
  static void Note() {
    g_seen.push_back({Navigator::Param, Navigator::Location, Navigator::PrevLocation, RootScene::MenuManager::unitID});
  }
};

// The real menu canvas; the parts of unit index 4 from the second on and unit index 1's second part are probe
// scenes, every other part a fixture part (which attaches its navigator and waits for the dialog's OK).
struct GameShell : ::testing::Test {
  // Builds a scene with a tagged main camera and a probe and no navigator or dialog, so nothing in
  // it waits for a key and the test can move on at once.
  static void RegisterProbeScene(platform::Engine& engine, const std::string& name) {
    engine.RegisterScene(name, [](platform::Scene& scene) {
      GameObject* camera = scene.CreateObject("Main Camera");
      camera->SetTag("MainCamera");
      camera->AddComponent<platform::Camera>();
      scene.CreateObject("Probe")->AddComponent<ProbePart>();
    });
  }
  // Names count from 1 and locations from 0: Fixture_U5_P2 is the scene at {4, 1}, and
  // Fixture_U5_P5 the one at {4, 4}. The probe scenes are registered before the menu fixture is
  // built.
  GameShell() {
    g_seen.clear();
    for (const char* name : {"Fixture_U5_P2", "Fixture_U5_P3", "Fixture_U5_P4", "Fixture_U5_P5", "Fixture_U2_P2"})
      RegisterProbeScene(h.engine(), name);
    f.emplace(h);
  }
  ~GameShell() override { g_seen.clear(); }

  MenuFixture& F() { return *f; }
  RootScene::MenuManager& Menu() { return f->Menu(); }
  std::string Active() const { return h.engine().ActiveScene().Name(); }
  // Jumps and waits until the shell has settled, so the caller sees the state after the change.
  // Tests that look at the moments in between call Navigator directly.
  void Jump(const std::vector<int>& loc) {
    Navigator::JumpTo(loc);
    ASSERT_TRUE(f->Settle());
  }
  void JumpToScene(const std::string& name) {
    Navigator::JumpToScene(name, false);
    ASSERT_TRUE(f->Settle());
  }
  // Counts log entries that contain the fragment, at one level or, without a level, at all of
  // them. The log builds up during a test, so tests that repeat an action compare counts from
  // before and after.
  size_t Lines(const std::string& fragment, std::optional<platform::LogLevel> level = std::nullopt) const {
    size_t n = 0;
    for (const auto& e : h.log().Entries())
      n += (!level || e.level == *level) && e.text.find(fragment) != std::string::npos;
    return n;
  }
  // The last entry of the stack is the top, the navigator that holds the keys. An empty stack
  // gives null.
  QEVUtils_1_0::ICursorNavi* TopOfHub() const {
    const auto& stack = f->Menu().mih->NaviStack();
    return stack.empty() ? nullptr : stack.back();
  }
  size_t OnHub(const QEVUtils_1_0::ICursorNavi* navi) const {
    const auto& stack = f->Menu().mih->NaviStack();
    return static_cast<size_t>(std::count(stack.begin(), stack.end(), navi));
  }
  // Dereferences without a check, so the path must exist in the menu and carry a Button.
  platform::Button& ButtonAt(const char* path) const { return *f->Find(path)->GetComponent<platform::Button>(); }

  // Mutable so that the const helpers can call the engine's and the log's non-const functions.
  mutable platform::testing::HeadlessEngine h;
  // Optional because the probe scenes must be registered before it is constructed. Being declared
  // after h, it is destroyed first, while the engine it was given still exists.
  std::optional<MenuFixture> f;
};

TEST_F(GameShell, EachPartFindsItsUnitParamAndLocationsSetBeforeItsSceneIsBuilt) {
  EXPECT_FALSE(Navigator::Param) << "absent before the first jump";
  EXPECT_TRUE(Navigator::Location.empty());
  struct Step {
    const char* name;
    std::function<void()> jump;
    Seen seen;
  };
  // Unit index 4 gives Param M5. Each row expects the location of the row before as PrevLocation.
  // In the last row Param moves to M2 while unitID stays M5: this jump between units does not
  // rewrite it.
  const Step steps[] = {
      {"a jump into a unit",
       [this] {
         Jump({4, 1});
       },
       {"M5", {4, 1}, {}, "M5"}},
      {"the next part", [] { Navigator::Next(); }, {"M5", {4, 2}, {4, 1}, "M5"}},
      {"a jump to another unit",
       [this] {
         Jump({1, 1});
       },
       {"M2", {1, 1}, {4, 2}, "M5"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Drops the records of the step before, so exactly the two of this step are compared.
    g_seen.clear();
    step.jump();
    // The Next step just starts its change, so the wait is needed here; for the steps that use
    // Jump it is a second, harmless one.
    ASSERT_TRUE(F().Settle());
    EXPECT_EQ(g_seen, (std::vector<Seen>{step.seen, step.seen})) << "built, then started";
    EXPECT_EQ(Navigator::Location, step.seen.location);
  }
  JumpToScene("RootScene");
  EXPECT_EQ(Navigator::PrevLocation, (std::vector<int>{1, 1})) << "what the selection screen focuses by";
  EXPECT_TRUE(Navigator::Location.empty());
  EXPECT_EQ(Navigator::Param, "M2") << "the unit of the last part stays until the next jump";
}

// Each row first loads a plain part, which hides the menu objects, and then registers a name. The
// check for hidden before and shown after ties the change to Register itself.
TEST_F(GameShell, RegisterShowsTheNamedObjectWhateverTheCaseAndAnUnknownNameGivesADoNothingHandle) {
  struct Row {
    const char* name;
    const char* path;  // nullptr: the menu lacks it
  };
  const Row rows[] = {{"replay", "replay"},     {"REPLAY", "replay"},     {"Another", "another"},
                      {"playmode", "playmode"}, {"PlayMode", "playmode"}, {"nothing", nullptr}};
  MenuFixture::RegisterPartScene(h.engine(), "Fixture_Plain");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JumpToScene("Fixture_Plain");  // hides every menu object
    if (row.path) {
      ASSERT_FALSE(F().Shown(row.path));
    }
    std::shared_ptr<Navigator::IMObject> object = Navigator::Register(row.name);
    ASSERT_NE(object, nullptr);
    if (row.path) {
      EXPECT_TRUE(F().Shown(row.path));
    } else {
      // The cast tells the do-nothing handle from a real one, since both come back as the same
      // interface pointer and neither is null.
      EXPECT_NE(dynamic_cast<Navigator::EMObject*>(object.get()), nullptr);
      EXPECT_EQ(&object->Do("SetIndex", {std::string("a.html")}), object.get());
    }
  }
}

TEST_F(GameShell, GetAndGetOfEachNamedMemberFindTheirObjectAndComponent) {
  using Check = std::function<bool(std::string_view)>;
  const auto button = [](std::string_view key) { return Navigator::Get<platform::Button>(key) != nullptr; };
  struct Row {
    const char* key;
    const char* path;
    // Null builds an empty function, which tests as false, so a row can leave the component check
    // out. A null path leaves out the comparison of objects in the same way.
    Check component;
  };
  const Row rows[] = {
      {"MultiInputHelper", "rmn_MenuCanvas",
       [](std::string_view key) { return Navigator::Get<MultiInputHelper>(key) != nullptr; }},
      {"replay", "replay", button},
      {"another", "another", button},
      {"playmode_single", "playmode/single", button},
      {"playmode_double", "playmode/double", button},
      {"playmode_quitDoubleModeOK", "playmode/quitDoubleModePanel/OK", button},
      {"playmode_quitDoubleModeNO", "playmode/quitDoubleModePanel/NO", button},
      {"playmode_ews", "playmode",
       [](std::string_view key) { return Navigator::Get<QEVUtils_1_0::EmbeddedWebServer>(key) != nullptr; }},
      {"playmode_QRCodePanel", "playmode/QRCodePanel",
       [](std::string_view key) { return Navigator::Get<QEVUtils_1_0::QRCodePanel>(key) != nullptr; }},
      {"playmode_parentPanel", nullptr,
       [](std::string_view key) { return Navigator::Get<QEVUtils_1_0::ParentPanel>(key) != nullptr; }},
      {"playmode_quitDoubleModePanel", "playmode/quitDoubleModePanel", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    GameObject* object = Navigator::Get(row.key);
    ASSERT_NE(object, nullptr);
    if (row.path) {
      EXPECT_EQ(object, F().Find(row.path));
    }
    if (row.component) {
      EXPECT_TRUE(row.component(row.key));
    }
  }
  // Unlike Register, which hands out a do-nothing handle for an unknown name, Get answers null.
  // Games must check its result.
  EXPECT_EQ(Navigator::Get("playmode_nothing"), nullptr);
  EXPECT_EQ(Navigator::Get<platform::Button>("nothing"), nullptr);
  EXPECT_EQ(Navigator::Get<QEVUtils_1_0::EmbeddedWebServer>("replay"), nullptr) << "no such component there";
}

TEST_F(GameShell, TheIntroDialogHoldsTheKeysUntilOkThenHidesAndTheGamesStartActionRuns) {
  // Uses RunUntil instead of Jump to stop as soon as the jump is over. Waiting for the shell to
  // settle could run past the moment before the dialog appears.
  Navigator::JumpTo({0, 1});
  ASSERT_TRUE(h.RunUntil([] { return !Navigator::IsJumping(); }, 600));
  auto* part = h.engine().FindObjectOfType<shell_test::FixturePart>();
  ASSERT_NE(part, nullptr);
  EXPECT_FALSE(F().Shown("dialog")) << "not yet in the frame the scene became active";
  h.RunFrames(2);
  ASSERT_TRUE(F().Shown("dialog"));
  auto* game_navi = part->GetComponent<RowMajorNavi>();
  // The menu's own navigator lies above the game's, so Return reaches the dialog's OK and not the
  // game.
  EXPECT_EQ(TopOfHub(), Menu().rmn.Get()) << "the dialog holds the keys";
  EXPECT_FALSE(part->Started());

  F().Tap(KeyCode::Return);
  ASSERT_TRUE(part->Started());
  // The part notes these two flags inside its start action, so they show the order: first the
  // dialog hides and its navigator leaves the hub, then the action runs. Checking after the tap
  // alone could not tell.
  EXPECT_FALSE(part->dialog_shown_at_start) << "hidden before the start action runs";
  EXPECT_FALSE(part->shell_navi_on_hub_at_start) << "the keys are back with the scene's navigators";
  EXPECT_EQ(TopOfHub(), game_navi);
  EXPECT_FALSE(F().Shown("dialog"));
}

TEST_F(GameShell, ASceneChangeClearsTheGamesListenersAndHidesTheMenuObjects) {
  Jump({0, 1});
  int calls = 0;
  Navigator::Set("dialog_ok", std::function<void()>([&calls] { ++calls; }));
  for (const char* name : {"replay", "another", "playmode"}) Navigator::Register(name);
  for (const char* name : {"replay", "another"}) {
    // Listeners are added in two ways, through the facade under names such as replay_replay and
    // straight on the button. A scene change has to clear both.
    Navigator::Set(std::string(name) + "_" + name, std::function<void()>([&calls] { ++calls; }));
    Navigator::Get<platform::Button>(name)->on_click.AddListener([&calls] { ++calls; });
  }
  Jump({0, 2});
  for (const char* name : {"replay", "another", "playmode"}) EXPECT_FALSE(F().Shown(name)) << name;
  for (const char* name : {"replay", "another"}) EXPECT_EQ(ButtonAt(name).on_click.RuntimeListenerCount(), 0u) << name;
  // Pressing OK on the new dialog would also run the old dialog_ok action if it had survived, and
  // so raise the count.
  F().Tap(KeyCode::Return);  // the new part's dialog
  ASSERT_TRUE(h.engine().FindObjectOfType<shell_test::FixturePart>()->Started());
  // The buttons are hidden by now; pressing them from code checks that no leftover listener
  // answers.
  for (const char* name : {"replay", "another"}) ButtonAt(name).Press();
  EXPECT_EQ(calls, 0) << "nothing of the last scene runs";
}

TEST_F(GameShell, AttachPutsAGamesNavigatorOnTopOnceAndDetachTakesItOff) {
  JumpToScene("CommonGame");
  auto* navi = h.engine().CreateObject("Game")->AddComponent<RowMajorNavi>();
  bool called = false;
  const auto cb = [&called](std::any) { called = true; };
  // Attaching twice must leave one entry on the stack. Otherwise the single detach below would
  // leave the game's navigator behind, still taking keys.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(Navigator::Do("AttachCursorNavi", navi, cb).has_value());
  EXPECT_EQ(TopOfHub(), navi);
  EXPECT_EQ(OnHub(navi), 1u) << "an attached navigator is not stacked twice";
  EXPECT_FALSE(Navigator::Do("DetachCursorNavi", navi, cb).has_value());
  EXPECT_EQ(OnHub(navi), 0u);
  EXPECT_FALSE(called);
}

// A game with a phone mode, noting the calls it gets in order.
class PhoneGame : public platform::Component, public PlayMode::DoubleMode {
 public:
  std::vector<std::string> calls;
  void OnModeChanged(int v) override { calls.push_back("mode " + std::to_string(v)); }
  void OnMessaged(std::string v) override { calls.push_back("message " + v); }
  void OnScanSucceed() override { calls.push_back("scan"); }
};

TEST_F(GameShell, APhoneGameBindsToThePlayModePartAndDrivesItByNameInOneChain) {
  JumpToScene("CommonGame");
  auto* server = Navigator::Get<QEVUtils_1_0::EmbeddedWebServer>("playmode_ews");
  ASSERT_NE(server, nullptr);
  server->_port = 0;  // any free port: tests run side by side
  // Keeps the test server on the loopback address. It is set with the port before the double
  // button is pressed.
  server->_bind_address = "127.0.0.1";
  EXPECT_EQ(server->_index, "simple.html");
  auto* game = h.engine().CreateObject("Game")->AddComponent<PhoneGame>();

  std::shared_ptr<Navigator::IMObject> part = Navigator::Register("playmode");
  // The arguments are given their exact types, DoubleMode pointer and std::string, rather than the
  // game's own class pointer or a character array. A callee that looks for the exact type of an
  // argument would not find those.
  Navigator::IMObject& chained = part->Do("Bind", {static_cast<PlayMode::DoubleMode*>(game)})
                                     .Do("SetIndex", {std::string("write_pinyin.html")})
                                     .Do("PushEvent", {std::string(R"(["b","p"])")});
  EXPECT_EQ(&chained, part.get());
  EXPECT_EQ(server->_index, "write_pinyin.html");
  EXPECT_EQ(server->PushData(), (std::vector<std::optional<std::string>>{R"(["b","p"])"}));

  // Choosing the double mode is what brings the game its first call, mode 1.
  ButtonAt("playmode/double").Press();
  h.RunFrames(2);
  // The handler is invoked directly in place of a real phone: no value stands for the page being
  // opened and becomes a scan, a text becomes a message.
  server->_simple_handler.Invoke(std::nullopt);       // a phone opened the page
  server->_simple_handler.Invoke(std::string("up"));  // and sends a move
  EXPECT_EQ(game->calls, (std::vector<std::string>{"mode 1", "scan", "message up"}));

  // Binding with no argument releases the game, and ClearMode removes the handler and hides the
  // quit panel. A game that goes away has to be released so that no later call reaches it.
  part->Do("Bind", {}).Do("ClearMode", {});
  EXPECT_FALSE(F().Shown("playmode/quitDoubleModePanel"));
  EXPECT_FALSE(server->_simple_handler.hasListener);
  // Made active first, so that a press without effect cannot be put down to a hidden button.
  F().Find("playmode/single")->SetActive(true);
  ButtonAt("playmode/single").Press();
  h.RunFrames(2);
  EXPECT_EQ(game->calls.size(), 3u) << "after ClearMode the part's own wiring is gone";

  // Empties the part's server handle to reach the case without a server: PushEvent then logs one
  // line and returns instead of using a null handle.
  f->Find("playmode")->GetComponent<PlayMode>()->ews.Reset();
  part->Do("PushEvent", {std::string("x")});
  EXPECT_EQ(Lines("ews null"), 1u);
}

TEST_F(GameShell, NextWarnsClosesTheClassAndMovesOnOrReturnsToTheSelection) {
  struct Row {
    const char* name;
    std::vector<int> from;
    const char* scene;
    std::vector<int> location_after;
    size_t class_outs;
  };
  // Unit index 4 ends with its fifth part, {4, 4}, so Next has nowhere to go in it and returns to
  // RootScene. Without a location there is no class to close, hence no class_out.
  const Row rows[] = {
      {"a part with one after it", {4, 1}, "Fixture_U5_P3", {4, 2}, 1},
      {"the unit's last part", {4, 4}, "RootScene", {}, 1},
      {"no location", {}, "RootScene", {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.from.empty()) JumpToScene("CommonGame");
    else Jump(row.from);
    // Earlier rows and the jump above have logged lines of their own, so the counts are taken just
    // before Next and subtracted afterwards.
    const size_t warnings = Lines("Next tttttttttttttt", platform::LogLevel::Warning);
    const size_t outs = Lines(R"(Trace: 'class_out')");
    const size_t finished = Lines(R"("type":1)");
    Navigator::Next();
    ASSERT_TRUE(F().Settle());
    EXPECT_EQ(Lines("Next tttttttttttttt", platform::LogLevel::Warning) - warnings, 1u);
    EXPECT_EQ(Lines(R"(Trace: 'class_out')") - outs, row.class_outs);
    EXPECT_EQ(Lines(R"("type":1)") - finished, row.class_outs) << "closed as finished";
    EXPECT_EQ(Active(), row.scene);
    EXPECT_EQ(Navigator::Location, row.location_after);
  }
}

// The panel is checked right after the call and before a frame has run, so it must appear at once.
// Each pass first jumps to {4, 1} again, since leaving for a scene by name empties Location.
TEST_F(GameShell, JumpToSceneKeepsThePreviousLocationAndShowsTheLoadingPanelOnlyWhenAsked) {
  for (const bool show_loading : {true, false}) {
    SCOPED_TRACE(show_loading);
    Jump({4, 1});
    Navigator::JumpToScene("CommonGame", show_loading);
    EXPECT_EQ(F().Shown("loading"), show_loading);
    EXPECT_TRUE(Navigator::Location.empty());
    EXPECT_EQ(Navigator::PrevLocation, (std::vector<int>{4, 1}));
    ASSERT_TRUE(F().Settle());
    EXPECT_EQ(Active(), "CommonGame");
    EXPECT_FALSE(F().Shown("loading"));
  }
}

TEST_F(GameShell, APlainSceneLoadBringsNoIntroDialogAndNoLoadingPanel) {
  Jump({0, 1});
  // The part's own dialog is closed first, because the loop below must not mistake it for one
  // brought by the load.
  F().Tap(KeyCode::Return);  // the part has started
  h.engine().RegisterScene(
      "Loading", [](platform::Scene& scene) { scene.CreateObject("Main Camera")->AddComponent<platform::Camera>(); });
  for (const char* scene : {"Loading", "RootScene"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(h.engine().LoadScene(scene));
    // Looks after each of ten frames, as a dialog or panel that flashes up for one frame would
    // escape a check at the end.
    for (int frame = 0; frame < 10; ++frame) {
      h.RunFrames(1);
      EXPECT_FALSE(F().Shown("dialog"));
      EXPECT_FALSE(F().Shown("loading"));
    }
    EXPECT_EQ(Active(), scene);
  }
}

}  // namespace

namespace shell_test {
namespace {

// The selection screen over the course's own unit list.
struct GameSelection : SelectionFixture, ::testing::Test {
  // How many redraws have read this "stars" text (each logs what it read).
  size_t Redraws(const std::string& stars) {
    // Matches whole lines, so a stored text that is part of another is not counted for it, and the
    // empty text matches just the bare prefix.
    const auto lines = h.log().Lines(platform::LogLevel::Info);
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), "stars: " + stars));
  }
  // A star counts as lit when its button is interactable; the bool adds 0 or 1 per star.
  size_t LitStars(size_t card) {
    size_t lit = 0;
    for (GameObject* star : Body(card)->FindChild("frame/stars")->Children())
      lit += star->GetComponent<platform::Button>()->Interactable();
    return lit;
  }
  // An item shows through the second child of its slot. The child count is tested first, so a slot
  // with fewer than two children counts as unlit and GetChild(1) is not reached.
  size_t LitItems(size_t card) {
    size_t lit = 0;
    for (GameObject* slot : Body(card)->FindChild("bg/items")->Children())
      lit += slot->ChildCount() > 1 && slot->GetChild(1)->ActiveSelf();
    return lit;
  }
};

TEST_F(GameSelection, TheUnitListHoldsOneRecordPerCardInCardOrderAndTheReviewsItemsNameTheirDiamonds) {
  Visit();
  const auto& units = SelectionScene::unitinfos;
  ASSERT_EQ(units.size(), Strip()->ChildCount());
  for (size_t i = 0; i < units.size(); ++i) {
    // Other code finds a unit by its position, so the record at index 2 must be lesson 3; a gap or
    // a swap in the list would open the wrong lesson.
    EXPECT_EQ(units[i].lesson, static_cast<int>(i) + 1) << "unit index = unit number - 1";
    EXPECT_FALSE(units[i].title.empty()) << i;
    if (units[i].type == SelectionScene::kUnitReview) {
      ASSERT_FALSE(units[i].items.empty()) << i;
      // A search that may match at position 0 and nowhere else works as a test for the prefix.
      EXPECT_EQ(units[i].items[0].rfind("zuanshi", 0), 0u) << "a diamond id: " << units[i].items[0];
    }
  }
  EXPECT_EQ(units[3].type, SelectionScene::kUnitReview);
}

TEST_F(GameSelection, TheChosenUnitIsSetBeforeItsFirstPartLoads) {
  Visit();
  EXPECT_TRUE(RootScene::MenuManager::unitID.empty()) << "none before a unit is chosen";
  CardButton(2)->Press();
  // Checked straight after the press, with no frame run, so the unit is known while the jump is
  // still under way. The card at index 2 gives M3 and the location {2, 0}.
  EXPECT_TRUE(Navigator::IsJumping());
  EXPECT_EQ(RootScene::MenuManager::unitID, "M3");
  EXPECT_EQ(Navigator::Param, "M3");
  EXPECT_EQ(JumpedTo(), (std::vector<int>{2, 0}));
}

TEST_F(GameSelection, TheScreenPutsTheFocusBackOnTheUnitLastPlayed) {
  // Must be set before Visit, as the screen chooses its focus while opening. The unit index 5
  // picks the card; the part index 3 plays no role in the expected position.
  Navigator::PrevLocation = {5, 3};
  Visit();
  EXPECT_EQ(hub->GetPos(), ScreenOf(Card(5)));
}

TEST_F(GameSelection, NavigateToOpensASubViewWithItsNavigatorNarrationAndFocusAndBackClosesIt) {
  Visit();
  // Drops the sounds of opening the screen, so the last play found below belongs to the sub-view.
  h.audio().Clear();
  const size_t depth = Stack()->Depth();
  Stack()->NavigateTo("帮助");
  EXPECT_TRUE(Page("帮助")->ActiveSelf());
  EXPECT_EQ(TopOfHub(), Stack()->GetNavi<RowMajorNavi>("帮助"));
  EXPECT_EQ(Plays().back(), "play PY_bangzhu on Stacker");
  // The focus is checked one frame after the page opens, while the navigator and the narration are
  // there at once.
  h.RunFrames(1);
  EXPECT_EQ(hub->GetPos(), ScreenOf(Page("帮助")->FindChild("Panel/OK")));
  EXPECT_EQ(Stack()->Depth(), depth + 1);
  // The shared back action closes the top page here. Depth and top navigator must return to what
  // they were, or the selection's keys would stay blocked.
  RootScene::MenuManager::back();
  EXPECT_FALSE(Page("帮助")->ActiveSelf());
  EXPECT_EQ(Stack()->Depth(), depth);
  EXPECT_EQ(TopOfHub(), SelectionNavi());
}

// A plain load does not pass through the navigator's jump, so the clean-up has to come from the
// screen's own destruction. An action left behind would reach into a controller that no longer
// exists.
TEST_F(GameSelection, AfterAPlainLoadAwayTheSelectionsBackActionNoLongerActs) {
  Visit();  // the contest's way in: the engine's plain scene load, not a jump
  ASSERT_TRUE(RootScene::MenuManager::back);
  h.engine().RegisterScene(
      "Loading", [](platform::Scene& scene) { scene.CreateObject("Main Camera")->AddComponent<platform::Camera>(); });
  ASSERT_TRUE(h.engine().LoadScene("Loading"));
  ASSERT_TRUE(h.RunUntil([&] { return h.engine().ActiveScene().Name() == "Loading"; }, 60));
  h.RunFrames(1);
  ASSERT_EQ(Controller(), nullptr);
  h.audio().Clear();
  const size_t traces = Traces().size();
  // Passes whether the action has been emptied or is still set but does nothing; the checks below
  // look at the effect alone.
  if (RootScene::MenuManager::back) RootScene::MenuManager::back();
  h.RunFrames(2);
  EXPECT_TRUE(Plays().empty()) << "no quit question of the destroyed screen";
  EXPECT_EQ(Traces().size(), traces);
}

TEST_F(GameSelection, SyncUnitsRedrawsTheCardsFromWhatTheQuizStoresAndReadsWhatItCannotParseAsEmpty) {
  using Stars = JsonMapper_1_0::OrderedMap<std::string, int>;
  Stars stars;
  stars["2"] = 2;  // the unit index of M3, as the quiz writes it
  const std::string written_stars = JsonMapper_1_0::JsonMapper::ToJson(stars);
  const std::string written_diamonds = JsonMapper_1_0::JsonMapper::ToJson(std::vector<std::string>{"zuanshi01"});
  struct Case {
    std::string stars, diamonds;
    size_t card2_stars, card3_items;
  };
  // A count of 9 shows as 3 stars and one of -4 as none. One entry that is not a text empties the
  // whole diamond list, so zuanshi01 beside a 7 gives 0 and not 1. A value of the wrong shape and
  // an empty text both read as nothing stored.
  const Case cases[] = {
      {written_stars, written_diamonds, 2, 1},
      {R"({"2": 9})", R"(["zuanshi01","zuanshi02"])", 3, 2},
      {R"({"2": -4})", R"(["zuanshi01", 7])", 0, 0},
      {"[2]", R"({"zuanshi01": 1})", 0, 0},
      {"", "", 0, 0},
  };
  StoreValues("", "");
  Visit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stars + " / " + c.diamonds);
    StoreValues(c.stars, c.diamonds);
    // The same text may have been read before, as the empty one was during Visit, so the wait is
    // for the count to rise and not for the line to exist.
    const size_t redraws = Redraws(c.stars);
    Controller()->SyncUnits();
    ASSERT_TRUE(WaitFor([&] { return Redraws(c.stars) > redraws; }));
    h.RunFrames(1);
    // The stars belong to card 2, the index used as key in the stored value; the diamonds show on
    // card 3, the review unit.
    EXPECT_EQ(LitStars(2), c.card2_stars);
    EXPECT_EQ(LitItems(3), c.card3_items);
  }
}

TEST_F(GameSelection, LogoutZeroesTheQuizCountsAndLeavesTheAnswerRecordsAndDiamondFlags) {
  h.engine().RegisterSceneDocument("Login", "Scenes/Login");
  const std::string record = R"({"tigan_str_list":["1+1"],"answer_YesOrNo_list":[true]})";
  // Each count starts at 7, so a zero found after the logout must have been written by it.
  for (int unit = 1; unit <= 21; ++unit) Store().SetInt(fmt::format("M{}_True", unit), 7);
  Store().SetString("M3", record);
  Store().SetInt("M3_zuanshi", 1);
  Store().SetInt("zuanshi_clip", 1);
  ASSERT_TRUE(h.engine().LoadScene("Login"));
  // The scene load takes effect in later frames, so the Login object is awaited before it is used.
  ASSERT_TRUE(h.RunUntil([&] { return h.engine().FindObjectOfType<RootScene::Login>() != nullptr; }, 60));
  h.engine().FindObjectOfType<RootScene::Login>()->ClearAccountInfo();
  // The default of -1 tells a count set to zero from a key that was deleted, which would read as
  // -1.
  for (int unit = 1; unit <= 21; ++unit) EXPECT_EQ(Store().GetInt(fmt::format("M{}_True", unit), -1), 0) << unit;
  EXPECT_EQ(Store().GetString("M3", ""), record);
  EXPECT_EQ(Store().GetInt("M3_zuanshi", 0), 1);
  EXPECT_EQ(Store().GetInt("zuanshi_clip", 0), 1);
  // Removes the account entry from the default secure store, so that a later test does not find
  // it.
  platform::SecureStore::Default().DeleteKey(RootScene::Login::kAccountInfoKey);
}

}  // namespace
}  // namespace shell_test
