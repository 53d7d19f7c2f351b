// The letter runner on the headless engine: the track's wraps, the character's 3D trigger notices, the run.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/letters/letter_runner/pq_game_logic.h"
#include "platform/anim/animator.h"
#include "platform/settings/settings.h"
#include "tests/games/letters/letters_fixture.h"

namespace letters_test {
namespace {

using platform::GameObject;
using platform::KeyCode;
using QEV_PQ_1_0::PQ_GameLogic;
using QEV_PQ_1_0::PQ_MoveBG;
using QEV_PQ_1_0::PQ_MoveBG1;
using QEV_PQ_1_0::PQ_Player;

constexpr double kVoice = 0.5;

// Fixture for the runner. The clip lengths set the pace of a run, because answers open and close
// around the voices. Tests wait for isCanClickKey, then ask RightKey or WrongKey for the key that
// suits the current tile.
class RunnerTest : public LettersTest {
 protected:
  RunnerTest() {
    for (const char* v : {"PQ_b", "PQ_p", "PQ_m", "PQ_f", "PQ_d", "PQ_t"})
      game.Voice(std::string("PY05/Audios/PQ/") + v + ".mp3", kVoice);
    game.Voice("Audios/pq/wrong.mp3", 0.4);
    game.Voice("Audios/pq/obstacle.mp3", 1.0);
    game.Voice("Audios/pq/sad.mp3", 1.0);
    game.Voice("Audios/pq/celebrate.mp3", 1.5);
  }
  PQ_GameLogic* Start() {
    if (!Load("PY05_PQ")) return nullptr;
    return h.engine().FindObjectOfType<PQ_GameLogic>();
  }
  // Compares the upper sign of the current tile with the wanted letter: a match means Up, anything
  // else Down. Tile and letter change with each question, so the key is worked out again every
  // time.
  KeyCode RightKey(PQ_GameLogic& g) {
    return PQ_GameLogic::SignText(PQ_GameLogic::Sign(g.tran_CurGround.Get(), 0)) == g.str_Cur ? KeyCode::UpArrow
                                                                                              : KeyCode::DownArrow;
  }
  KeyCode WrongKey(PQ_GameLogic& g) { return RightKey(g) == KeyCode::UpArrow ? KeyCode::DownArrow : KeyCode::UpArrow; }
  // Counts prompts by the PQ_ prefix, which leaves out the wrong, obstacle, sad and celebrate
  // voices.
  int LetterPlays() {
    int n = 0;
    for (const std::string& line : h.audio().Lines())
      if (line.find("play PQ_") == 0) ++n;
    return n;
  }
};

TEST_F(RunnerTest, ATileWrapsAtExactlyMinusOneTileWidthAndALayerOnlyPastIt) {
  ASSERT_NE(Start(), nullptr);
  PQ_MoveBG* tile = Find("Canvas/Track/Tile0")->GetComponent<PQ_MoveBG>();
  PQ_MoveBG1* layer = Find("Canvas/Sky")->GetComponent<PQ_MoveBG1>();
  // With their own updates off, tile and layer move only through the Step calls below, by exact
  // distances.
  tile->SetEnabled(false);
  layer->SetEnabled(false);
  int wraps = 0;
  tile->Event_ChangeLetter.AddListener([&] { ++wraps; });
  struct Case {
    // Start, distance, wraps and end. From -1620 by 300 gives -1920, which wraps by 3840 to 1920.
    // One unit less stays at -1919. From -1500 by 600 gives -2100 and then 1740, so the overshoot
    // of 180 is kept.
    float from;
    float moved;
    int wraps;
    float tile_after;
  } cases[] = {{-1620, 300, 1, 1920}, {-1619, 300, 0, -1919}, {-1500, 600, 1, 1740}};
  for (const Case& c : cases) {
    wraps = 0;
    tile->gameObject().SetLocalPosition({c.from, 0, 0});
    // Step takes seconds, so the distance is divided by the speed.
    tile->Step(c.moved / tile->speed_Move);
    EXPECT_EQ(wraps, c.wraps) << c.from;
    EXPECT_FLOAT_EQ(tile->gameObject().LocalPosition().x, c.tile_after) << c.from;
  }
  layer->gameObject().SetLocalPosition({-1880, 5, 0});
  layer->Step(40.0 / layer->speed_Move);
  EXPECT_FLOAT_EQ(layer->gameObject().LocalPosition().x, -1920) << "exactly -1920 stays";
  // One unit further is -1921, past the limit. The layer moves on by its width of 1920 to -1 and
  // keeps its height of 5.
  layer->Step(1.0 / layer->speed_Move);
  EXPECT_FLOAT_EQ(layer->gameObject().LocalPosition().x, -1);
  EXPECT_FLOAT_EQ(layer->gameObject().LocalPosition().y, 5);
  wraps = 0;
  // The factor scales the speed, so at zero even a long step leaves the tile where it is.
  tile->number = 0;
  tile->Step(10);
  EXPECT_EQ(wraps, 0) << "a stopped tile never wraps";
}

TEST_F(RunnerTest, TheTilesStayOneWidthApartAtTheirStartHeightThroughManyFastWraps) {
  PQ_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  GameObject* a = Find("Canvas/Track/Tile0");
  GameObject* b = Find("Canvas/Track/Tile1");
  a->SetLocalPosition({0, 12, 0});
  b->SetLocalPosition({1920, 12, 0});
  // pos_Start gets the same height as the tile itself, so a wrap that took its height from
  // anywhere else would break the checks for 12 below.
  a->GetComponent<PQ_MoveBG>()->pos_Start = {0, 12, 0};
  b->GetComponent<PQ_MoveBG>()->pos_Start = {1920, 12, 0};
  int wraps = 0;
  for (auto* tile : {a, b}) tile->GetComponent<PQ_MoveBG>()->Event_ChangeLetter.AddListener([&] { ++wraps; });
  for (float factor : {3.0f, 5.0f, 1.0f, 5.0f}) {
    g->BGState(true);
    g->SetGBNumber(factor);
    for (int frame = 0; frame < 64 * 6; ++frame) {
      h.RunFrames(1);
      // The tiles take turns in front, hence the absolute distance. It is checked on each frame,
      // because a wrap that dropped its overshoot would open a gap that grows at high speed.
      ASSERT_NEAR(std::abs(a->LocalPosition().x - b->LocalPosition().x), 1920, 0.01) << "frame " << frame;
      ASSERT_EQ(a->LocalPosition().y, 12);
      ASSERT_EQ(b->LocalPosition().y, 12);
    }
  }
  EXPECT_GT(wraps, 10);
}

TEST_F(RunnerTest, TheCharacterTellsWhatItRanIntoByTagAndName) {
  ASSERT_NE(Start(), nullptr);
  PQ_Player* player = Find("Canvas/Player")->GetComponent<PQ_Player>();
  // The river appears twice to show that isAnswerRight decides between jump and rush. The notice
  // that is not expected has to stay empty.
  struct Case {
    const char* obstacle;
    bool right;
    std::string jump, rush, state;
  } cases[] = {{"river", true, "3", "", "QEV_IP_pibbon_bance_tiao"},
               {"rock", true, "5", "", "QEV_IP_pibbon_bance_tiao"},
               {"river", false, "", "1", "QEV_IP_pibbon_bance_cuo2"},
               {"log", false, "", "0", "QEV_IP_pibbon_bance_shuai2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.obstacle) + (c.right ? " after a right answer" : " without one"));
    std::string jump, rush;
    // The listeners write to strings that live for one pass of the loop, so they are removed at
    // its end. Left in place, they would write to dead variables in the next pass.
    const auto j = player->OnJump.AddListener([&](const std::string& o) { jump = o; });
    const auto r = player->OnRushObstacle.AddListener([&](const std::string& o) { rush = o; });
    player->isAnswerRight = c.right;
    GameObject* obstacle = Find(std::string("Canvas/Track/Tile1/Obstacles/") + c.obstacle);
    obstacle->SetActive(true);
    // Putting the obstacle on the character makes the physics report the contact, so the real
    // trigger path is tested rather than a direct call.
    obstacle->SetPosition(player->gameObject().Position());
    h.RunFrames(3);  // one fixed step at least, then the notices
    EXPECT_EQ(jump, c.jump);
    EXPECT_EQ(rush, c.rush);
    EXPECT_EQ(player->GetComponent<platform::Animator>()->CurrentStateName(), c.state);
    // The contact has to end before the next case, or the following obstacle would meet a
    // character still touching this one.
    obstacle->SetActive(false);
    h.RunFrames(3);
    player->OnJump.RemoveListener(j);
    player->OnRushObstacle.RemoveListener(r);
  }
  EXPECT_TRUE(Find("Canvas/Crash")->ActiveSelf()) << "the crash effect of an ordinary obstacle";
  int succeeded = 0;
  player->OnSucceed.AddListener([&] { ++succeeded; });
  for (bool right : {true, false}) {
    player->isAnswerRight = right;
    GameObject* finish = Find("Canvas/Track/Tile0/Finish");
    // Shown and hidden again in each pass, so that the second pass is a new contact and counts as
    // well.
    finish->SetActive(true);
    finish->SetPosition(player->gameObject().Position());
    h.RunFrames(3);
    finish->SetActive(false);
    h.RunFrames(3);
  }
  EXPECT_EQ(succeeded, 2) << "the finish always succeeds";
}

TEST_F(RunnerTest, AWrapHidesEveryObstacleAndSwitchesTheRiversCapsuleBackOn) {
  ASSERT_NE(Start(), nullptr);
  GameObject* tile = Find("Canvas/Track/Tile1");
  GameObject* river = tile->FindChild("Obstacles/river");
  river->SetActive(true);
  // The state a tile can be in after a jump: the river visible, its capsule off and the signs
  // hidden. The wrap has to undo all three.
  river->GetComponent<platform::CapsuleCollider3D>()->SetEnabled(false);
  tile->FindChild("Signs")->SetActive(false);
  // One unit before the limit, so the short step that follows is enough to cause the wrap.
  tile->SetLocalPosition({-1919, 0, 0});
  tile->GetComponent<PQ_MoveBG>()->Step(0.01);
  EXPECT_TRUE(river->GetComponent<platform::CapsuleCollider3D>()->Enabled());
  for (GameObject* obstacle : tile->GetChild(0)->Children()) EXPECT_FALSE(obstacle->ActiveSelf());
  EXPECT_TRUE(tile->FindChild("Signs")->ActiveSelf());
  EXPECT_FALSE(tile->FindChild("Signs/Up/Glow")->ActiveSelf());
}

TEST_F(RunnerTest, TenRightAnswersReachTheFinishStoreTheFlagAndCallNextOnce) {
  PQ_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  auto* slider = g->slider.Get();
  for (int question = 0; question < PQ_GameLogic::kQuestions; ++question) {
    SCOPED_TRACE(question);
    ASSERT_TRUE(h.RunUntil([&] { return g->isCanClickKey; }, 64 * 30));
    // Done in the middle of the run, so that a wrong answer is also shown not to cost progress:
    // the remaining questions still reach the finish.
    if (question == 3) {  // a wrong answer closes the answers for the wrong sound, then the same letter again
      const std::string letter = g->str_Cur;
      game.Tap(WrongKey(*g), 1);
      EXPECT_FALSE(g->isCanClickKey);
      // The wrong sound lasts 0.4 s, so the answers have to open again within 64 frames, which is
      // one second.
      ASSERT_TRUE(h.RunUntil([&] { return g->isCanClickKey; }, 64));
      EXPECT_EQ(g->str_Cur, letter);
    }
    const int index = g->index_Ground;
    game.Tap(RightKey(*g), 1);
    // The index moves by exactly one for a right answer; the wrong one before it is already behind
    // when index is read.
    EXPECT_EQ(g->index_Ground, index + 1);
  }
  EXPECT_TRUE(Find("Canvas/Track/Tile0/End")->ActiveSelf()) << "the finish tile is dressed";
  ASSERT_TRUE(h.RunUntil([&] { return game.Menu().Count("Next") == 1; }, 64 * 40));
  EXPECT_NEAR(slider->Value(), 1.0, 1e-4);
  EXPECT_EQ(platform::Settings::Default().GetInt("M5_CommonGame_Done"), 1);
  // Three more seconds would show a second call of Next from the finish or the celebration.
  game.Advance(3);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
}

TEST_F(RunnerTest, ACrashRestartsTheRunAndTheOldQuestionNeverReachesTheNewOne) {
  PQ_GameLogic* g = Start();
  ASSERT_NE(g, nullptr);
  game.Menu().PressOk();
  ASSERT_TRUE(h.RunUntil([&] { return g->isCanClickKey; }, 64 * 5));
  // One right answer first, so that index 0 and an empty slider after the crash prove a reset and
  // not just an untouched start.
  game.Tap(RightKey(*g), 1);
  ASSERT_TRUE(h.RunUntil([&] { return g->index_Ground == 1 && g->isCanClickKey; }, 64 * 30));
  // No answer: the runner reaches the obstacle. Just before, a wrong answer leaves its reopening pending.
  ASSERT_TRUE(h.RunUntil(
      [&] {
        // There may be no current obstacle yet, and the handle is tested before its position is
        // read.
        GameObject* obstacle = g->tran_CurObs.Get();
        return obstacle && obstacle->Position().x - Find("Canvas/Player")->Position().x < 130;
      },
      64 * 30));
  // The reopening is due after the 0.4 s wrong sound, by which time the crash may have begun. It
  // must not open the answers of the new run.
  game.Tap(WrongKey(*g), 1);
  ASSERT_TRUE(h.RunUntil([&] { return g->isOnObstacke; }, 64 * 5));
  // From here on the log holds the sounds of the crash and the new run, which the counts below
  // rely on.
  h.audio().Clear();
  ASSERT_TRUE(h.RunUntil([&] { return !g->isOnObstacke; }, 64 * 5));
  EXPECT_EQ(g->index_Ground, 0);
  EXPECT_EQ(g->slider->Value(), 0);
  EXPECT_FALSE(Find("Canvas/Track/Tile0/End")->ActiveSelf());
  EXPECT_FALSE(g->isCanClickKey) << "closed until the new prompt's second play";
  // Pressed between the two plays of the new prompt. An accepted answer would raise the index to
  // 1.
  game.Tap(RightKey(*g), 1);
  EXPECT_EQ(g->index_Ground, 0) << "keys during the first play are ignored";
  ASSERT_TRUE(h.RunUntil([&] { return g->isCanClickKey; }, 64 * 5));
  EXPECT_EQ(LetterPlays(), 2) << "the new prompt twice, the old one never";
  for (const std::string& line : h.audio().Lines()) EXPECT_EQ(line.find("play wrong"), std::string::npos);
  // Up and Down in the same frame answer with the upper sign.
  const bool upper_right = RightKey(*g) == KeyCode::UpArrow;
  const int64_t next = h.Frame() + 1;
  // Both keys fall in one frame. If the upper sign is right the index goes to 1; if not, the
  // answer is wrong and it stays 0, even though Down was the right key.
  h.keys().Tap(next, KeyCode::UpArrow).Tap(next, KeyCode::DownArrow);
  h.RunFrames(2);
  EXPECT_EQ(g->index_Ground, upper_right ? 1 : 0);
}

TEST_F(RunnerTest, DataThatBreakTheRulesEndThePart) {
  struct Case {
    const char* what;
    std::string unit;
    std::string table;
  } cases[] = {
      {"no unit id, and no M9", "", R"({"M5": {}})"},
      {"three letters", "M5", R"({"M5": {"list_Letter": ["b","p","m"], "list_AudioName": ["b","p","m"]}})"},
      {"a letter twice", "M5", R"({"M5": {"list_Letter": ["b","p","m","b"], "list_AudioName": ["b","p","m","c"]}})"},
      {"voices short", "M5", R"({"M5": {"list_Letter": ["b","p","m","f"], "list_AudioName": ["b"]}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProvideTable("Json/data_PB_PQ", c.table);
    // The unit and the table have to be in place before the load that reads them.
    SetUnit(c.unit);
    game.Menu().ClearEvents();
    ASSERT_TRUE(Load("PY05_PQ"));
    h.RunFrames(2);
    EXPECT_EQ(game.Menu().Count("Next"), 1);
    EXPECT_EQ(game.Menu().Count("dialog_ok"), 0);
  }
}

}  // namespace
}  // namespace letters_test
