/*
 * Small behaviours for on-screen widgets, working independently of one another: a pointer image
 * that flips at screen edges, a focus frame, a box held to an aspect ratio, button states, and
 * extra key navigation between selectables. They reach other objects through handles or lookups
 * and do nothing where one is absent. Order matters in two places: a FrameFocus can be shown only
 * after its Start, and listeners of RadioButtons must be added after Init, which clears them.
 */
#include "navigation/focus_widgets.h"

#include <algorithm>
#include <cmath>

#include "navigation/multi_input_helper.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/routine/routine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace QEVUtils_1_0 {

// ---- Cursor ----

void Cursor::ShowClick() {
  if (auto* animator = GetComponent<platform::Animator>()) animator->SetTrigger("click");
}

void Cursor::Start() {
  // Looked up once; moving the cursor under another canvas later does not change the width used in
  // LateUpdate.
  if (auto* canvas = gameObject().GetComponentInParent<platform::Canvas>())
    _canvas = canvas->HandleAs<platform::Canvas>();
}

void Cursor::LateUpdate() {
  const platform::Canvas* canvas = _canvas.Get();
  platform::GameObject* pointer = _pointer.Get();
  const platform::GameObject* tip = _check_point.Get();
  if (!canvas || !pointer || !tip || pointer->ChildCount() == 0) return;
  const platform::Vec3 p = tip->Position();
  const float width = canvas->PixelRect().width;
  // Mirrors the image when its tip passes the right or bottom edge. On a canvas 1920 wide, a tip
  // at (1930, -5) gives the scale (-1, -1), one at (1900, 5) gives (1, 1). The comparison takes
  // the tip's position to be in canvas pixels.
  pointer->GetChild(0)->SetLocalScale({p.x > width ? -1.0f : 1.0f, p.y < 0 ? -1.0f : 1.0f, 1.0f});
}

// ---- FrameFocus ----

bool FrameFocus::Show() const {
  const platform::GameObject* go = _go.Get();
  return go && go->ActiveSelf();
}

void FrameFocus::SetShow(bool show) {
  if (auto* go = _go.Get()) go->SetActive(show);
}

void FrameFocus::Start() {
  // Without a prefab _go stays empty, so Show() reports false and SetShow has no effect.
  if (!_prefab) return;
  if (platform::GameObject* go = platform::Instantiate(*_prefab, &gameObject(), platform::Placement::KeepLocal)) {
    _go = go->SelfHandle();
    // The frame starts hidden. A SetShow(true) made before this point found no object and is not
    // remembered.
    go->SetActive(false);
  }
}

// ---- AspectKeeper ----

namespace {

// Takes the widget's own size as its bounds once that is no longer zero, checking again each
// frame. Bounds set earlier through SetBound end the wait at the first check and are kept. The
// keeper is held as a raw pointer, so it must live as long as the routine runs.
platform::Routine TakeBoundsWhenLaidOut(AspectKeeper* keeper) {
  for (;;) {
    if (keeper->_maxW != 0 || keeper->_maxH != 0) {
      keeper->Fit();
      co_return;
    }
    // The wait comes before the size is read, which gives layout at least one frame to run.
    co_await platform::NextFrame{};
    if (auto* rect = keeper->GetComponent<platform::RectTransform>()) {
      const platform::Vec2 size = rect->Size();
      keeper->_maxW = size.x;
      keeper->_maxH = size.y;
    }
  }
}

}  // namespace

void AspectKeeper::SetBound(float w, float h) {
  _maxW = w;
  _maxH = h;
  Fit();
}

void AspectKeeper::Fit(float aspect_ratio) {
  _aspectRatio = aspect_ratio;
  Fit();
}

