#pragma once
// The writing game's scene from the unit bundle py02, played over the games' test support, with stand-ins for the
// menu's play-mode controls: a phone-link server on a free loopback port serving content/www, the single- and
// double-mode buttons, the QR panel with its focus target and the quit question with its NO and OK, laid out on
// the menu canvas stand-in where the real menu has them. Main thread only; one fixture at a time.

#include <memory>
#include <string>
#include <vector>

#include "games/writing/game_controller.h"
#include "navigation/embedded_web_server.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/loopback_http.h"
#include "platform/ui/selectable.h"
#include "tests/games/support/game_fixture.h"

namespace writing_test {

// Voices of the scene and the table, each of a known length (seconds).
inline constexpr double kStrokeVoice = 0.8;
inline constexpr double kLetterVoice = 1.0;
inline constexpr double kFeedback = 0.5;
inline constexpr double kEnergy = 0.6;

class WritingFixture {
 public:
  struct Options {
    uint64_t seed = 1;
    std::string unit = "M2";
    // A table to stand for "Json/data_write" (empty: the built-in one).
    std::string table{};
  };
  explicit WritingFixture(platform::testing::HeadlessEngine& h) : WritingFixture(h, Options()) {}
  WritingFixture(platform::testing::HeadlessEngine& h, Options options);

  games_test::GameFixture& Game() { return game_; }
  // The scene's controller once it started (the load failed otherwise).
  PY_Jiayouzhan::GameController& C() const { return *PY_Jiayouzhan::GameController::_instance.Get(); }
  PY_Jiayouzhan::LinerenderAnimation& Animator() const { return *C().Animator(); }
  bool Loaded() const { return loaded_; }

  // The intro dialog's OK, then frames until the model animation of the round began.
  void Start();
  // Frames until picking is open in the current round (the navigator holds the answer buttons), at most `seconds`.
  bool UntilPicking(double seconds = 30);
  // Presses the answer button that shows the named picture (through its button, as a confirm key would).
  bool Pick(const std::string& picture);
  // The answer button showing the named picture, or nullptr.
  platform::GameObject* ButtonOf(const std::string& picture) const;
  // The pictures the shown answer buttons carry, in button order.
  std::vector<std::string> Dealt() const;
  // How many stroke drawers of the model show their whole stroke.
  int StrokesShown() const;
  // The names of the clips played so far on the controller's object, in order.
  std::vector<std::string> Played() const;

  // ---- the menu's play-mode stand-ins
  QEVUtils_1_0::EmbeddedWebServer& Server() const { return *server_; }
  platform::Button& Single() const { return *single_; }
  platform::Button& Double() const { return *double_; }
  platform::GameObject& QrPanel() const { return *qr_panel_; }
  platform::GameObject& QuitPanel() const { return *quit_panel_; }
  platform::Button& QuitOk() const { return *quit_ok_; }
  platform::Button& QuitNo() const { return *quit_no_; }
  // A request to the server, answered within the frames it takes.
  platform::testing::RawReply Http(const std::string& target, const std::string& method = "GET",
                                   const std::string& body = {});

 private:
  void MakePlayModeStandIns();

  platform::testing::HeadlessEngine& h_;
  games_test::GameFixture game_;
  bool loaded_ = false;
  QEVUtils_1_0::EmbeddedWebServer* server_ = nullptr;
  platform::Button* single_ = nullptr;
  platform::Button* double_ = nullptr;
  platform::GameObject* qr_panel_ = nullptr;
  platform::GameObject* quit_panel_ = nullptr;
  platform::Button* quit_ok_ = nullptr;
  platform::Button* quit_no_ = nullptr;
};

// A drawing of the key as the phone page sends it: its strokes moved into the page, y down, in whole units.
std::string DrawingOf(const std::string& key);

}  // namespace writing_test
