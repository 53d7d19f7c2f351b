// The quiz's scene documents and templates as the engine builds them: every field, reference, binding and asset
// they name exists.
#include <gtest/gtest.h>

#include "platform/scene/document.h"
#include "shell/navigator.h"
#include "tests/games/quiz/quiz_fixture.h"

namespace quiz_test {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class QuizDocumentsTest : public QuizTest {};

TEST_F(QuizDocumentsTest, EverySceneBuildsWithoutADocumentError) {
  // Done once, before the first row enters a unit.
  FillUnitInfos();
  struct Row {
    std::string scene;
    int unit;
  };
  // Unit 0 marks a scene started without entering a unit.
  const Row rows[] = {{"PY03_Quiz", 3},  {"PY04_Quiz", 4},     {"PY03_Summary", 3},   {"PY03_Matching", 3},
                      {"CommonGame", 3}, {"ExpandingPart", 3}, {"QEV_FLASH_CARD", 0}, {"Loading", 0}};
  for (const Row& row : rows) {
    if (row.unit > 0) EnterUnit(row.unit);
    // Cleared for each row, so an error is reported under the scene that caused it.
    h.log().Clear();
    ASSERT_TRUE(StartScene(row.scene)) << row.scene;
    h.RunFrames(2);
    // Only errors that name a scene document, a template or something not found fail the test.
    // Other errors in the log are let through, so this is no check for an empty log.
    for (const std::string& line : h.log().Lines(platform::LogLevel::Error))
      EXPECT_EQ(line.find(".scene.json"), std::string::npos) << row.scene << ": " << line;
    for (const std::string& line : h.log().Lines(platform::LogLevel::Error))
      EXPECT_EQ(line.find(".prefab"), std::string::npos) << row.scene << ": " << line;
    for (const std::string& line : h.log().Lines(platform::LogLevel::Error))
      EXPECT_EQ(line.find("not found"), std::string::npos) << row.scene << ": " << line;
  }
}

}  // namespace
}  // namespace quiz_test
