#pragma once
// One game scene over a headless engine, as the shell would run it, for the games' tests. See README.md in this
// folder for a walk through; in short:
//
//   platform::testing::HeadlessEngine h;
//   games_test::GameFixture game(h);                    // menu, hub, seeded random, built-in resources
//   game.Voice("PY03/shuxue/Audios/tigan_1.mp3", 2.5);   // a voice of a known length
//   ASSERT_TRUE(game.InstallBundle("QEV2/v1.0.3/py03.ab"));
//   Navigator::Param = "M3";
//   ASSERT_TRUE(game.LoadScene("QEV_Math_Dati"));
//   game.Menu().PressOk();                              // the intro dialog's OK
//   game.Tap(platform::KeyCode::RightArrow);
//   game.Advance(1.5);
//   EXPECT_EQ(game.Menu().Count("Next"), 1);
//
// What the fixture sets up, and puts back when destroyed:
//   - clock: the engine's frames of 1/64 s, engine time and the audio clock advancing together (Advance);
//   - audio: the headless engine's null output, whose play log h.audio() keeps; clips named by Voice have the
//     length asked for, every other clip the length of its file;
//   - random: platform::Random::Global() seeded with Options::seed;
//   - menu: a RecordingMenu registered with the navigator facade; a persistent stand-in for the menu canvas
//     carrying its own event system and the input hub, reached as the menu object "MultiInputHelper", so
//     Navigator::Do("AttachCursorNavi", ...) and the keys work as with the real menu;
//   - resources: the built-in resources assembled at build time (tables, common media), the loader reset;
//     the components of the platform, the framework and the navigation layer registered for scene documents;
//   - a stand-in "RootScene" (an empty scene with a camera), so Navigator::Next at a game's end loads somewhere;
//   - usage traces: recorded, uploaded nowhere (GameServicesTest: to the local backend); class timing follows
//     Navigator::Location.
//
// Main thread only; one fixture at a time (the facade, the loader and the resources are process-wide).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "navigation/multi_input_helper.h"
#include "platform/assets/audio_clip.h"
#include "platform/input/key_code.h"
#include "platform/scene/game_object.h"
#include "platform/testing/headless_engine.h"
#include "tests/games/support/recording_menu.h"

namespace games_test {

class GameFixture {
 public:
  struct Options {
    uint64_t seed = 1;
    bool stand_in_root_scene = true;
    // Points the backend settings at a port where nobody listens, so traces go nowhere; false keeps the settings
    // the test made (GameServicesTest points them at the local backend).
    bool backend_nowhere = true;
  };
  explicit GameFixture(platform::testing::HeadlessEngine& h) : GameFixture(h, Options()) {}
  GameFixture(platform::testing::HeadlessEngine& h, Options options);
  ~GameFixture();
  GameFixture(const GameFixture&) = delete;
  GameFixture& operator=(const GameFixture&) = delete;

  RecordingMenu& Menu() { return *menu_; }
  QEVUtils_1_0::MultiInputHelper& Hub() const { return *hub_; }
  // The persistent stand-in of the menu canvas (a screen-overlay canvas; the hub and the cursor live below it).
  platform::GameObject& MenuCanvas() const { return *canvas_; }

  // ---- time
  // Runs whole frames of 1/64 s until at least seconds have passed (0: none).
  void Advance(double seconds);
  // Scaled engine seconds since the engine started.
  double Now() const;

  // ---- media
  // A silent voice of that length answering path (with or without its extension) wherever a game loads it from:
  // it wins over the bundles' clip of that path. Call before the scene that loads it starts.
  std::shared_ptr<platform::AudioClip> Voice(std::string_view path, double seconds);
  // The bundle built from content/bundles/<relative without ".ab">/ ("QEV2/v1.0.3/py03.ab"), placed in the cache
  // folder as a download leaves it and opened through its bundle filter, so the loader finds its media and
  // LoadScene its scenes. False (logged) when it is not there or does not open.
  bool InstallBundle(std::string_view relative);
  // The same with a bundle packed from a folder of the test's own (data that breaks the rules, media left out).
  bool InstallBundleFolder(std::string_view relative, const std::filesystem::path& folder);

  // ---- scenes
  // Loads the scene (registered, a built-in document registered by the test, or a document of an open bundle)
  // with the engine's plain loading and runs frames until it is active and its objects have started; false when
  // it does not load within max_frames.
  bool LoadScene(std::string_view name, int max_frames = 600);

  // ---- keys
  // Taps the key in the next frame and runs `frames` frames. A confirm key clicks the control under the hub's
  // pointer when the virtual button comes up, in the third frame.
  void Tap(platform::KeyCode key, int frames = 3);
  // The object under the hub's pointer that carries a button, or nullptr.
  platform::GameObject* Focused() const;
  // The shell's remote-only check (tests/shell/support/reachability.h) over the fixture's hub: from the page's
  // first focus, where to_first_focus puts it (placing the game's navigator, say), the four direction keys reach
  // every active, interactable button below page and nothing outside it. outside: buttons left out by name
  // (touch-only ones). Runs frames; the failure names what was not reached.
  ::testing::AssertionResult EveryControlReachable(const platform::GameObject& page,
                                                   const std::function<void()>& to_first_focus,
                                                   const std::vector<std::string>& outside = {});

 private:
  bool OpenInstalled(const std::filesystem::path& local);

  platform::testing::HeadlessEngine& h_;
  platform::GameObject* canvas_ = nullptr;
  QEVUtils_1_0::MultiInputHelper* hub_ = nullptr;
  std::unique_ptr<RecordingMenu> menu_;
  bool backend_nowhere_;
};

}  // namespace games_test
