#pragma once
// What the quiz games' suites share: the quiz components registered, the bundles of units 3 and 4 and the common
// bundle installed, a unit entered as the shell enters it, and lookups of a scene's objects and of what played.
// Main thread only; one fixture at a time.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/game_object.h"
#include "platform/testing/headless_engine.h"
#include "tests/games/support/game_fixture.h"

namespace quiz_test {

// The bundles the quiz's scenes and media come from.
inline const std::vector<std::string> kQuizBundles{"QEV2/v1.0.3/common.ab", "QEV2/v1.0.3/py03.ab",
                                                   "QEV2/v1.0.3/py04.ab"};
// Installs the bundles and registers the quiz's components; used by the fixtures below.
void PrepareQuizContent(games_test::GameFixture& game, const std::vector<std::string>& bundles = kQuizBundles);
// What the shell sets before a part of unit `unit` (from 1) runs: the unit id, the part's param and location.
void EnterUnit(int unit, int part = 0);
// The unit records of the selection screen for units 1 to `units`: unit 4 a review whose first item is
// "zuanshi01".
void FillUnitInfos(int units = 4);
// An active object of the running scene by path from a root ("Canvas/Panel"), or nullptr.
platform::GameObject* Find(platform::testing::HeadlessEngine& h, std::string_view path);
// The names of the clips that began to play (voices and one-shots), in order, since `from` entries of the log.
std::vector<std::string> Played(platform::testing::HeadlessEngine& h, size_t from = 0);

class QuizTest : public ::testing::Test {
 protected:
  explicit QuizTest(const std::vector<std::string>& bundles = kQuizBundles);
  // Loads the scene afresh (through the stand-in "RootScene" when it is the one running) and runs until it started.
  bool StartScene(const std::string& name);
  // Lets a jump begun at the end (Navigator::Next) finish before the engine goes.
  ~QuizTest() override;

  platform::testing::HeadlessEngine h;
  games_test::GameFixture game{h};
};

}  // namespace quiz_test
