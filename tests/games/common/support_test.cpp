// The games' test support, driven the way a game's suite drives it: a small game scene in a fixture bundle that
// derives its unit folder, loads a voice and a table through the loader, attaches its navigator, starts at the
// intro dialog's OK and ends with Navigator::Next once its voice has played.
#include <gtest/gtest.h>

#include "foundation/corvix/resource_loader.h"
#include "games/common/unit_folder.h"
#include "navigation/row_major_navi.h"
#include "platform/assets/text_asset.h"
#include "platform/audio/audio_source.h"
#include "platform/core/random.h"
#include "platform/routine/routine.h"
#include "platform/scene/component_registry.h"
#include "platform/testing/content.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "shell/navigator.h"
#include "services/cache_helper.h"
#include "tests/games/support/game_fixture.h"
#include "tests/games/support/game_services_test.h"

namespace games_test {
namespace {

using platform::KeyCode;
using Strings = std::vector<std::string>;

// A minimal game: Start loads its media, attaches its navigator and leaves an action for OK; that
// action sets the focus, plays the voice and starts the routine that calls Navigator::Next. What
// it saw goes into static members, which a test can read without the component. The constructor of
// SupportTest empties only clicks; the others keep old values until the next Start.
class ProbeGame : public platform::Component {
 public:
  platform::Handle<platform::Button> _left, _right;
  template <typename V>
  void Describe(V& v) {
    v.Field("_left", _left);
    v.Field("_right", _right);
  }
  std::string TypeName() const override { return "games_test.ProbeGame"; }

  static inline std::string folder;
  static inline std::string table;
  static inline Strings clicks;
  static inline double voice_length = -1;

 protected:
  void Start() override {
    folder = games::UnitFolder(Navigator::Param, games::kDefaultUnitFolder);
    const std::string root = games::UnitMediaRoot(folder);
    auto text = CorvixEngine::Tools::LoadResourceByPath<platform::TextAsset>(root + "Texts/rounds.json");
    table = text ? std::string(text->Text()) : "";
    voice_ = CorvixEngine::Tools::LoadResourceByPath<platform::AudioClip>(root + "Audios/tigan.mp3");
    voice_length = voice_ ? voice_->Length() : -1;
    navi_ = GetComponent<QEVUtils_1_0::RowMajorNavi>();
    navi_->Reload();
    Navigator::Do("AttachCursorNavi", navi_, {});
    // Each listener copies the button's name when it is added, so it needs neither the loop
    // variable nor this later.
    for (auto* button : {_left.Get(), _right.Get()})
      button->on_click.AddListener([name = button->gameObject().Name()] { clicks.push_back(name); });
    // The menu keeps this action beyond Start, so it holds a handle and not this; if the component
    // has gone by the time OK is pressed, the action does nothing.
    auto self = HandleAs<ProbeGame>();
    Navigator::Set("dialog_ok", std::function<void()>([self] {
                     if (self) self->Begin();
                   }));
  }

 private:
  void Begin() {
    navi_->SetPos(0, 0);
    auto* source = GetComponent<platform::AudioSource>();
    source->SetClip(voice_);
    source->Play();
    // The end is timed by the clip's length and not by the source's state, so Next comes
    // voice_length seconds after OK.
    StartRoutine(EndAfter(voice_length));
  }
  // Static, with the length passed by value, so the suspended routine uses no member of the game.
  static platform::Routine EndAfter(double seconds) {
    co_await platform::WaitSeconds{seconds};
    Navigator::Next();
  }

  QEVUtils_1_0::RowMajorNavi* navi_ = nullptr;
  std::shared_ptr<platform::AudioClip> voice_;
};

class SupportTest : public ::testing::Test {
 protected:
  SupportTest() {
    // The type has to be registered before a scene that names it is loaded, and Param set before
    // Start reads it.
    platform::ComponentRegistry::Shared().Register<ProbeGame>("games_test.ProbeGame");
    ProbeGame::clicks.clear();
    Navigator::Param = "M03";
  }
  // The probe scene of unit 3's fixture bundle, loaded and running.
  void StartProbe() {
    const auto folder = platform::testing::TreeFromEnv("QEV_SOURCE_DIR") / "tests/games/fixtures/py03";
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the scene.
    ASSERT_TRUE(game.InstallBundleFolder("QEV2/v1.0.3/py03.ab", folder));
    ASSERT_TRUE(game.LoadScene("GameSupport_Probe"));
  }

