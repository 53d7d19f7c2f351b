/*
 * Fits child rectangles into equal cells inside the object's own rectangle. Apply collects the
 * eligible children, takes the column and row counts from GridSize, aligns the block of cells
 * within the padding, then writes each child's anchors, size and position. Nothing is cached, so
 * changed fields or children count at the next Apply.
 */
#include "platform/ui/grid_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"

namespace platform {

std::vector<RectTransform*> GridLayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  for (GameObject* child : gameObject().Children())
    if (child->ActiveSelf() && !child->IsDestroyed())
      if (auto* rect = child->GetComponent<RectTransform>()) out.push_back(rect);
  return out;
}

void GridLayoutGroup::GridSize(int& columns, int& rows) const {
  const int n = static_cast<int>(Children().size());
  const auto* rect = GetComponent<RectTransform>();
  const Vec2 size = rect ? rect->Size() : Vec2{};
  auto fit = [](float extent, float cell, float gap) {
    // The last cell needs no gap after it, so one gap is added to the extent: 320 wide with cells
    // of 100 and gaps of 10 gives 330 / 110 = 3.
    return std::max(1, static_cast<int>(std::floor((extent + gap + 0.001f) / std::max(cell + gap, 0.001f))));
  };
  // Division rounded up: 7 children at 3 per line need (7 + 2) / 3 = 3 lines.
  auto per = [n](int count) { return std::max(1, (n + count - 1) / std::max(count, 1)); };
  const int count = std::max(constraint_count, 1);
  switch (constraint) {
    case GridConstraint::FixedColumnCount:
      columns = count;
      rows = per(columns);
      return;
    case GridConstraint::FixedRowCount:
      rows = count;
      columns = per(rows);
      return;
    case GridConstraint::Flexible: break;
  }
  if (start_axis == GridAxis::Horizontal) {
    columns = fit(size.x - padding.left - padding.right, cell_size.x, spacing.x);
    rows = per(columns);
  } else {
    rows = fit(size.y - padding.top - padding.bottom, cell_size.y, spacing.y);
    columns = per(rows);
  }
}

void GridLayoutGroup::Apply() {
  const auto* rect = GetComponent<RectTransform>();
  const auto children = Children();
  if (!rect || children.empty()) return;
  int columns = 1, rows = 1;
  GridSize(columns, rows);
  const int n = static_cast<int>(children.size());
  // Too few children for one line are aligned by the cells they fill: 2 children with room for 5
  // columns count as 2.
  const int used_columns = start_axis == GridAxis::Horizontal ? std::min(columns, n) : columns;
  const int used_rows = start_axis == GridAxis::Vertical ? std::min(rows, n) : rows;
  const float need_w = used_columns * cell_size.x + (used_columns - 1) * spacing.x;
  const float need_h = used_rows * cell_size.y + (used_rows - 1) * spacing.y;
  const Vec2 size = rect->Size();
  const int a = static_cast<int>(child_alignment);
  // The value splits into thirds: 5 gives 2 and 1, so factors 1 and 0.5.
  const float align_x = static_cast<float>(a % 3) / 2.0f;
  const float align_y = static_cast<float>(a / 3) / 2.0f;
  const float x0 = padding.left + (size.x - padding.left - padding.right - need_w) * align_x;
  const float y0 = padding.top + (size.y - padding.top - padding.bottom - need_h) * align_y;
  for (int i = 0; i < n; ++i) {
    const int col = start_axis == GridAxis::Horizontal ? i % columns : i / rows;
    const int row = start_axis == GridAxis::Horizontal ? i / columns : i % rows;
    RectTransform* child = children[static_cast<size_t>(i)];
    const float x = x0 + col * (cell_size.x + spacing.x);
    const float y = y0 + row * (cell_size.y + spacing.y);
    child->anchor_min = child->anchor_max = {0, 1};
    child->size_delta = cell_size;
    // y counts down from the top but anchored positions count up, hence the minus. With a centred
    // pivot, a cell of 100 at (110, 0) goes to (160, -50). Anchors are set first because
    // SetAnchoredPosition reads them.
    child->SetAnchoredPosition({x + child->pivot.x * cell_size.x, -(y + (1 - child->pivot.y) * cell_size.y)});
  }
}

}  // namespace platform
