// The writing game played through a whole unit with the remote in the qev executable: headless and seeded, against
// the local backend on a free port, from the selection screen (unit 2's card, the video part's intro dialog, the
// part list) into the writing part, every round picked, to the next part. The seed fixes every round's deal, so the
// key script knows which button holds which picture; the log shows each deal and each judged pick. The screenshots
// stay in the build tree (tests/games/writing/unit_run/shots/) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/content.h"
#include "tests/app/support/qev_process.h"
#include "tools/backend/launcher.h"

namespace {

namespace fs = std::filesystem;

// The selection's second card (M2), its first part's intro dialog (a video), back for the part list and its second
// part, then the writing part's intro dialog.
constexpr const char* kIntoTheGame =
    "wait:RootScene@60,60:RightArrow,90:Return,wait:SingleVideo@60,30:Return,60:Escape,110:RightArrow,130:Return,"
    "wait:PY02_Jiayouzhan@60,30:Return";

// One round of M2 with seed 7: the deal (the pictures from the first button on), the presses (frames count from
// the frame the writing part is first active; each press waits for the mask of the one before), and the judged
// picks in order. The focus starts on the first button when the picking opens.
struct Round {
  const char* key;
  const char* deal;
  const char* presses;
  std::vector<const char*> picks;
};

const std::vector<Round>& Rounds() {
  static const std::vector<Round> rounds = {
      // Picking opens at 480: the second stroke first, the first stroke, a letter that is no part of "b", the
      // second stroke.
      {"b",
       "b_2 d_1 b_1",
       "600:Return,700:shot:writing-01-wrong-order,800:RightArrow,820:RightArrow,840:Return,"
       "900:shot:writing-02-first-stroke,1000:LeftArrow,1020:Return,1100:LeftArrow,1120:Return",
       {"pick 1 of 2: b_2 wrong order", "pick 1 of 2: b_1 in order", "pick 2 of 2: d_1 not a stroke",
        "pick 2 of 2: b_2 in order"}},
      // Opens at 2182: the first hump must come first, the other two in any order.
      {"m",
       "m_2 m_1 m_3 c_1",
       "2200:RightArrow,2220:Return,2360:LeftArrow,2380:Return,2460:RightArrow,2480:RightArrow,2500:Return",
       {"pick 1 of 3: m_1 in order", "pick 2 of 3: m_2 taken in any order", "pick 3 of 3: m_3 taken in any order"}},
      // Opens at 3382.
      {"o", "o_1 x_1", "3400:Return", {"pick 1 of 1: o_1 in order"}},
      // Opens at 4342: two strokes in order, then the dots either way round.
      {"v",
       "v_4 v_3 v_2 v_1 t_2",
       "4360:RightArrow,4375:RightArrow,4390:RightArrow,4410:Return,4540:LeftArrow,4560:Return,4690:LeftArrow,"
       "4705:LeftArrow,4720:Return,4800:RightArrow,4820:Return",
       {"pick 1 of 4: v_1 in order", "pick 2 of 4: v_2 in order", "pick 3 of 4: v_4 taken in any order",
        "pick 4 of 4: v_3 taken in any order"}},
      // Opens at 5942: the halves in any order.
      {"w",
       "w_1 k_2 w_2",
       "5960:RightArrow,5975:RightArrow,5990:Return,6070:LeftArrow,6085:LeftArrow,6100:Return",
       {"pick 1 of 2: w_2 taken in any order", "pick 2 of 2: w_1 taken in any order"}},
      // Opens at 7162: a letter a pick.
      {"zh",
       "zimu_h zimu_n zimu_z",
       "7180:RightArrow,7195:RightArrow,7210:Return,7340:LeftArrow,7355:LeftArrow,7370:Return",
       {"pick 1 of 2: zimu_z in order", "pick 2 of 2: zimu_h in order"}},
      // Opens at 8912.
      {"ang",
       "zimu_g zimu_n zimu_o zimu_a",
       "8930:RightArrow,8945:RightArrow,8960:RightArrow,8980:Return,9110:LeftArrow,9125:LeftArrow,9140:Return,"
       "9270:LeftArrow,9290:Return",
       {"pick 1 of 3: zimu_a in order", "pick 2 of 3: zimu_n in order", "pick 3 of 3: zimu_g in order"}},
      // Opens at 11432: "e" is no part of the key; the blue replay follows the last pick.
      {"yuan",
       "zimu_y zimu_a zimu_u zimu_e zimu_n",
       "11450:Return,11580:RightArrow,11595:RightArrow,11610:Return,11740:RightArrow,11760:Return,11840:LeftArrow,"
       "11855:LeftArrow,11870:Return,11990:shot:writing-03-three-letters,12000:RightArrow,12015:RightArrow,"
       "12030:RightArrow,12045:Return,12400:shot:writing-04-replay",
       {"pick 1 of 4: zimu_y in order", "pick 2 of 4: zimu_u in order", "pick 3 of 4: zimu_e not a stroke",
        "pick 3 of 4: zimu_a in order", "pick 4 of 4: zimu_n in order"}},
  };
  return rounds;
}

TEST(WritingUnitRun, FromTheSelectionThroughEveryRoundOfM2ToTheNextPart) {
  backend::Launcher backend({.asset_folder = platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "bundles"});
  const fs::path home = QEV_UNIT_RUN_FOLDER;
  fs::remove_all(home);
  fs::create_directories(home / "shots");
  std::string keys = kIntoTheGame;
  for (const Round& round : Rounds()) keys += std::string(",") + round.presses;
  const qev_test::QevRun run = qev_test::RunQev(
      QEV_EXECUTABLE, home,
      {"--headless", "--frames", "20000", "--seed", "7", "--keys", keys, "--shots", (home / "shots").string(),
       "--screenshot", (home / "shots" / "writing-05-next-part.png").string(), "--exit-at", "PY02_Section3",
       "--backend", "127.0.0.1:" + std::to_string(backend.Port()), "--backend-ca",
       backend::Launcher::CaFile().string()});
  ASSERT_EQ(run.status, 0) << "qev failed; its log is " << (home / "qev.log");

  size_t at = 0;
  // The next line at or after `at` that holds every fragment (an empty one is in every line).
  const auto expect_next = [&](const std::string& what, const std::string& a, const std::string& b = "",
                               const std::string& c = "") {
    const size_t found = qev_test::FindLine(run.lines, at, {a.c_str(), b.c_str(), c.c_str()});
    EXPECT_LT(found, run.lines.size()) << what << ": not in the log (in this order); see " << (home / "qev.log");
    if (found < run.lines.size()) at = found;
  };
  expect_next("unit 2 is confirmed", "Trace: 'click_class'", "class_02", "\"type\":1");
  expect_next("its bundle downloads", "DownloadAsset Done: \"QEV2/v1.0.3/py02.ab\"");
  expect_next("the video part is left for the part list", "Trace: 'class_out'", "class_02_01");
  expect_next("the writing part starts", "Trace: 'class_enter'", "class_02_02");
  for (size_t i = 0; i < Rounds().size(); ++i) {
    const Round& round = Rounds()[i];
    // A changed deal means the presses no longer meet the pictures they were written for.
    expect_next("round " + std::to_string(i) + "'s deal",
                "writing game: round " + std::to_string(i) + " \"" + round.key + "\" dealt " + round.deal);
    for (const char* pick : round.picks)
      expect_next(std::string(round.key) + " " + pick, "writing game: \"" + std::string(round.key) + "\" " + pick);
  }
  expect_next("the writing part ends", "Trace: 'class_out'", "class_02_02");
  expect_next("the next part is reached", "\"PY02_Section3\" is active; stopping");
  EXPECT_EQ(qev_test::FindLine(run.lines, 0, {"writing game: round 8"}), run.lines.size()) << "no round after the last";

  for (const char* shot : {"writing-01-wrong-order", "writing-02-first-stroke", "writing-03-three-letters",
                           "writing-04-replay", "writing-05-next-part"}) {
    const fs::path file = home / "shots" / (std::string(shot) + ".png");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_GT(fs::file_size(file), 10000u) << file << " looks empty";
  }
}

}  // namespace
