#pragma once
// Lays out the active child rectangles of its object in a grid of equal cells, from the top left, row by row
// (start_axis Horizontal) or column by column (Vertical). The grid is laid out when enabled, every LateUpdate and on
// Apply. Main thread only.

#include "platform/core/describe.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace platform {

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
  template <typename V>
  void Describe(V& v) {
    v.Field("left", left);
    v.Field("right", right);
    v.Field("top", top);
    v.Field("bottom", bottom);
  }
};

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };
enum class GridAxis { Horizontal, Vertical };

template <>
struct EnumNames<GridConstraint> {
  static constexpr std::array<std::pair<GridConstraint, std::string_view>, 3> kValues{{
      {GridConstraint::Flexible, "Flexible"},
      {GridConstraint::FixedColumnCount, "FixedColumnCount"},
      {GridConstraint::FixedRowCount, "FixedRowCount"},
  }};
};
template <>
struct EnumNames<GridAxis> {
  static constexpr std::array<std::pair<GridAxis, std::string_view>, 2> kValues{
      {{GridAxis::Horizontal, "Horizontal"}, {GridAxis::Vertical, "Vertical"}}};
};

class GridLayoutGroup : public Component {
 public:
  Padding padding;
  Vec2 cell_size{100, 100};
  Vec2 spacing{0, 0};
  GridAxis start_axis = GridAxis::Horizontal;
  TextAnchor child_alignment = TextAnchor::UpperLeft;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraint_count = 2;

  template <typename V>
  void Describe(V& v) {
    v.Field("padding", padding);
    v.Field("cell_size", cell_size);
    v.Field("spacing", spacing);
    v.Field("start_axis", start_axis);
    v.Field("child_alignment", child_alignment);
    v.Field("constraint", constraint);
    v.Field("constraint_count", constraint_count);
  }
  std::string TypeName() const override { return "GridLayoutGroup"; }

  void Apply();
  // Columns and rows the current children need.
  void GridSize(int& columns, int& rows) const;

 protected:
  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }

 private:
  std::vector<RectTransform*> Children() const;
};

}  // namespace platform
