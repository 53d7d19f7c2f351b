/*
 * Keeps the state of pressable, selectable controls, shows it as a colour tint, and finds the
 * neighbour a directional move goes to. Pointer and selection events set flags; CurrentState ranks
 * them into one state and ApplyTransition starts a fade towards its colour, which Update advances
 * each frame. Enabled controls stand in a shared list that the navigation search walks. Button and
 * Toggle route both click and submit through one guarded method, and a ToggleGroup turns its other
 * toggles off when one goes on.
 */
#include "platform/ui/selectable.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/blend.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"

namespace platform {

namespace {

// Holds raw, non-owning pointers: OnEnable adds one and OnDisable must remove it, or the
// navigation search would read a dead control.
std::vector<Selectable*>& Registry() {
  static std::vector<Selectable*> all;
  return all;
}

// Each channel is capped at 1 after scaling, alpha included: an alpha of 0.5 with multiplier 2
// becomes fully opaque.
Color Scaled(Color c, float multiplier) {
  return {std::min(c.r * multiplier, 1.0f), std::min(c.g * multiplier, 1.0f), std::min(c.b * multiplier, 1.0f),
          std::min(c.a * multiplier, 1.0f)};
}

Vec2 DirectionVector(MoveDirection direction) {
  switch (direction) {
    case MoveDirection::Left: return {-1, 0};
    case MoveDirection::Right: return {1, 0};
    case MoveDirection::Up: return {0, 1};
    case MoveDirection::Down: return {0, -1};
    case MoveDirection::None: break;
  }
  return {};
}

}  // namespace

// Returns the live list, so enabling or disabling a control while iterating over it invalidates
// the iterators; copy it first in such loops.
const std::vector<Selectable*>& Selectable::AllSelectables() { return Registry(); }

void Selectable::Awake() {
  if (!target_graphic)
    if (auto* g = GetComponent<Graphic>()) target_graphic = g->HandleAs<Graphic>();
}

void Selectable::OnEnable() {
  Registry().push_back(this);
  ApplyTransition(true);
}

void Selectable::OnDisable() {
  std::erase(Registry(), this);
  // Cleared so that a control disabled under the pointer does not come back highlighted or pressed
  // when it is enabled again.
  pointer_inside_ = pointer_down_ = false;
  ApplyTransition(true);
}

Graphic* Selectable::TargetGraphic() const { return target_graphic.Get(); }

void Selectable::SetInteractable(bool interactable) {
  if (interactable_ == interactable) return;
  interactable_ = interactable;
  // The flag is already false here, so a transition started by losing the selection resolves to
  // Disabled too.
  if (!interactable_)
    if (EventSystem* es = EventSystem::Current(); es && es->CurrentSelectedGameObject() == Object())
      es->SetSelectedGameObject(nullptr);
  ApplyTransition(false);
}

// The order of the tests is the priority: Disabled hides everything else, and hovering hides
// Selected. Pressed needs the pointer both down and inside, so sliding off with the button held
// drops the pressed look and sliding back restores it.
SelectionState Selectable::CurrentState() const {
  if (!interactable_) return SelectionState::Disabled;
  if (pointer_down_ && pointer_inside_) return SelectionState::Pressed;
  if (pointer_inside_) return SelectionState::Highlighted;
  if (has_selection_) return SelectionState::Selected;
  return SelectionState::Normal;
}

void Selectable::ApplyTransition(bool instant) {
  Graphic* graphic = TargetGraphic();
  if (!graphic) return;
  Color target = colors.normal;
  switch (CurrentState()) {
    case SelectionState::Normal: target = colors.normal; break;
    case SelectionState::Highlighted: target = colors.highlighted; break;
    case SelectionState::Pressed: target = colors.pressed; break;
    case SelectionState::Selected: target = colors.selected; break;
    case SelectionState::Disabled: target = colors.disabled; break;
  }
  target = Scaled(target, colors.color_multiplier);
  // Starts from the tint shown now, not from the old state's colour, so a fade interrupted halfway
  // turns towards the new target without a jump.
  fade_from_ = graphic->transition_tint;
  fade_to_ = target;
  fade_elapsed_ = 0;
  fade_length_ = instant ? 0.0f : colors.fade_duration;
  // With length 0 Update has nothing to do (0 >= 0), so the final tint must be written here.
  if (fade_length_ <= 0) graphic->transition_tint = target;
}

void Selectable::Update() {
  Graphic* graphic = TargetGraphic();
  if (!graphic || fade_elapsed_ >= fade_length_) return;
  fade_elapsed_ += static_cast<float>(engine().Time().real_delta);
  // Blends from the fixed start colour, so the fade is linear: 0.05 s into a 0.1 s fade is
  // halfway. The clamp makes a frame that overshoots, say 0.12 s, land exactly on the target.
  graphic->transition_tint = LerpColor(fade_from_, fade_to_, Clamp01(fade_elapsed_ / fade_length_));
}

void Selectable::Select() {
  if (EventSystem* es = EventSystem::Current()) es->SetSelectedGameObject(Object());
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button != PointerButton::Left) return;
  if (interactable_ && navigation.mode != NavigationMode::None) Select();
  // Recorded even when not interactable; CurrentState masks it, so the control shows as pressed if
  // it becomes interactable while still held.
  pointer_down_ = true;
  ApplyTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& data) {
  if (data.button != PointerButton::Left) return;
  pointer_down_ = false;
  ApplyTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointer_inside_ = true;
  ApplyTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointer_inside_ = false;
  ApplyTransition(false);
}

