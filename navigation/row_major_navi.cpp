/*
 * Arranges focus targets into rows of cells and moves the pointer between them by key. A build
 * records each target's screen position, groups the cells into rows, by position or by the order
 * of the list, and links each cell to the nearest column in the rows above and below. Key steps
 * and direct placements then change only the current row and column, and PlaceCurrent clamps them
 * and hands the recorded position to the hub. Targets that move afterwards need a Reload.
 */
#include "navigation/row_major_navi.h"

#include <algorithm>
#include <cmath>

#include "navigation/multi_input_helper.h"
#include "platform/scene/game_object.h"

namespace QEVUtils_1_0 {

using platform::Vec2;

// Looks at direct children only and takes the first match, which lets a target put the hand
// somewhere other than its own origin.
const platform::GameObject* FocusPoint(const platform::GameObject* target) {
  for (const platform::GameObject* child : target->Children())
    if (child->Name() == "cursorposition") return child;
  return target;
}

namespace {

Vec2 ScreenXY(const platform::GameObject* object) {
  const platform::Vec3 p = MultiInputHelper::GetScreenPos(object);
  return {p.x, p.y};
}

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An empty count gives 0, since the upper limit never drops below 0.
int Clamp(int value, int count) { return std::clamp(value, 0, std::max(count - 1, 0)); }

enum Group { kUp, kDown, kPrev, kNext, kNone };

}  // namespace

// Rebuilds the grid but leaves the current row and column alone; they may lie outside the new grid
// until the next placement clamps them.
void RowMajorNavi::Reload() {
  if (_auto_navi) AutoNavi(0);
  else ManualNavi();
}

// Clears the old grid even when it then returns false, so no live target means no cells. The cells
// come out by falling y, and the gaps by falling size, each naming the cell just before it.
bool RowMajorNavi::CollectSorted(std::vector<Item>& cells, std::vector<Pair>& gaps) {
  _items.clear();
  for (const auto& target : _targets)
    if (const platform::GameObject* t = target.Get()) cells.push_back({target, ScreenXY(FocusPoint(t))});
  if (cells.empty()) return false;
  std::stable_sort(cells.begin(), cells.end(), [](const Item& a, const Item& b) { return a.pos.y > b.pos.y; });
  for (size_t k = 0; k + 1 < cells.size(); ++k)
    gaps.push_back({static_cast<int>(k), cells[k].pos.y - cells[k + 1].pos.y});
  std::stable_sort(gaps.begin(), gaps.end(), [](const Pair& a, const Pair& b) { return a.v > b.v; });
  return true;
}

void RowMajorNavi::BuildRows(const std::vector<Item>& cells, const std::vector<Pair>& split_after, size_t split_count) {
  std::vector<bool> split(cells.size(), false);
  // Splits after the cells with the largest gaps. The count is capped by the gaps there are, so
  // asking for 5 rows with 3 cells gives 3 rows.
  for (size_t k = 0; k < std::min(split_count, split_after.size()); ++k) split[split_after[k].i] = true;
  std::vector<Item> row;
  for (size_t k = 0; k < cells.size(); ++k) {
    row.push_back(cells[k]);
    if (split[k] || k + 1 == cells.size()) _items.push_back(std::exchange(row, {}));
  }
  for (auto& r : _items) std::sort(r.begin(), r.end(), [](const Item& a, const Item& b) { return a.pos.x < b.pos.x; });
  FindUpDown();
}

void RowMajorNavi::AutoNavi(int rows) {
  if (rows <= 0) rows = _auto_navi_rows;
  if (rows <= 0) {
    SuperAutoNavi(10);
    return;
  }
  std::vector<Item> cells;
  std::vector<Pair> gaps;
  if (!CollectSorted(cells, gaps)) return;
  // n rows need n - 1 splits: with y values 300, 298, 200 and 100 and three rows, the gaps 100 and
  // 98 split and the gap 2 does not.
  BuildRows(cells, gaps, static_cast<size_t>(rows - 1));
}

// Finds the number of rows from the sharpest drop in the sorted gaps. With alpha 10, gaps of 100,
// 100 and 2 plus the closing 0 give ratios 1.1, 0.12 and 5, so two splits make three rows. Alpha
// keeps small misalignments from counting: a lone gap of 3 gives 13 / 3, above 1, and does not
// split.
void RowMajorNavi::SuperAutoNavi(float alpha) {
  std::vector<Item> cells;
  std::vector<Pair> gaps;
  if (!CollectSorted(cells, gaps)) return;
  // A closing gap of 0 lets the smallest real gap be compared too. The order holds, because no gap
  // is negative after the sort by y.
  gaps.push_back({static_cast<int>(cells.size()) - 1, 0});
  float best = 1;
  int b = -1;
  for (size_t k = 0; k + 1 < gaps.size(); ++k) {
    const float ratio = (gaps[k + 1].v + alpha) / std::max(gaps[k].v, 0.000000001f);
    if (best >= ratio) {
      b = static_cast<int>(k);
      best = ratio;
    }
  }
  // When no ratio is 1 or less, b is still -1 and everything stays in one row.
  BuildRows(cells, gaps, static_cast<size_t>(b + 1));
}

// An entry without a live object ends the row: A, B, empty, C gives {A, B} and {C}. Several in a
// row, or one at either end, make no empty row.
void RowMajorNavi::ManualNavi() {
  _items.clear();
  std::vector<Item> row;
  for (const auto& target : _targets) {
    if (const platform::GameObject* t = target.Get()) {
      row.push_back({target, ScreenXY(FocusPoint(t))});
    } else if (!row.empty()) {
      _items.push_back(std::exchange(row, {}));
    }
  }
  if (!row.empty()) _items.push_back(std::move(row));
  FindUpDown();
}

void RowMajorNavi::FindUpDown() {
  const int rows = static_cast<int>(_items.size());
  const auto nearest_x = [](float x, const std::vector<Item>& row) {
    std::vector<float> d;
    d.reserve(row.size());
    for (const Item& b : row) d.push_back(std::fabs(x - b.pos.x));
    return ArgMin(d);
  };
  for (int r = 0; r < rows; ++r) {
    // The rows wrap around: with three rows, row 0 has row 2 above it. A single row is its own
    // neighbour on both sides.
    const auto& above = _items[(r + rows - 1) % rows];
    const auto& below = _items[(r + 1) % rows];
    for (Item& a : _items[r]) {
      a.up = nearest_x(a.pos.x, above);
      a.down = nearest_x(a.pos.x, below);
    }
  }
}

// Needs a non-empty grid. The row is clamped first because the column's limit depends on it; the
// builders store no empty row, so the lookup then always hits a cell.
void RowMajorNavi::PlaceCurrent(bool by_user) {
  _cur_row = Clamp(_cur_row, static_cast<int>(_items.size()));
  _cur_col = Clamp(_cur_col, static_cast<int>(_items[_cur_row].size()));
  if (auto* hub = Hub()) hub->SetPos(_items[_cur_row][_cur_col].pos, by_user);
}

void RowMajorNavi::SetPos(int row, int col) {
  if (!IsLive() || _items.empty()) return;
  _cur_row = row;
  _cur_row = Clamp(_cur_row, static_cast<int>(_items.size()));
  _cur_col = col;
  PlaceCurrent(false);
}

void RowMajorNavi::SetPos(Vec2 pos) {
  if (!IsLive() || _items.empty()) return;
  int best_row = 0, best_col = 0;
  float best = INFINITY;
  for (size_t r = 0; r < _items.size(); ++r)
    for (size_t c = 0; c < _items[r].size(); ++c)
      if (const float d = Distance(_items[r][c].pos, pos); d < best) {
        best = d;
        best_row = static_cast<int>(r);
        best_col = static_cast<int>(c);
      }
  SetPos(best_row, best_col);
}

void RowMajorNavi::SetPos(const platform::GameObject* t) {
  if (!IsLive() || !t) return;
  // The object need not be one of the targets: the cell nearest to its screen position is taken.
  SetPos(ScreenXY(t));
}

void RowMajorNavi::SetPos() { SetPos(_cur_row, _cur_col); }

void RowMajorNavi::SetActive(bool is_active) {
  CursorNaviBase::SetActive(is_active);
  // Puts the pointer back on this navigator's own cell when it becomes active, since another
  // navigator may have moved it meanwhile.
  if (is_active) SetPos(_cur_row, _cur_col);
}

void RowMajorNavi::OnEnable() {
  // An existing grid is kept, along with its recorded positions.
  if (_items.empty()) Reload();
  SetPos(_cur_row, _cur_col);
  ShowCursor();
}

void RowMajorNavi::OnDisable() { HideCursor(0.4f); }

void RowMajorNavi::Update() {
  if (!IsLive() || _items.empty()) return;
  Group group = kNone;
  // Up and down must be tested before the previous and next sets, which contain the same keys.
  // That leaves left, A and PageUp for previous, and right, D and PageDown for next. One step at
  // most is taken per frame.
  if (MultiInputHelper::GetKeyDown(MultiInputHelper::UP_KEYS)) group = kUp;
  else if (MultiInputHelper::GetKeyDown(MultiInputHelper::DOWN_KEYS)) group = kDown;
  else if (MultiInputHelper::GetKeyDown(MultiInputHelper::PREV_KEYS)) group = kPrev;
  else if (MultiInputHelper::GetKeyDown(MultiInputHelper::NEXT_KEYS)) group = kNext;
  if (group != kNone) Step(group);
}

void RowMajorNavi::Step(int group) {
  const int rows = static_cast<int>(_items.size());
  // The indices may lie outside a grid rebuilt since the last placement: then the cell lookup is skipped.
  const bool row_valid = _cur_row >= 0 && _cur_row < rows;
  const bool cell_valid = row_valid && _cur_col >= 0 && _cur_col < static_cast<int>(_items[_cur_row].size());
  switch (group) {
    case kUp:
      // The link is read before the row changes, because it belongs to the cell being left.
      if (cell_valid) _cur_col = _items[_cur_row][_cur_col].up;
      _cur_row = (_cur_row + rows - 1) % rows;
      break;
    case kDown:
      if (cell_valid) _cur_col = _items[_cur_row][_cur_col].down;
      _cur_row = (_cur_row + 1) % rows;
      break;
    case kPrev:
      // Runs on across rows: before the first cell of row 0 comes the last cell of the last row.
      if (--_cur_col < 0) {
        _cur_row = (_cur_row + rows - 1) % rows;
        _cur_col = static_cast<int>(_items[_cur_row].size()) - 1;
      }
      break;
    default:  // next
      ++_cur_col;
      // Past the end of a row the step goes to the start of the next one, and from the last row
      // back to row 0.
      if (row_valid && _cur_col >= static_cast<int>(_items[_cur_row].size())) {
        _cur_row = (_cur_row + 1) % rows;
        _cur_col = 0;
      }
      break;
  }
  // Also clamps whatever the step left out of range, and reports a user step, which returns the
  // hub to remote mode.
  PlaceCurrent(true);
}

}  // namespace QEVUtils_1_0