void AspectKeeper::Fit() {
  // A bound of 0 means that side is free; with both at 0 there is nothing to fit to yet.
  if (_maxW == 0 && _maxH == 0) return;
  // Written as a negation so that NaN is refused along with infinity, zero and negative ratios;
  // the ratio is a divisor below.
  if (!(std::isfinite(_aspectRatio) && _aspectRatio > 0)) {
    platform::Log::Warning("AspectKeeper: ratio " + std::to_string(_aspectRatio) + " is not a positive number");
    return;
  }
  auto* rect = GetComponent<platform::RectTransform>();
  if (!rect) return;
  float w, h;
  if (_maxH == 0) {
    w = _maxW;
    h = _maxW / _aspectRatio;
  } else if (_maxW == 0) {
    w = _maxH * _aspectRatio;
    h = _maxH;
  } else {
    // The largest box of the ratio inside both bounds. For 400 x 300 and ratio 2, w = min(400,
    // 600) = 400 and h = min(300, 200) = 200; for ratio 1 both sides become 300.
    w = std::min(_maxW, _maxH * _aspectRatio);
    h = std::min(_maxH, _maxW / _aspectRatio);
  }
  rect->SetSize({w, h});
}

void AspectKeeper::Start() { StartRoutine(TakeBoundsWhenLaidOut(this)); }

// ---- AudioAgainButton ----

void AudioAgainButton::SetValue(bool isAudio) {
  // The sense is inverted: true disables the button.
  if (auto* button = _button.Get()) button->SetInteractable(!isAudio);
}

// ---- RadioButtons ----

void RadioButtons::Init() {
  _radioEventHandler.RemoveAllListeners();
  for (size_t i = 0; i < _buttons.size(); ++i) {
    platform::Button* button = _buttons[i].Get();
    if (!button) continue;
    // Keeps a repeated Init from firing the handler twice per click, but also removes click
    // listeners that others added to the button.
    button->on_click.RemoveAllListeners();
    // The index is copied into each callback. Empty entries are skipped without renumbering, so
    // the number reported is the position in _buttons.
    button->on_click.AddListener([this, index = static_cast<int>(i)] { _radioEventHandler.Invoke(index); });
  }
}

void RadioButtons::SetValue(int i0) {
  // The chosen button is the one that cannot be pressed. An index outside the list, such as -1,
  // leaves every button pressable. The handler is not invoked from here.
  for (size_t i = 0; i < _buttons.size(); ++i)
    if (auto* button = _buttons[i].Get()) button->SetInteractable(static_cast<int>(i) != i0);
}

}  // namespace QEVUtils_1_0

// ---- AddNavigation ----

void AddNavigation::Update() {
  using QEVUtils_1_0::MultiInputHelper;
  const platform::EventSystem* events = platform::EventSystem::Current();
  // Many objects may carry this component; only the one now selected reads the keys.
  if (!events || events->CurrentSelectedGameObject() != &gameObject()) return;
  const auto* own = GetComponent<platform::Selectable>();
  if (!own) return;
  const auto select = [](platform::Selectable* target) { target->Select(); };
  // Vertical mode adds left and right, Horizontal adds up and down, and None handles all four
  // directions. Other modes add nothing.
  switch (own->navigation.mode) {
    case platform::NavigationMode::Vertical:
      if (MultiInputHelper::GetKeyDown(MultiInputHelper::RIGHT_KEYS) && right) select(right.Get());
      else if (MultiInputHelper::GetKeyDown(MultiInputHelper::LEFT_KEYS) && left) select(left.Get());
      break;
    case platform::NavigationMode::Horizontal:
      if (MultiInputHelper::GetKeyDown(MultiInputHelper::UP_KEYS) && up) select(up.Get());
      else if (MultiInputHelper::GetKeyDown(MultiInputHelper::DOWN_KEYS) && down) select(down.Get());
      break;
    case platform::NavigationMode::None: {
      const std::string& name = gameObject().Name();
      // One move at most per pass, tried in the order up, down, right, left. A pressed key whose
      // target is empty falls through to the next test.
      if (MultiInputHelper::GetKeyDown(MultiInputHelper::UP_KEYS) && up) {
        platform::Log::Info("up:" + name);
        select(up.Get());
      } else if (MultiInputHelper::GetKeyDown(MultiInputHelper::DOWN_KEYS) && down) {
        platform::Log::Info("down:" + name);
        select(down.Get());
      } else if (MultiInputHelper::GetKeyDown(MultiInputHelper::RIGHT_KEYS) && right) {
        platform::Log::Info("right:" + name);
        select(right.Get());
        platform::Log::Info(":" + name);
      } else if (MultiInputHelper::GetKeyDown(MultiInputHelper::LEFT_KEYS) && left) {
        platform::Log::Info("left:" + name);
        select(left.Get());
      }
      break;
    }
    default: break;
  }
}
