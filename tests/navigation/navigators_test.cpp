/*
 * Tests two navigators that move the hub's pointer between targets: one arranges them in rows, the
 * other picks the next one by a cost per direction. The helpers Grid, SixCells and Free create a
 * navigator and fill its target list; the list takes effect once the navigator reloads or splits
 * it. A navigator reacts to keys and placements while it is active in the hub's stack, so most key
 * tests attach it first. Results are read as row and column or index, and as the hub's pointer
 * position.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "navigation/dynamic_navi.h"
#include "navigation/row_major_navi.h"
#include "platform/audio/audio_source.h"
#include "tests/navigation/nav_fixture.h"

namespace nav_test {
namespace {

using QEVUtils_1_0::DummyNavi;
using QEVUtils_1_0::DynamicNavi;
using QEVUtils_1_0::RowMajorNavi;
using Handle = platform::Handle<GameObject>;

// Counts the start entries of one clip in the audio log; each comparison adds 0 or 1, so other
// clips and other actions do not count.
int Plays(const platform::NullAudioOutput& audio, const std::string& clip) {
  int n = 0;
  for (const auto& e : audio.Entries()) n += e.action == "play" && e.clip == clip;
  return n;
}

// Add and Gap only extend the target list. The rows stay as they were until the test calls Reload,
// ManualNavi or one of the automatic splits.
struct Grid {
  explicit Grid(NavFixture& f) : f(f) {
    platform::Engine::ConstructionBatch batch(f.h.engine());
    navi = f.h.engine().CreateObject("Grid")->AddComponent<RowMajorNavi>();
  }
  GameObject* Add(const std::string& name, Vec2 at) {
    GameObject* t = f.Target(name, at);
    navi->_targets.push_back(t->SelfHandle());
    return t;
  }
  // Appends an empty handle, which ManualNavi reads as the end of a row.
  void Gap() { navi->_targets.push_back(Handle()); }
  // Rows as lists of target names.
  std::vector<std::vector<std::string>> Rows() const {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : navi->Items()) {
      rows.emplace_back();
      for (const auto& item : row) rows.back().push_back(item.target->Name());
    }
    return rows;
  }
  NavFixture& f;
  RowMajorNavi* navi;
};

using Rows = std::vector<std::vector<std::string>>;

// In the first two cases the only gap is 10 or 9 px, and 10 is just enough to split. The third
// shows that this is not the whole rule: beside a gap of 200, a gap of 10 no longer splits. With
// two rows asked for, the gaps of 50 and 350 are compared and the cut goes at 350.
TEST(GridSplit, RowsAreFoundFromTheVerticalGaps) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Vec2>> targets;
    int rows;  // AutoNavi(rows); 0: SuperAutoNavi(10)
    Rows expected;
  };
  const Case cases[] = {
      {"10 px apart: two rows", {{"a", {100, 500}}, {"b", {200, 490}}}, 0, {{"a"}, {"b"}}},
      {"9 px apart: one row", {{"a", {100, 500}}, {"b", {200, 491}}}, 0, {{"a", "b"}}},
      {"gaps 200 and 10", {{"a", {100, 500}}, {"b", {100, 300}}, {"c", {200, 290}}}, 0, {{"a"}, {"b", "c"}}},
      {"rows sorted by x", {{"r", {300, 200}}, {"l", {100, 205}}, {"m", {200, 200}}}, 0, {{"l", "m", "r"}}},
      {"five rows asked of three", {{"a", {100, 500}}, {"b", {100, 400}}, {"c", {100, 300}}}, 5, {{"a"}, {"b"}, {"c"}}},
      {"two rows at the widest gap", {{"a", {100, 500}}, {"b", {100, 450}}, {"c", {100, 100}}}, 2, {{"a", "b"}, {"c"}}},
  };
  for (const Case& c : cases) {
    NavFixture f;
    Grid g(f);
    for (const auto& [name, at] : c.targets) g.Add(name, at);
    if (c.rows > 0) g.navi->AutoNavi(c.rows);
    else g.navi->SuperAutoNavi(10);
    EXPECT_EQ(g.Rows(), c.expected) << c.what;
  }
}

// Leading and doubled empty entries make no empty rows, and the last row needs no end mark.
// Positions play no part here: A and B are 800 px apart in both directions and still share a row.
TEST(GridSplit, ManualRowsEndAtEmptyEntries) {
  NavFixture f;
  Grid g(f);
  g.Gap();
  g.Add("A", {100, 100});
  g.Add("B", {900, 900});
  g.Gap();
  g.Add("C", {0, 0});
  g.Gap();
  g.Gap();
  g.Add("D", {5, 5});
  g.navi->ManualNavi();
  EXPECT_EQ(g.Rows(), (Rows{{"A", "B"}, {"C"}, {"D"}}));
}

// The focus point comes from the child at (130, 80), not from the target's own place at (100,
// 100), so a control can choose where the pointer lands on it.
TEST(GridSplit, FocusPointIsTheCursorPositionChild) {
  NavFixture f;
  Grid g(f);
  GameObject* t = g.Add("T", {100, 100});
  GameObject* point = f.h.engine().CreateObject("cursorposition", t);
  point->SetPosition({130, 80, 0});
  g.navi->Reload();
  EXPECT_EQ(g.navi->Items()[0][0].pos, (Vec2{130, 80}));
}

// Two rows of three, attached and active. Row 0 is the upper one, at y 500, because screen y grows
// upward; the columns are at x 100, 200 and 300.
struct SixCells {
  explicit SixCells(NavFixture& f) : g(f) {
    for (float y : {500.0f, 200.0f})
      for (float x : {100.0f, 200.0f, 300.0f}) g.Add(std::to_string(int(x)) + "," + std::to_string(int(y)), {x, y});
    g.navi->Reload();
    f.hub->AttachNavi(g.navi);
  }
  Grid g;
};

TEST(GridKeys, UpDownGoToTheNearestXAndEverythingWraps) {
  NavFixture f;
  SixCells six(f);
  RowMajorNavi* n = six.g.navi;
  ASSERT_EQ(six.g.Rows().size(), 2u);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{100, 500})) << "activation places the pointer on the current cell";
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{200, 500}));
  f.Tap(KeyCode::DownArrow);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{200, 200}));
  f.Tap(KeyCode::S);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{200, 500})) << "down from the last row wraps to the top";
  // Moves from (200, 500) to the row's end at (300, 500), so that the next key has to cross into
  // the row below.
  f.Tap(KeyCode::D);
  f.Tap(KeyCode::PageDown);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{100, 200})) << "next from a row's end goes to the next row's start";
  n->SetPos(0, 0);
  f.Tap(KeyCode::LeftArrow);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{300, 200})) << "previous from the very first cell goes to the very last";
  f.Tap(KeyCode::UpArrow);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{300, 500})) << "the up arrow counts as up, not previous";
}

// With a single row, up wraps onto that same row and picks the nearest x, which is the current
// cell.
TEST(GridKeys, OneLineStaysOnTheSameCellForUpAndDown) {
  NavFixture f;
  Grid g(f);
  g.Add("a", {100, 300});
  g.Add("b", {200, 300});
  g.navi->Reload();
  f.hub->AttachNavi(g.navi);
  f.Tap(KeyCode::RightArrow);
  f.Tap(KeyCode::UpArrow);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{200, 300}));
  EXPECT_EQ(g.navi->CurRow(), 0);
}

TEST(GridSetPos, NearestCellFirstOfEqualsAndOnlyWhileActive) {
  NavFixture f;
  SixCells six(f);
  RowMajorNavi* n = six.g.navi;
  // Both (100, 500) and (200, 500) are 50 px away, so the tie goes to column 0.
  n->SetPos(Vec2{150, 500});
  EXPECT_EQ(n->CurCol(), 0) << "exactly between two cells: the one met first";
  n->SetPos(Vec2{290, 210});
  EXPECT_EQ(std::make_pair(n->CurRow(), n->CurCol()), std::make_pair(1, 2));
  // With two rows and three columns, row 7 becomes 1 and column -3 becomes 0.
  n->SetPos(7, -3);
  EXPECT_EQ(std::make_pair(n->CurRow(), n->CurCol()), std::make_pair(1, 0)) << "clamped into the grid";

  auto* blocker = f.h.engine().CreateObject("Blocker")->AddComponent<DummyNavi>();
  f.hub->AttachNavi(blocker);
  // The blocker is on top, so neither this placement nor the key after it may change the cell. It
  // stays at (1, 0), and the grid puts the pointer back there when the blocker leaves.
  n->SetPos(0, 2);
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(std::make_pair(n->CurRow(), n->CurCol()), std::make_pair(1, 0)) << "inactive: no placement, no keys";
  f.hub->DetachNavi(blocker);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{100, 200})) << "reactivated: back on its current cell";
}

// The grid has no cells at all, so there is nothing to clamp to; placements and keys have to
// return without touching the pointer.
TEST(GridSetPos, EmptyGridIgnoresKeysAndPlacements) {
  NavFixture f;
  Grid g(f);
  f.hub->AttachNavi(g.navi);
  g.navi->SetPos(0, 0);
  f.Tap(KeyCode::DownArrow);
  EXPECT_TRUE(g.navi->Items().empty());
  EXPECT_EQ(f.hub->GetPos(), (Vec2{0, 0}));
}

// The two targets left are (100, 500) and (200, 500), so row 1 is gone while the current cell
// still names it. The next key has to bring the cell into range before using it as an index.
TEST(GridKeys, AShrunkGridBringsTheCellBackIntoRange) {
  NavFixture f;
  SixCells six(f);
  six.g.navi->SetPos(1, 2);
  six.g.navi->_targets.resize(2);
  six.g.navi->Reload();  // one row of two: the current cell (1, 2) is outside
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(std::make_pair(six.g.navi->CurRow(), six.g.navi->CurCol()), std::make_pair(0, 1));
}

// The delay leaves time for a following navigator to take over without the cursor blinking. In the
// second half the next grid is attached right after the first is disabled, and 40 frames, 0.625 s,
// later the cursor still shows.
TEST(GridLifecycle, DisablingTheTopHidesTheCursorOnlyLaterAndNotIfAVisibleOneIsOnTopByThen) {
  NavFixture f;
  SixCells six(f);
  ASSERT_TRUE(f.cursor->ActiveSelf());
  six.g.navi->SetEnabled(false);
  f.h.RunFrames(20);  // 0.3125 s
  EXPECT_TRUE(f.cursor->ActiveSelf());
  f.h.RunFrames(8);
  EXPECT_FALSE(f.cursor->ActiveSelf());
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(six.g.navi->CurCol(), 0) << "a disabled navigator moves no focus";

  six.g.navi->SetEnabled(true);
  EXPECT_TRUE(f.cursor->ActiveSelf());
  six.g.navi->SetEnabled(false);
  Grid next(f);
  next.Add("n", {640, 360});
  next.navi->Reload();
  f.hub->AttachNavi(next.navi);
  f.h.RunFrames(40);
  EXPECT_TRUE(f.cursor->ActiveSelf());
}

// HideCursor is called while no hub is linked. The navigator has to remember the wish, and the hub
// applies it on attaching.
TEST(GridLifecycle, CursorWishOfADetachedNavigatorIsHonouredWhenAttached) {
  NavFixture f;
  Grid g(f);
  g.Add("a", {100, 100});
  g.navi->Reload();
  g.navi->HideCursor(0);
  EXPECT_FALSE(g.navi->IsAttached());
  f.hub->AttachNavi(g.navi);
  EXPECT_FALSE(f.cursor->ActiveSelf());
  g.navi->ShowCursor();
  EXPECT_TRUE(f.cursor->ActiveSelf());
}

TEST(ArgMin, FirstSmallestWinsAndNaNSortsLowest) {
  EXPECT_EQ(RowMajorNavi::ArgMin(std::vector<float>{3, 1, 1, 2}), 1);
  // A plain less-than comparison would pass over NaN and return index 2.
  EXPECT_EQ(RowMajorNavi::ArgMin(std::vector<float>{3, NAN, 1}), 1);
  EXPECT_THROW(RowMajorNavi::ArgMin(std::vector<float>{}), std::invalid_argument);
}

struct Free {
  explicit Free(NavFixture& f) : f(f) {
    platform::Engine::ConstructionBatch batch(f.h.engine());
    navi = f.h.engine().CreateObject("Free")->AddComponent<DynamicNavi>();
  }
  // Reloads after each target, so indices follow the order of adding. A target gets a CursorEvent
  // only when a counter is passed, and that counter must outlive the navigator's use because the
  // listener keeps its address.
  GameObject* Add(const std::string& name, Vec2 at, int* selections = nullptr) {
    GameObject* t = f.Target(name, at);
    if (selections)
      t->AddComponent<QEVUtils_1_0::CursorEvent>()->eventOnSelect.AddListener([selections] { ++*selections; });
    navi->_targets.push_back(t->SelfHandle());
    navi->Reload();
    return t;
  }
  NavFixture& f;
  DynamicNavi* navi;
};

// Direction 3 is right and 0 is up. The second value fits 50 ahead plus 8 times 40 sideways.
// Behind, the distance is subtracted from a million, so the farthest item is the cheapest one
// there, which is what makes wrapping reach the far end.
TEST(DirectionalCost, AheadCostsDistancePlusSidewaysPenaltyAndBehindAMillionMore) {
  EXPECT_FLOAT_EQ(DynamicNavi::Cost(3, {0, 0}, {100, 0}), 100);
  EXPECT_FLOAT_EQ(DynamicNavi::Cost(3, {0, 0}, {50, 40}), 370);
  EXPECT_FLOAT_EQ(DynamicNavi::Cost(3, {500, 0}, {300, 0}), 1000000 - 200);
  EXPECT_FLOAT_EQ(DynamicNavi::Cost(3, {500, 0}, {500, 0}), 1000000);
  EXPECT_FLOAT_EQ(DynamicNavi::Cost(0, {0, 0}, {0, 10}), 10) << "screen y grows upward";
}

TEST(DirectionalKeys, MovesAlongTheLineAndWrapsWhenNothingLiesAhead) {
  NavFixture f;
  Free n(f);
  int on_500 = 0;
  n.Add("100", {100, 300});
  n.Add("300", {300, 300});
  n.Add("500", {500, 300}, &on_500);
  f.hub->AttachNavi(n.navi);
  n.navi->SetPos(1);
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(n.navi->CurIndex(), 2);
  EXPECT_EQ(on_500, 1);
  // Nothing lies to the right of 500. The item at 100 costs 1000000 - 400, the one at 300 costs
  // 1000000 - 200 and the current one 1000000, so the focus goes to index 0.
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(n.navi->CurIndex(), 0) << "wraps to the far end";
  f.Tap(KeyCode::LeftArrow);
  EXPECT_EQ(n.navi->CurIndex(), 2);
  EXPECT_EQ(on_500, 2);
}

TEST(DirectionalKeys, SingleItemIsReselectedWithSoundAndNoticeEveryTime) {
  NavFixture f;
  f.cursor->AddComponent<platform::AudioSource>()->SetClip(platform::AudioClip::Tone("move", 0.1, 440));
  Free n(f);
  int selections = 0;
  n.Add("only", {300, 300}, &selections);
  f.hub->AttachNavi(n.navi);
  // Drops sounds made so far, so that only the two taps are counted. The selection counter is not
  // reset, so it also shows that attaching gives no notice.
  f.h.audio().Clear();
  f.Tap(KeyCode::UpArrow);
  f.Tap(KeyCode::UpArrow);
  EXPECT_EQ(selections, 2);
  EXPECT_EQ(Plays(f.h.audio(), "move"), 2);

  n.Add("no notice", {300, 100});
  f.Tap(KeyCode::DownArrow);
  EXPECT_EQ(n.navi->CurIndex(), 1) << "a target without a notice is navigable";
  EXPECT_EQ(selections, 2);
}

TEST(DirectionalTracking, PointerFollowsTheFocusedItemInRemoteModeOnly) {
  NavFixture f;
  Free n(f);
  GameObject* card = n.Add("card", {300, 300});
  f.hub->AttachNavi(n.navi);
  f.h.RunFrames(1);
  card->SetPosition({350, 300, 0});
  f.h.RunFrames(1);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{350, 300}));
  // The first move switches to mouse mode without moving the virtual pointer; the second one
  // brings it to (810, 800).
  f.MovePointer({800, 800});
  f.MovePointer({810, 800});
  card->SetPosition({400, 300, 0});
  f.h.RunFrames(1);
  EXPECT_EQ(f.hub->GetPos(), (Vec2{810, 800})) << "mouse mode leaves the pointer to the mouse";
}

TEST(DirectionalReload, FocusesTheItemNearestThePointer) {
  NavFixture f;
  Free n(f);
  n.Add("a", {100, 100});
  n.Add("b", {600, 600});
  f.hub->AttachNavi(n.navi);
  // Placed by code about 22 px from b, so the reload must choose by the pointer and move the focus
  // to index 1.
  f.hub->SetPos(Vec2{590, 580}, false);
  n.navi->Reload();
  EXPECT_EQ(n.navi->CurIndex(), 1);
}

}  // namespace
}  // namespace nav_test