void Selectable::OnSelect() {
  has_selection_ = true;
  ApplyTransition(false);
}

void Selectable::OnDeselect() {
  has_selection_ = false;
  ApplyTransition(false);
}

void Selectable::OnMove(MoveDirection direction) {
  // The enabled check matters for Explicit mode, whose handles may name a disabled control; the
  // searched list holds enabled ones.
  if (Selectable* next = FindSelectable(direction); next && next->IsActiveAndEnabled()) next->Select();
}

Vec2 Selectable::ScreenCenter() const {
  const auto* rect = GetComponent<RectTransform>();
  const Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
  const Camera* camera = canvas ? canvas->EventCamera() : nullptr;
  Vec3 world = gameObject().Position();
  // The rectangle's centre is preferred; the object's own position is only the fallback without a
  // RectTransform.
  if (rect) world = gameObject().TransformPoint(Vec3(rect->LocalRect().Center()));
  return RectTransformUtility::WorldToScreenPoint(camera, world);
}

Selectable* Selectable::FindSelectable(MoveDirection direction) const {
  switch (navigation.mode) {
    case NavigationMode::None: return nullptr;
    case NavigationMode::Explicit:
      switch (direction) {
        case MoveDirection::Left: return navigation.select_on_left.Get();
        case MoveDirection::Right: return navigation.select_on_right.Get();
        case MoveDirection::Up: return navigation.select_on_up.Get();
        case MoveDirection::Down: return navigation.select_on_down.Get();
        case MoveDirection::None: return nullptr;
      }
      return nullptr;
    case NavigationMode::Horizontal:
      if (direction == MoveDirection::Up || direction == MoveDirection::Down) return nullptr;
      break;
    case NavigationMode::Vertical:
      if (direction == MoveDirection::Left || direction == MoveDirection::Right) return nullptr;
      break;
    case NavigationMode::Automatic: break;
  }
  const Vec2 dir = DirectionVector(direction);
  const Vec2 from = ScreenCenter();
  Selectable* best = nullptr;
  float best_score = 0;
  for (Selectable* s : Registry()) {
    if (s == this || !s->interactable_ || s->navigation.mode == NavigationMode::None) continue;
    const Vec2 v = s->ScreenCenter() - from;
    const float along = Vec2::Dot(dir, v);
    // Drops controls behind or exactly sideways, and those at the same point, which would
    // otherwise divide by zero below.
    if (along <= 0) continue;
    // Being off to the side costs as well: 100 straight ahead scores 0.01, while 200 ahead, or 100
    // ahead and 100 aside, scores 0.005. On a tie the control enabled first wins.
    const float score = along / Vec2::Dot(v, v);  // ahead and near beats ahead and far
    if (score > best_score) {
      best_score = score;
      best = s;
    }
  }
  return best;
}

// ---- Button

void Button::Press() {
  if (!IsActiveAndEnabled() || !Interactable()) return;
  on_click.Invoke(*this);
}

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerButton::Left) Press();
}

void Button::OnSubmit() { Press(); }

// ---- Toggle

void Toggle::Start() {
  if (group) group->Register(this);
  UpdateGraphic();
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// The new state is stored before the group is told, so listeners of the toggle being switched off
// already see this one on. Those listeners run before this toggle's own, and they run even when
// notify is false. An unchanged value does nothing.
void Toggle::Set(bool on, bool notify) {
  if (is_on_ == on) return;
  is_on_ = on;
  if (group) {
    group->Register(this);
    if (on) group->NotifyOn(this);
  }
  UpdateGraphic();
  if (notify) on_value_changed.Invoke(on);
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic.Get()) g->SetEnabled(is_on_);
}

void Toggle::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerButton::Left) OnSubmit();
}

void Toggle::OnSubmit() {
  if (!IsActiveAndEnabled() || !Interactable()) return;
  // Only user input is refused here; SetIsOn(false) from code, which the group itself relies on,
  // still switches the toggle off.
  if (group && is_on_ && !group->allow_switch_off) return;
  SetIsOn(!is_on_);
}

// Drops empty handles and ignores duplicates, so Toggle can call it on Start and again at each
// change.
void ToggleGroup::Register(Toggle* toggle) {
  std::erase_if(toggles_, [](const Handle<Toggle>& t) { return !t; });
  for (const auto& t : toggles_)
    if (t.Get() == toggle) return;
  toggles_.push_back(toggle->HandleAs<Toggle>());
}

void ToggleGroup::NotifyOn(Toggle* toggle) {
  // Iterates over a copy because SetIsOn runs listeners, which may register toggles and reallocate
  // the list. The recursion ends at once, since switching off does not call NotifyOn.
  for (const auto& t : std::vector<Handle<Toggle>>(toggles_))
    if (Toggle* other = t.Get(); other && other != toggle && other->IsOn()) other->SetIsOn(false);
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const auto& t : toggles_)
    if (Toggle* toggle = t.Get(); toggle && toggle->IsOn()) out.push_back(toggle);
  return out;
}

}  // namespace platform
