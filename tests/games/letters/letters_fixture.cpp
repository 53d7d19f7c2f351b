/*
 * Builds the world the letter suites run in, then loads scenes and answers questions about them.
 * The constructor registers the components, installs the bundles and hangs a replay button on the
 * menu canvas; a test then sets its unit, loads a scene and looks objects up by path. The chosen
 * unit sits in statics of the shell, so it has to be set before the scene that reads it loads, and
 * the destructor clears it so that nothing leaks into the next test.
 */
#include "tests/games/letters/letters_fixture.h"

#include <algorithm>

#include "games/letters/letter_games.h"
#include "platform/assets/resources.h"
#include "platform/assets/text_asset.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "tests/shell/support/reachability.h"

namespace letters_test {

LettersTest::LettersTest() {
  games::letters::RegisterLetterGameComponents();
  EXPECT_TRUE(game.InstallBundle("QEV2/v1.0.3/py05.ab"));
  EXPECT_TRUE(game.InstallBundle("QEV2/v1.0.3/py06.ab"));
  // Placed on the menu canvas rather than in a game scene, because tests go on using the button
  // after scenes have changed.
  platform::GameObject* replay = h.engine().CreateObject("replay", &game.MenuCanvas());
  replay->AddComponent<platform::RectTransform>()->Place({1, 1}, {-80, -80}, {96, 96});
  replay->AddComponent<platform::Image>();
  replay_ = replay->AddComponent<platform::Button>();
  game.Menu().Provide("replay", replay);
  SetUnit("M5");
}

LettersTest::~LettersTest() {
  RootScene::MenuManager::unitID.clear();
  Navigator::Param.reset();
}

void LettersTest::SetUnit(const std::string& unit_id) {
  RootScene::MenuManager::unitID = unit_id;
  // No unit is an unset Param, not one holding an empty string.
  if (unit_id.empty()) Navigator::Param.reset();
  else Navigator::Param = unit_id;
}

void LettersTest::ProvideTable(std::string_view path, std::string_view text) {
  platform::Resources::Provide<platform::TextAsset>(
      path, std::make_shared<platform::TextAsset>(std::string(path), platform::Bytes(text.begin(), text.end())));
}

::testing::AssertionResult LettersTest::Reachable(const platform::GameObject& page,
                                                  const std::function<void()>& to_first_focus, bool with_replay,
                                                  const std::vector<platform::GameObject*>& menu_controls) {
  shell_test::Reachability reach(h, game.Hub());
  std::vector<platform::GameObject*> expected = shell_test::Reachability::ActiveButtons(page);
  if (with_replay) expected.push_back(&replay_->gameObject());
  expected.insert(expected.end(), menu_controls.begin(), menu_controls.end());
  const std::vector<platform::GameObject*> reached = reach.Reach(to_first_focus);
  std::string missing, foreign, all;
  // The two lists are compared in both directions and without regard to order: a button the keys
  // miss and a button they should not reach both fail.
  for (platform::GameObject* o : expected)
    if (std::find(reached.begin(), reached.end(), o) == reached.end()) missing += " " + o->Name();
  for (platform::GameObject* o : reached) {
    all += " " + o->Name();
    if (std::find(expected.begin(), expected.end(), o) == expected.end()) foreign += " " + o->Name();
  }
  // An empty walk fails even when nothing was expected, so a focus that never took hold cannot
  // pass.
  if (missing.empty() && foreign.empty() && !reached.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << page.Name() << ": not reached:" << missing << "; reached outside:" << foreign
                                       << "; reached:" << all;
}

bool LettersTest::Load(std::string_view scene) {
  // A scene loaded again over itself: leave it first, so that nothing of the old one is found.
  if (h.engine().ActiveScene().Name() == scene && !game.LoadScene("RootScene")) return false;
  return game.LoadScene(scene);
}

platform::GameObject* LettersTest::Find(std::string_view path) {
  // Only the first slash splits: "Canvas/Game/X" looks for the root "Canvas" and then its child
  // path "Game/X". Without a slash the whole path is the root's name.
  const size_t slash = path.find('/');
  platform::GameObject* root = h.engine().Find(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->FindChild(path.substr(slash + 1));
}

}  // namespace letters_test
