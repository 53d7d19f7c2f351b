/*
 * Moves focus among freely placed targets by comparing their screen positions. Reload turns
 * _targets into two parallel lists, focus points and notices; Update turns a key into a direction,
 * Step moves to the cheapest item, and LateUpdate keeps the pointer there. They share _cur_index,
 * which may be stale after a Reload and so goes through ClampIndex before it is used again.
 */
#include "navigation/dynamic_navi.h"

#include <algorithm>
#include <cmath>

#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/scene/game_object.h"

namespace QEVUtils_1_0 {

using platform::Vec2;

namespace {

Vec2 ScreenXY(const platform::GameObject* object) {
  const platform::Vec3 p = MultiInputHelper::GetScreenPos(object);
  return {p.x, p.y};
}

}  // namespace

float DynamicNavi::Cost(int d, Vec2 from, Vec2 to) {
  const float vx = c_vec[d][0], vy = c_vec[d][1];
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float along = vx * dx + vy * dy;
  const float perp = std::fabs(vy * dx - vx * dy);
  // With d = 0 (up), a target 100 above and 20 aside costs 100 + 20 * (20 / 100) * 10 = 140. One
  // straight behind by 300 costs 999700, less than the focused item's own 1000000, and the farther
  // behind the cheaper, which gives the wrap. The divisor is held at 1 or more, so nothing divides
  // by zero.
  return (along > 0 ? along : along + 1000000.0f) + perp * (perp / std::max(along, 1.0f)) * 10.0f;
}

void DynamicNavi::Reload() {
  _items.clear();
  _events.clear();
  for (const auto& target : _targets) {
    const platform::GameObject* t = target.Get();
    if (!t) continue;
    // Dead targets are left out, so an index into _items need not match one into _targets. Both
    // lists grow together, with an empty handle for a missing notice, because Step uses one index
    // for both.
    _items.push_back(FocusPoint(t)->SelfHandle());
    auto* notice = t->GetComponent<CursorEvent>();
    _events.push_back(notice ? notice->HandleAs<CursorEvent>() : platform::Handle<CursorEvent>());
  }
  if (auto* hub = Hub()) SetPos(hub->GetPos());
}

void DynamicNavi::ClampIndex() {
  // For an empty list the upper bound is raised from -1 to 0, since std::clamp needs low <= high.
  // The result 0 is then no valid subscript, so callers test for an empty list themselves.
  _cur_index = std::clamp(_cur_index, 0, std::max(static_cast<int>(_items.size()) - 1, 0));
}

void DynamicNavi::SetPos(int index) {
  if (!IsLive() || _items.empty()) return;
  _cur_index = index;
  ClampIndex();
  if (auto* hub = Hub()) hub->SetPos(_items[_cur_index].Get(), false);
}

void DynamicNavi::SetPos(Vec2 pos) {
  if (!IsLive() || _items.empty()) return;
  int best_index = 0;
  float best = INFINITY;
  for (size_t i = 0; i < _items.size(); ++i) {
    const platform::GameObject* item = _items[i].Get();
    if (!item) continue;
    const Vec2 p = ScreenXY(item);
    // The strict comparison lets the earlier item win a tie. If every item has been destroyed,
    // index 0 remains.
    if (const float d = std::hypot(p.x - pos.x, p.y - pos.y); d < best) {
      best = d;
      best_index = static_cast<int>(i);
    }
  }
  SetPos(best_index);
}

void DynamicNavi::SetPos(const platform::GameObject* t) {
  if (!IsLive() || !t) return;
  SetPos(ScreenXY(t));
}

// Needs a non-empty _items, which Update checks before calling.
void DynamicNavi::Step(int d) {
  ClampIndex();
  const platform::GameObject* focused = _items[_cur_index].Get();
  if (!focused) return;  // destroyed since the last Reload
  const Vec2 from = ScreenXY(focused);
  std::vector<float> costs;
  costs.reserve(_items.size());
  // Destroyed items stay in the list at infinite cost, so that the positions in costs still match
  // _items and _events.
  for (const auto& item : _items) costs.push_back(item ? Cost(d, from, ScreenXY(item.Get())) : INFINITY);
  _cur_index = RowMajorNavi::ArgMin(costs);
  if (auto* hub = Hub()) hub->SetPos(_items[_cur_index].Get(), true);
  // Comes last, so a listener that calls Reload cannot change the lists while this step still
  // reads them.
  if (CursorEvent* notice = _events[_cur_index].Get()) notice->eventOnSelect.Invoke();
}

void DynamicNavi::OnEnable() {
  // Enabling again keeps the existing items; changed targets need an explicit Reload.
  if (_items.empty()) Reload();
  ShowCursor();
}

void DynamicNavi::OnDisable() { HideCursor(0.4f); }

void DynamicNavi::Update() {
  if (!IsLive() || _items.empty()) return;
  // The numbers are rows of c_vec. One step at most is made per frame, and with several keys down
  // the first match in this order wins.
  int d = -1;
  if (MultiInputHelper::GetKeyDown(MultiInputHelper::UP_KEYS)) d = 0;
  else if (MultiInputHelper::GetKeyDown(MultiInputHelper::DOWN_KEYS)) d = 1;
  else if (MultiInputHelper::GetKeyDown(MultiInputHelper::PREV_KEYS)) d = 2;
  else if (MultiInputHelper::GetKeyDown(MultiInputHelper::NEXT_KEYS)) d = 3;
  if (d >= 0) Step(d);
}

void DynamicNavi::LateUpdate() {
  if (!IsLive() || !_tracking || _items.empty()) return;
  MultiInputHelper* hub = Hub();
  if (!hub || !hub->IsMouseIdle()) return;
  ClampIndex();
  if (const platform::GameObject* item = _items[_cur_index].Get()) hub->SetPos(item, false);
}

}  // namespace QEVUtils_1_0
