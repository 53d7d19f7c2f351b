// Units 5 and 6 as a child plays them: qev itself, headless, seeded, driven by its key script against the local
// backend, from the selection screen into each unit, through each game by the remote (a few picks in each, the
// runner's two signs, one of which crashes it) and on through the menu's part list, back to the selection and out.
// The screenshots stay in the build tree (tests/games/letters/whole_run/shots/) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/content.h"
#include "tests/app/support/qev_process.h"
#include "tools/backend/launcher.h"

namespace {

namespace fs = std::filesystem;

// From the selection (unit 5 is four cards to the right: the review card sits between 4 and 5) through unit 5's
// four games, each left by the part list's next part (the last by the list's quit), then unit 6's three.
const char* const kScript =
    "wait:RootScene@60,60:shot:m5-selection,90:RightArrow,110:RightArrow,130:RightArrow,150:RightArrow,170:Return,"
    // The card machine: an initial, a final, the wheel's judgement.
    "wait:PY05_ZNDMMMF@60,40:shot:m5-card-dialog,60:Return,220:Return,350:shot:m5-card-initial,420:Return,"
    "700:shot:m5-card-judged,760:Escape,800:shot:m5-partlist,840:RightArrow,880:Return,"
    // The claw machine: a coin.
    "wait:PY05_Zhuawawa@60,40:Return,300:Return,400:shot:m5-claw-coin,620:shot:m5-claw-after,700:Escape,"
    "740:RightArrow,780:Return,"
    // The gold mine: a shot of the swinging claw.
    "wait:PY05_Wajinkuang@60,40:Return,160:Return,200:shot:m5-gold-shot,600:shot:m5-gold-after,660:Escape,"
    "700:RightArrow,740:Return,"
    // The runner: the upper sign, then the lower one.
    "wait:PY05_PQ@60,40:Return,190:UpArrow,350:shot:m5-run-up,700:DownArrow,900:shot:m5-run-down,960:Escape,"
    "1000:DownArrow,1040:Return,"
    // Back on the selection, the focus is on unit 5: unit 6 is next to it.
    "wait:RootScene@60,60:shot:m5-back,90:RightArrow,120:Return,"
    "wait:PY06_PickPineNuts@60,40:Return,420:Return,460:shot:m6-nuts-pick,700:shot:m6-nuts-after,760:Escape,"
    "800:RightArrow,840:Return,"
    "wait:PY06_PinyinZhentan@60,40:Return,300:Return,340:shot:m6-hunt-pick,600:shot:m6-hunt-after,660:Escape,"
    "700:RightArrow,740:Return,"
    "wait:PY06_PinyinCamera@60,40:Return,200:Return,240:shot:m6-photo-pick,600:shot:m6-photo-after,660:Escape,"
    "700:DownArrow,740:Return,"
    // Out: back opens the quit question, left is its yes.
    "wait:RootScene@60,60:shot:m6-back,100:Escape,140:LeftArrow,180:Return";

TEST(LetterUnitsWholeRun, FromTheSelectionThroughEveryGameOfUnitsFiveAndSixAndOut) {
  backend::Launcher backend({platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "bundles"});
  const fs::path home = QEV_LETTERS_RUN_FOLDER;
  fs::remove_all(home);
  fs::create_directories(home / "shots");
  const qev_test::QevRun run =
      qev_test::RunQev(QEV_EXECUTABLE, home,
                       {"--headless", "--frames", "40000", "--seed", "7", "--keys", kScript, "--shots",
                        (home / "shots").string(), "--backend", "127.0.0.1:" + std::to_string(backend.Port()),
                        "--backend-ca", backend::Launcher::CaFile().string()});
  ASSERT_EQ(run.status, 0) << "qev failed; its log is " << (home / "qev.log");

  // Every wait of the script was met (each game's scene became active), else qev failed. Each part entered in order,
  // from the bundle downloaded once per unit, and the child leaving at the end.
  struct Step {
    const char* what;
    std::initializer_list<const char*> fragments;
  };
  const Step steps[] = {
      {"the card machine", {"Trace: 'class_enter'", "class_05_01"}},
      {"unit 5's bundle", {"DownloadAsset Done: \"QEV2/v1.0.3/py05.ab\""}},
      {"the claw machine", {"Trace: 'class_enter'", "class_05_02"}},
      {"the gold mine", {"Trace: 'class_enter'", "class_05_03"}},
      {"the runner", {"Trace: 'class_enter'", "class_05_04"}},
      {"pine nuts", {"Trace: 'class_enter'", "class_06_01"}},
      {"unit 6's bundle", {"DownloadAsset Done: \"QEV2/v1.0.3/py06.ab\""}},
      {"the letter hunt", {"Trace: 'class_enter'", "class_06_02"}},
      {"the photo game", {"Trace: 'class_enter'", "class_06_03"}},
      {"the child leaves", {"Trace: 'page_exit'", "\"exit_info\":\"yes\""}},
  };
  size_t at = 0;
  for (const Step& step : steps) {
    at = qev_test::FindLine(run.lines, at, step.fragments);
    ASSERT_LT(at, run.lines.size()) << step.what << ": not in the log (in this order)";
  }
  for (const std::string& line : run.lines)
    for (const char* fault : {"unknown component type", "exception", "the part ends", "Location invalid", "no back"})
      EXPECT_EQ(line.find(fault), std::string::npos) << line;
  for (const char* shot : {"m5-card-judged", "m5-claw-coin", "m5-gold-shot", "m5-run-up", "m5-run-down", "m5-back",
                           "m6-nuts-pick", "m6-hunt-pick", "m6-photo-pick", "m6-back"}) {
    const fs::path file = home / "shots" / (std::string(shot) + ".png");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_GT(fs::file_size(file), 10000u) << file << " looks empty";
  }
}

}  // namespace
