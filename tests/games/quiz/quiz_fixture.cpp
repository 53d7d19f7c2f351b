/*
 * Puts the static state that quiz scenes read into a known form and starts the scenes on it.
 * Components and bundles come first, then a test enters a unit and, if needed, fills the unit
 * records, and only then loads a scene. The fixture's destructor clears the unit id, the records
 * and the static data for the next test.
 */
#include "tests/games/quiz/quiz_fixture.h"

#include "games/quiz/flash_cards/static_data.h"
#include "games/quiz/quiz_components.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"
#include "shell/root_scene.h"

namespace quiz_test {

void PrepareQuizContent(games_test::GameFixture& game, const std::vector<std::string>& bundles) {
  games::quiz::RegisterQuizComponents();
  for (const std::string& bundle : bundles) EXPECT_TRUE(game.InstallBundle(bundle)) << bundle;
  StaticData::Reset();
}

void EnterUnit(int unit, int part) {
  RootScene::MenuManager::unitID = "M" + std::to_string(unit);
  Navigator::Param = "M" + std::to_string(unit);
  // The location counts units from 0 while the ids count from 1: unit 4 is "M4" at location 3.
  Navigator::Location = {unit - 1, part};
}

void FillUnitInfos(int units) {
  RootScene::RootScene::unitinfos.clear();
  for (int lesson = 1; lesson <= units; ++lesson) {
    RootScene::RootScene::UnitInfo info;
    info.lesson = lesson;
    info.type = lesson == 4 ? RootScene::RootScene::kUnitReview : RootScene::RootScene::kTeachingUnit;
    info.title = "unit " + std::to_string(lesson);
    if (lesson == 4) info.items = {"zuanshi01", "zuanshi02"};
    RootScene::RootScene::unitinfos.push_back(info);
  }
}

platform::GameObject* Find(platform::testing::HeadlessEngine& h, std::string_view path) {
  return h.engine().Find(path);
}

std::vector<std::string> Played(platform::testing::HeadlessEngine& h, size_t from) {
  std::vector<std::string> names;
  const auto entries = h.audio().Entries();
  for (size_t i = from; i < entries.size(); ++i)
    if (entries[i].action == "play" || entries[i].action == "play once") names.push_back(entries[i].clip);
  return names;
}

QuizTest::QuizTest(const std::vector<std::string>& bundles) { PrepareQuizContent(game, bundles); }

bool QuizTest::StartScene(const std::string& name) {
  // GameFixture::LoadScene waits for the active scene's name, which the old copy of the same scene
  // would satisfy at once. Going through the root scene first makes the wait a real one.
  if (h.engine().ActiveScene().Name() == name && !game.LoadScene(Navigator::kRootScene)) return false;
  return game.LoadScene(name);
}

QuizTest::~QuizTest() {
  h.RunFrames(8);
  // Cleared only after the last frames, since objects still running in them may read the unit.
  RootScene::MenuManager::unitID.clear();
  RootScene::RootScene::unitinfos.clear();
  StaticData::Reset();
}

}  // namespace quiz_test
