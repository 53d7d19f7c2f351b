// What the games rely on of focus navigation, as a game drives its own grid navigator on the shell's hub: answer
// panels filled and laid out again by the game, focus put on an answer from code, the navigator switched off
// while feedback plays, the frame hidden without losing keys, and the hub's key sets read directly.
#include <gtest/gtest.h>

#include "navigation/row_major_navi.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "tests/navigation/nav_fixture.h"

namespace nav_test {
namespace {

using QEVUtils_1_0::RowMajorNavi;
using Rows = std::vector<std::vector<std::string>>;

// A game's answer panel: the cursor has its move sound, the navigator is on top of the hub.
struct AnswerPanel {
  explicit AnswerPanel(NavFixture& f) : f(f) {
    auto* sound = f.cursor->AddComponent<platform::AudioSource>();
    sound->SetClip(platform::AudioClip::Silent("cursor_move", 0.1));
    platform::Engine::ConstructionBatch batch(f.h.engine());
    navi = f.h.engine().CreateObject("Game")->AddComponent<RowMajorNavi>();
  }
  // Replaces the targets, as games do before laying out the rows.
  void Fill(const std::vector<std::pair<std::string, Vec2>>& answers) {
    navi->_targets.clear();
    for (const auto& [name, at] : answers) navi->_targets.push_back(f.Target(name, at)->SelfHandle());
  }
  Rows Layout() const {
    Rows rows;
    for (const auto& row : navi->Items()) {
      rows.emplace_back();
      for (const auto& item : row) rows.back().push_back(item.target->Name());
    }
    return rows;
  }
  int MoveSounds() const {
    int n = 0;
    for (const auto& e : f.h.audio().Entries()) n += e.clip == "cursor_move";
    return n;
  }
  std::string Focused() const {
    for (const auto& row : navi->Items())
      for (const auto& item : row)
        if (item.pos == f.hub->GetPos()) return item.target->Name();
    return "";
  }
  NavFixture& f;
  RowMajorNavi* navi;
};

TEST(GameNavigation, ARefilledPanelIsLaidOutAgainAndFocusedOnAnAnswerFromCode) {
  NavFixture f;
  AnswerPanel panel(f);
  panel.Fill({{"q1", {300, 400}}, {"q2", {600, 402}}});
  panel.navi->SuperAutoNavi(10);
  f.hub->AttachNavi(panel.navi);
  EXPECT_EQ(panel.Layout(), (Rows{{"q1", "q2"}}));

  // The next question: six answers in two rows, handed over in no particular order.
  panel.Fill({{"b3", {900, 200}},
              {"a1", {300, 500}},
              {"b1", {300, 205}},
              {"a3", {900, 498}},
              {"b2", {600, 200}},
              {"a2", {600, 500}}});
  panel.navi->_auto_navi_rows = 2;
  panel.navi->Reload();
  EXPECT_EQ(panel.Layout(), (Rows{{"a1", "a2", "a3"}, {"b1", "b2", "b3"}}));
  panel.navi->SetPos(f.h.engine().Find("Canvas/b2"));
  EXPECT_EQ(std::make_pair(panel.navi->CurRow(), panel.navi->CurCol()), std::make_pair(1, 1));
  EXPECT_EQ(panel.Focused(), "b2");
  EXPECT_EQ(panel.MoveSounds(), 0) << "a placement by code plays no move sound";
  f.Tap(KeyCode::UpArrow);
  EXPECT_EQ(panel.Focused(), "a2");
  EXPECT_EQ(panel.MoveSounds(), 1);
  f.Tap(KeyCode::D);
  EXPECT_EQ(panel.Focused(), "a3");
  panel.navi->SuperAutoNavi(100);
  EXPECT_EQ(panel.Layout(), (Rows{{"a1", "a2", "a3"}, {"b1", "b2", "b3"}})) << "a wider tolerance, the same rows";
}

TEST(GameNavigation, APlacementFromCodeLeavesMouseModeAlone) {
  NavFixture f;
  AnswerPanel panel(f);
  panel.Fill({{"a", {300, 400}}, {"b", {600, 400}}});
  panel.navi->Reload();
  f.hub->AttachNavi(panel.navi);
  f.MovePointer({50, 50});
  f.MovePointer({200, 200});
  ASSERT_FALSE(f.hub->IsMouseIdle());
  panel.navi->SetPos(f.h.engine().Find("Canvas/b"));
  EXPECT_FALSE(f.hub->IsMouseIdle());
  f.Tap(KeyCode::LeftArrow);
  EXPECT_TRUE(f.hub->IsMouseIdle()) << "a key step returns to remote mode";
}

TEST(GameNavigation, WhileFeedbackPlaysTheGamesNavigatorIsOffAndComesBackWhereItWas) {
  NavFixture f;
  AnswerPanel panel(f);
  panel.Fill({{"a", {300, 400}}, {"b", {600, 400}}, {"c", {900, 400}}});
  panel.navi->Reload();
  f.hub->AttachNavi(panel.navi);
  f.Tap(KeyCode::RightArrow);
  ASSERT_EQ(panel.Focused(), "b");

  panel.navi->SetEnabled(false);
  f.Tap(KeyCode::RightArrow);
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(panel.navi->CurCol(), 1) << "no focus moves while off";
  EXPECT_TRUE(f.cursor->ActiveSelf());
  f.h.RunFrames(26);  // 0.4 s after it went off
  EXPECT_FALSE(f.cursor->ActiveSelf());

  f.hub->SetPos(Vec2{10, 10}, false);
  panel.navi->SetEnabled(true);
  EXPECT_EQ(panel.Focused(), "b") << "back on its own cell";
  EXPECT_TRUE(f.cursor->ActiveSelf());
}

TEST(GameNavigation, AHiddenFrameKeepsTheFocusAndTheKeys) {
  NavFixture f;
  AnswerPanel panel(f);
  panel.Fill({{"a", {300, 400}}, {"b", {600, 400}}});
  panel.navi->Reload();
  f.hub->AttachNavi(panel.navi);
  panel.navi->HideCursor(0);
  EXPECT_FALSE(f.cursor->ActiveSelf());
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(panel.Focused(), "b");
  panel.navi->ShowCursor();
  EXPECT_TRUE(f.cursor->ActiveSelf());
}

TEST(GameNavigation, TheHubsKeySetsAreReadInTheFrameAKeyWentDown) {
  using QEVUtils_1_0::MultiInputHelper;
  struct Row {
    KeyCode key;
    bool up, down;
  };
  const Row rows[] = {{KeyCode::UpArrow, true, false},
                      {KeyCode::W, true, false},
                      {KeyCode::DownArrow, false, true},
                      {KeyCode::S, false, true},
                      {KeyCode::LeftArrow, false, false}};
  for (const Row& row : rows) {
    NavFixture f;
    bool up = false, down = false, up_later = false;
    f.h.keys().Tap(2, row.key, 3);
    f.h.RunFrames(2);
    up = MultiInputHelper::GetKeyDown(MultiInputHelper::UP_KEYS);
    down = MultiInputHelper::GetKeyDown(MultiInputHelper::DOWN_KEYS);
    f.h.RunFrames(1);
    up_later = MultiInputHelper::GetKeyDown(MultiInputHelper::UP_KEYS);
    EXPECT_EQ(up, row.up) << static_cast<int>(row.key);
    EXPECT_EQ(down, row.down) << static_cast<int>(row.key);
    EXPECT_FALSE(up_later) << "held, not down again";
  }
}

}  // namespace
}  // namespace nav_test
