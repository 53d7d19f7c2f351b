#pragma once
// The directional focus navigator for freely laid out controls. For each direction key every target is scored by
// how far it lies in that direction and how far off the line; the cheapest wins, and when nothing lies ahead the
// focus wraps to the far side. The chosen target's CursorEvent is told on every step. Positions are measured anew
// at every step, and with tracking the pointer follows the focused target after every frame (in remote mode).
// Main thread only; the navigator conventions are in cursor_navi.h.

#include <array>
#include <vector>

#include "navigation/cursor_navi.h"
#include "navigation/focus_widgets.h"
#include "platform/core/math.h"
#include "platform/scene/handle.h"

namespace QEVUtils_1_0 {

class DynamicNavi : public CursorNaviBase {
 public:
  // Directions, screen y up: up, down, previous, next.
  static constexpr std::array<std::array<float, 2>, 4> c_vec{{{0, 1}, {0, -1}, {-1, 0}, {1, 0}}};

  std::vector<platform::Handle<platform::GameObject>> _targets;  // takes effect with the next Reload
  bool _tracking = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("_targets", _targets);
    v.Field("_tracking", _tracking);
  }

  std::string TypeName() const override { return "QEVUtils_1_0.DynamicNavi"; }

  // Rebuilds the focus points from _targets; when attached, focuses the item nearest the hub's pointer.
  void Reload();
  // Placements; each does nothing while the navigator is not live.
  void SetPos(int index);
  void SetPos(platform::Vec2 pos);
  void SetPos(const platform::GameObject* t);

  // The cost of moving from `from` to `to` in direction d (a row of c_vec).
  static float Cost(int d, platform::Vec2 from, platform::Vec2 to);

  int CurIndex() const { return _cur_index; }
  size_t ItemCount() const { return _items.size(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Step(int d);
  void ClampIndex();

  std::vector<platform::Handle<platform::GameObject>> _items;  // focus points
  std::vector<platform::Handle<CursorEvent>> _events;          // parallel; empty where a target has none
  int _cur_index = 0;
};

}  // namespace QEVUtils_1_0