  // Declared before game, which is built from it and is destroyed first.
  platform::testing::HeadlessEngine h;
  GameFixture game{h};
};

TEST_F(SupportTest, AGameStartsAtOkAndEndsWithNextWhenItsVoiceOfKnownLengthHasPlayed) {
  // Set before loading, because Start fetches the clip and notes its length.
  game.Voice("PY03/Audios/tigan.mp3", 2.5);
  StartProbe();
  EXPECT_EQ(ProbeGame::folder, "03");
  EXPECT_EQ(ProbeGame::table, "{\"M3\": [\"b\", \"p\", \"m\"]}\n") << "read from the installed bundle";
  EXPECT_DOUBLE_EQ(ProbeGame::voice_length, 2.5);
  EXPECT_EQ(game.Menu().Events(), Strings{"dialog_ok"});
  // Five seconds is twice the voice's length, so a voice started without OK would have ended by
  // now and called Next.
  game.Advance(5);
  EXPECT_EQ(game.Menu().Count("Next"), 0) << "nothing runs before OK";

  EXPECT_EQ(game.Menu().PressOk(), 1);
  const double ok_at = game.Now();
  EXPECT_EQ(game.Menu().PendingOk(), 0u);
  EXPECT_EQ(h.audio().Lines(), Strings{"play tigan on Game"});
  game.Advance(2.4);
  EXPECT_EQ(game.Menu().Count("Next"), 0);
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 20));
  // A wait can end only on a frame, so the end may miss 2.5 seconds by up to one frame.
  EXPECT_NEAR(game.Now() - ok_at, 2.5, platform::testing::kFrameDelta);
  game.Advance(0.1);
  EXPECT_EQ(game.Menu().Events(), (Strings{"dialog_ok", "OK", "Next", "JumpToScene RootScene with loading"}));
  EXPECT_EQ(h.engine().ActiveScene().Name(), "RootScene");
  EXPECT_TRUE(game.MenuCanvas().ActiveInHierarchy()) << "the menu stand-in outlives the game's scene";
}

TEST_F(SupportTest, KeysReachTheGameThroughTheHubAndItsAttachedNavigator) {
  // A voice of 60 seconds cannot end during the key presses and take the scene away.
  game.Voice("PY03/Audios/tigan.mp3", 60);
  StartProbe();
  ASSERT_EQ(game.Hub().NaviStack().size(), 1u);
  game.Menu().PressOk();
  h.RunFrames(1);
  ASSERT_NE(game.Focused(), nullptr);
  EXPECT_EQ(game.Focused()->Name(), "Left");
  game.Tap(KeyCode::RightArrow);
  EXPECT_EQ(game.Focused()->Name(), "Right");
  game.Tap(KeyCode::Return);
  game.Tap(KeyCode::LeftArrow);
  game.Tap(KeyCode::Return);
  // Right comes first: the focus starts on Left, moves right before the first Return and back
  // before the second.
  EXPECT_EQ(ProbeGame::clicks, (Strings{"Right", "Left"}));
}

TEST_F(SupportTest, TheShellsReachabilityCheckRunsOverTheGamesPage) {
  game.Voice("PY03/Audios/tigan.mp3", 60);
  StartProbe();
  game.Menu().PressOk();
  auto* navi = h.engine().Find("Game")->GetComponent<QEVUtils_1_0::RowMajorNavi>();
  platform::GameObject* page = h.engine().Find("Canvas");
  const auto first_focus = [&] {
    navi->SetPos(0, 0);
    h.RunFrames(1);
  };
  EXPECT_TRUE(game.EveryControlReachable(*page, first_focus));
  // A button the game forgot in its navigator's targets.
  platform::GameObject* extra = h.engine().CreateObject("Extra", page);
  // Has a place, an image and a button like a real control, but the navigator's targets never
  // learn of it.
  extra->AddComponent<platform::RectTransform>()->Place({0.5f, 0.5f}, {0, -250}, {200, 100});
  extra->AddComponent<platform::Image>();
  extra->AddComponent<platform::Button>();
  const ::testing::AssertionResult forgotten = game.EveryControlReachable(*page, first_focus);
  EXPECT_FALSE(forgotten);
  EXPECT_NE(std::string(forgotten.message()).find("not reached: Extra"), std::string::npos) << forgotten.message();
  EXPECT_TRUE(game.EveryControlReachable(*page, first_focus, {"Extra"}));
}

TEST_F(SupportTest, AVoiceNamedWithoutATestLengthKeepsItsFilesAndAMissingOneIsNothing) {
  StartProbe();
  EXPECT_DOUBLE_EQ(ProbeGame::voice_length, -1) << "the fixture bundle holds no voice";
  EXPECT_TRUE(h.log().Contains("Resource \"PY03/Audios/tigan.mp3\" not found"));
}

