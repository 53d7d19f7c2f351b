// The quiz games as a new child plays them in qev, headless, with a seeded deal and a key script, against the
// local backend: from the selection screen through unit 3's five parts (the maths quiz, its retry page, the summary,
// the matching game left through the part list, the extension page's two pages), then unit 4's quiz to its diamond
// and retry page, then the PK button through a contest and back to the card panel. The screenshots stay in the
// build tree (tests/app/quiz_run/) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/settings/settings.h"
#include "platform/testing/content.h"
#include "tests/app/support/qev_process.h"
#include "tools/backend/launcher.h"

namespace {

namespace fs = std::filesystem;

// Return and Right in turn, every 60 frames for `rounds` rounds: the child answers whatever is focused, and moves
// on through the pages that wait for Right.
std::string Answering(int rounds) {
  std::string keys;
  for (int i = 1; i <= rounds; ++i) {
    const int frame = 40 + i * 60;
    keys += "," + std::to_string(frame) + ":Return," + std::to_string(frame + 30) + ":RightArrow";
  }
  return keys;
}

TEST(QuizRun, UnitThreeUnitFourAndAContestFromTheSelectionScreen) {
  backend::Launcher backend({platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "bundles"});
  const fs::path home(QEV_QUIZ_RUN_FOLDER);
  fs::remove_all(home);
  fs::create_directories(home / "shots");
  // A diamond of an earlier unit, so unit 4's review opens once unit 3's quiz has given the other.
  platform::Paths::SetDataFolder(home / "data");
  platform::Settings::ResetDefault();
  platform::Settings::Default().SetString("key_data:diamonds", R"(["zuanshi02"])");
  platform::Settings::ResetDefault();

  const std::string keys =
      "wait:RootScene@90,90:RightArrow,110:RightArrow,140:Return,"
      "wait:PY03_Quiz@120,40:Return,700:shot:01-quiz" +
      Answering(400) +
      ",wait:PY03_Matching@120,30:shot:02-matching,60:Escape,90:RightArrow,120:Return,"
      // The extension page: a key wakes the remote, up twice to the go-on button, its two pages.
      "wait:ExpandingPart@60,600:A,640:UpArrow,680:UpArrow,720:shot:03-story,740:Return,900:shot:04-extension,"
      "960:Return,"
      "wait:RootScene@60,120:shot:05-after-unit3,150:RightArrow,180:Return,"
      // Unit 4's answers end before its retry page does (the seeded deal and the clips' lengths fix when), so no
      // answer reaches the selection screen.
      "wait:PY04_Quiz@120,40:Return" +
      Answering(192) +
      ",wait:RootScene@120,120:shot:06-after-unit4,"
      // Back to the first card, up to the menu row, along it to its last button, down to PK.
      "150:LeftArrow,180:LeftArrow,210:LeftArrow,240:UpArrow,270:RightArrow,300:RightArrow,330:RightArrow,"
      "360:RightArrow,390:RightArrow,420:DownArrow,480:Return,540:shot:07-card-panel,570:Return,"
      "wait:QEV_FLASH_CARD@60,1000:shot:08-contest" +
      Answering(40) + ",2500:Escape,wait:RootScene@60,120:shot:09-cards-won";
  const qev_test::QevRun run =
      qev_test::RunQev(QEV_EXECUTABLE, home,
                       {"--headless", "--frames", "90000", "--seed", "7", "--keys", keys, "--shots",
                        (home / "shots").string(), "--backend", "127.0.0.1:" + std::to_string(backend.Port()),
                        "--backend-ca", backend::Launcher::CaFile().string()});
  const fs::path log = home / "qev.log";
  ASSERT_EQ(run.status, 0) << "qev failed; its log is " << log;
  const std::vector<std::string>& lines = run.lines;

  struct Step {
    const char* what;
    std::initializer_list<const char*> fragments;
  };
  const Step steps[] = {
      {"the quiz", {"class_enter", "class_03_01"}},
      {"the retry page", {"class_enter", "class_03_02"}},
      {"the summary", {"class_enter", "class_03_03"}},
      {"the matching game", {"class_enter", "class_03_04"}},
      {"the extension page from the part list", {"class_enter", "class_03_05"}},
      {"its end", {"Next tttttttttttttt"}},
      {"the selection shows unit 3's diamond beside the earlier one", {"diamonds: ", "zuanshi01", "zuanshi02"}},
      {"and unit 3's stars", {"stars: {\"2\":"}},
      {"unit 4 opens", {"click_class", "class_04", "\"type\":1"}},
      {"its quiz", {"class_enter", "class_04_01"}},
      {"its diamond", {"diamond: zuanshi01"}},
      {"its retry page", {"class_enter", "class_04_02"}},
      {"the selection again", {"stars: {\"2\":", "\"3\":"}},
      {"the PK button", {"Trace: 'click_pk'"}},
      {"its card panel", {"PK panel: 0 cards"}},
      {"the contest", {"class_enter", "class_pk"}},
      {"the back key closes it", {"class_out", "class_pk"}},
      {"the card panel opens again", {"NavigateTo: PK_Panel"}},
  };
  size_t at = 0;
  for (const Step& step : steps) {
    const size_t found = qev_test::FindLine(lines, at, step.fragments);
    ASSERT_LT(found, lines.size()) << step.what << ": not in the log after line " << at << " (" << log << ")";
    at = found;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("Location invalid"), std::string::npos) << line;
    EXPECT_EQ(line.find("refused"), std::string::npos) << line;
  }
  for (const char* shot : {"01-quiz", "02-matching", "03-story", "04-extension", "05-after-unit3", "06-after-unit4",
                           "07-card-panel", "08-contest", "09-cards-won"}) {
    const fs::path file = home / "shots" / (std::string(shot) + ".png");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_GT(fs::file_size(file), 10000u) << file << " looks empty";
  }
}

}  // namespace
