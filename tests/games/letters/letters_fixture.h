#pragma once
// What the letter games' suites share: a game fixture with the letter games registered and the unit bundles of
// units 5 and 6 installed, the shell's unit id and part unit set, a stand-in for the menu's hear-again button, and
// built-in tables of a test's own. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/game_object.h"
#include "platform/testing/headless_engine.h"
#include "platform/ui/selectable.h"
#include "tests/games/support/game_fixture.h"

namespace letters_test {

class LettersTest : public ::testing::Test {
 protected:
  LettersTest();
  ~LettersTest() override;

  // The shell's unit id and the part's unit ("M5"); an empty id stands for none chosen.
  void SetUnit(const std::string& unit_id);
  // Makes the built-in resource at path (without extension) read text, for tables that break the rules.
  void ProvideTable(std::string_view path, std::string_view text);
  // Loads the scene of an installed bundle; false when it does not load.
  bool Load(std::string_view scene);
  // The stand-in of the menu's hear-again button ("replay"), a button on the menu canvas.
  platform::Button& Replay() const { return *replay_; }
  // The remote-only check of a choice state: from the first focus that to_first_focus puts in place, the direction
  // keys reach every active, interactable button below page, the menu's hear-again button when with_replay and the
  // menu's controls named in menu_controls, and nothing else. The failure names what was missed and what was reached.
  ::testing::AssertionResult Reachable(const platform::GameObject& page, const std::function<void()>& to_first_focus,
                                       bool with_replay, const std::vector<platform::GameObject*>& menu_controls = {});
  // An object by path from an active root; the rest of the path may be inactive.
  platform::GameObject* Find(std::string_view path);

  platform::testing::HeadlessEngine h;
  games_test::GameFixture game{h};

 private:
  platform::Button* replay_ = nullptr;
};

}  // namespace letters_test
