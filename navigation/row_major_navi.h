#pragma once
// The grid focus navigator: sorts a flat list of on-screen targets into rows by their screen positions (a fixed
// row count, a self-tuning split, or rows given by the caller), links every cell to the nearest cell by x in the
// rows above and below, and moves the hub's pointer from cell to cell with the remote, everything wrapping around.
// Screen positions are taken when the grid is built; key steps and nearest-cell searches use the stored ones.
// Main thread only; the navigator conventions are in cursor_navi.h.

#include <cmath>
#include <iterator>
#include <type_traits>
#include <stdexcept>
#include <vector>

#include "navigation/cursor_navi.h"
#include "platform/core/math.h"
#include "platform/scene/handle.h"

namespace QEVUtils_1_0 {

class RowMajorNavi : public CursorNaviBase {
 public:
  struct Item {
    platform::Handle<platform::GameObject> target;
    platform::Vec2 pos;  // the focus point's screen position when the grid was built
    int up = 0;          // column of the linked cell in the row above
    int down = 0;        // column of the linked cell in the row below
  };
  struct Pair {
    int i = 0;    // index, in the y-sorted cells, of the cell just above a vertical gap
    float v = 0;  // the gap in pixels
  };

  // Targets to navigate; empty entries end a row in the manual split and are skipped by the automatic ones. A
  // change takes effect with the next split.
  std::vector<platform::Handle<platform::GameObject>> _targets;
  bool _auto_navi = true;
  int _auto_navi_rows = 0;  // 0 or less: the self-tuning split

  template <typename V>
  void Describe(V& v) {
    v.Field("_targets", _targets);
    v.Field("_auto_navi", _auto_navi);
    v.Field("_auto_navi_rows", _auto_navi_rows);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.RowMajorNavi"; }

  void Reload();                    // the automatic split (AutoNavi(0)) or the manual one
  void AutoNavi(int rows);          // rows <= 0: _auto_navi_rows, else SuperAutoNavi(10)
  void SuperAutoNavi(float alpha);  // splits at the sharpest drop of the sorted gap sizes; alpha in pixels
  void ManualNavi();                // rows in _targets order, an empty entry ends a row
  void FindUpDown();

  // Placements; each does nothing while the navigator is not live (enabled and on top of the stack).
  void SetPos(int row, int col);
  void SetPos(platform::Vec2 pos);             // the nearest cell, the first of equals
  void SetPos(const platform::GameObject* t);  // the object's own screen position
  void SetPos();                               // the current cell

  void SetActive(bool is_active) override;

  const std::vector<std::vector<Item>>& Items() const { return _items; }
  int CurRow() const { return _cur_row; }
  int CurCol() const { return _cur_col; }

  // Index of the first smallest element; floats compare in a total order in which a NaN sorts below every number.
  // Throws std::invalid_argument for an empty sequence.
  template <typename Seq>
  static int ArgMin(const Seq& seq) {
    auto it = std::begin(seq);
    if (it == std::end(seq)) throw std::invalid_argument("ArgMin of an empty sequence");
    auto best = *it;
    int result = 0, index = 0;
    for (; it != std::end(seq); ++it, ++index)
      if (Greater(best, *it)) {
        best = *it;
        result = index;
      }
    return result;
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  template <typename T>
  static bool Greater(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) return !std::isnan(a) && (std::isnan(b) || a > b);
    else return b < a;
  }
  // Cells of every non-empty target sorted top first, and the gaps between neighbours.
  bool CollectSorted(std::vector<Item>& cells, std::vector<Pair>& gaps);
  void BuildRows(const std::vector<Item>& cells, const std::vector<Pair>& split_after, size_t split_count);
  void Step(int group);
  void PlaceCurrent(bool by_user);

  std::vector<std::vector<Item>> _items;
  int _cur_row = 0;
  int _cur_col = 0;
};

// The focus point of a target: its direct child named "cursorposition", else the target itself.
const platform::GameObject* FocusPoint(const platform::GameObject* target);

}  // namespace QEVUtils_1_0