TEST_F(SupportTest, TheMenuRecordsMenuObjectsAndTheirChainedCalls) {
  game.Menu().ClearEvents();
  Navigator::Register("PlayMode")->Do("Bind", {}).Do("SetIndex", {std::string("write_pinyin.html")});
  Navigator::Register("replay")->Set("text", std::string("again"));
  Navigator::Set("unit", std::string("M3"));
  // The callback fails the test if it ever runs; the call must only be recorded.
  Navigator::Do("error", [] { ADD_FAILURE() << "the menu never calls back"; });
  EXPECT_EQ(game.Menu().Events(), (Strings{"Register playmode", "playmode.Do Bind", "playmode.Do SetIndex",
                                           "Register replay", "replay.Set text", "Set unit", "Do error"}));
  EXPECT_EQ(Navigator::Get<QEVUtils_1_0::MultiInputHelper>("multiinputhelper"), &game.Hub());
  EXPECT_EQ(Navigator::Get("playmode_ews"), nullptr);
  // Until something is provided under the name, Get finds nothing. The handle for playmode then
  // joins its own name and ews to playmode_ews.
  game.Menu().Provide("playmode_ews", &game.MenuCanvas());
  EXPECT_EQ(Navigator::Register("playmode")->Get("ews"), &game.MenuCanvas());
}

TEST_F(SupportTest, AJumpDropsTheStartActionsOfTheSceneLeftAndKeepsThoseOfTheSceneEntered) {
  const auto folder = platform::testing::TreeFromEnv("QEV_SOURCE_DIR") / "tests/games/fixtures/py03";
  ASSERT_TRUE(game.InstallBundleFolder("QEV2/v1.0.3/py03.ab", folder));
  int ran = 0;
  // Set in the scene being left, this action must be gone after the jump: one pending action
  // remains, the probe's, and ran stays 0.
  Navigator::Set("dialog_ok", std::function<void()>([&] { ++ran; }));
  Navigator::JumpToScene("GameSupport_Probe", false);
  ASSERT_TRUE(h.RunUntil([] { return !Navigator::IsJumping(); }, 60));
  h.RunFrames(2);
  EXPECT_EQ(h.engine().ActiveScene().Name(), "GameSupport_Probe");
  EXPECT_EQ(game.Menu().PendingOk(), 1u) << "the probe's own";
  EXPECT_EQ(game.Menu().PressOk(), 1);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(game.Menu().Events(), (Strings{"dialog_ok", "JumpToScene GameSupport_Probe", "dialog_ok", "OK"}));
}

TEST(SupportSeed, TheSameSeedDealsTheSameAndTheOptionsChooseIt) {
  auto deal = [](uint64_t seed) {
    // Each deal builds its own engine and fixture, so what the global generator returns depends on
    // the seed and not on an earlier deal.
    platform::testing::HeadlessEngine h;
    GameFixture game(h, {.seed = seed, .stand_in_root_scene = true});
    std::vector<int> cards;
    for (int i = 0; i < 8; ++i) cards.push_back(platform::Random::Global().UniformInt(0, 99));
    return cards;
  };
  EXPECT_EQ(deal(7), deal(7));
  EXPECT_NE(deal(7), deal(8));
}

class GameStoreTest : public GameServicesTest {};

TEST_F(GameStoreTest, AStartActionStoresAValueThatTheBackendThenHolds) {
  const int32_t account = LogInNewAccount();
  backend_->SetKeyData(account, "cards", R"(["ni"])");
  // Keeps the task of the second save so the test can poll it after the action has returned; the
  // first save's result is dropped.
  std::optional<platform::Task<void>> stored;
  Navigator::Set("dialog_ok", std::function<void()>([&] {
                   CacheHelper::SaveDataByListAdd(
                       "cards", {"hao"}, [] {}, [](std::exception_ptr) {});
                   stored = CacheHelper::SaveData(
                       "stars", R"({"2":3})", [] {}, [](std::exception_ptr) {});
                 }));
  ASSERT_EQ(Game().Menu().PressOk(), 1);
  ASSERT_TRUE(stored);
  ASSERT_TRUE(Pump([&] { return stored->IsDone(); }));
  // Only the stars save was waited for; this lets remaining work, such as the list add, finish
  // before the backend is read.
  Settle();
  EXPECT_EQ(backend_->KeyData(account, "stars"), R"({"2":3})");
  // The added item goes in front of the one already stored.
  EXPECT_EQ(backend_->KeyData(account, "cards"), R"(["hao","ni"])");
  EXPECT_EQ(&Game().Hub(), Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper"));
}

}  // namespace
}  // namespace games_test
