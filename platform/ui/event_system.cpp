/*
 * Turns each frame's pointer and key state into handler calls on game objects. The frame hook
 * calls EventSystem::Process, and only the current system passes the frame on to its InputModule.
 * The module hit tests the canvases, then handles button 0, enter and exit, the other two buttons,
 * and last the keys. Between frames it remembers objects as handles; the raw pointers in
 * PointerEventData are filled in from them for the handlers to read.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/dispatcher.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace platform {

namespace {

// Kept in the order of enabling, so the last entry is the current system. A function-local static
// is built on first use, whatever the order of static initialisation.
std::vector<EventSystem*>& EnabledSystems() {
  static std::vector<EventSystem*> systems;
  return systems;
}

// The handler interfaces do not derive from Component, so the dynamic_cast crosses over to the
// component side of the same object to ask whether it is enabled.
template <typename H>
bool HasHandler(const GameObject& object) {
  for (H* h : object.GetComponents<H>())
    if (auto* c = dynamic_cast<Component*>(h); c && c->IsActiveAndEnabled()) return true;
  return false;
}

// The object itself or its nearest ancestor that handles H.
template <typename H>
GameObject* HandlerTarget(GameObject* start) {
  // A destroyed object, or one whose handlers are all disabled, does not stop the search: the walk
  // goes on to its parent.
  for (GameObject* o = start; o; o = o->Parent())
    if (!o->IsDestroyed() && HasHandler<H>(*o)) return o;
  return nullptr;
}

// Calls every enabled handler of kind H on the object; a handler that throws is reported and the rest still run.
template <typename H, typename F>
void Execute(GameObject* target, F&& call) {
  if (!target || target->IsDestroyed()) return;
  for (H* h : target->GetComponents<H>()) {
    auto* c = dynamic_cast<Component*>(h);
    // Asked just before each call, so a handler that an earlier one has disabled during this same
    // notice is skipped.
    if (!c || !c->IsActiveAndEnabled()) continue;
    try {
      call(*h);
    } catch (...) {
      UnhandledErrors::Report(std::current_exception());
    }
  }
}

// Returns the object that was chosen even if its handler threw, since Execute catches the error;
// nullptr means that nothing up the chain handles H.
template <typename H, typename F>
GameObject* ExecuteHierarchy(GameObject* start, F&& call) {
  GameObject* target = HandlerTarget<H>(start);
  Execute<H>(target, std::forward<F>(call));
  return target;
}

Handle<GameObject> HandleOf(GameObject* o) { return o ? o->SelfHandle() : Handle<GameObject>(); }

}  // namespace

bool EnginePointerInput::PointerPresent() const { return engine_->GetInput().PointerPresent(); }
bool EnginePointerInput::GetButtonDown(int b) const { return engine_->GetInput().GetPointerButtonDown(b); }
bool EnginePointerInput::GetButtonUp(int b) const { return engine_->GetInput().GetPointerButtonUp(b); }
bool EnginePointerInput::GetButton(int b) const { return engine_->GetInput().GetPointerButton(b); }
Vec2 EnginePointerInput::Position() const { return engine_->GetInput().PointerPosition(); }

std::vector<RaycastResult> RaycastAll(Engine& engine, Vec2 screen) {
  std::vector<RaycastResult> hits;
  std::vector<Graphic*> graphics;
  // Counts every collected graphic across all canvases, hit or not. With A, B and C drawn in that
  // order and B missed, A gets 1 and C gets 3, and the reversed result is C, A.
  int depth = 0;
  for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder(engine)) {
    graphics.clear();
    canvas->CollectGraphics(graphics);
    const Camera* camera = canvas->EventCamera();
    for (Graphic* g : graphics) {
      ++depth;
      if (g->raycast_target && g->Raycast(screen, camera)) hits.push_back({&g->gameObject(), camera, depth, screen});
    }
  }
  std::reverse(hits.begin(), hits.end());
  return hits;
}

// ---- InputModule

PointerInput& InputModule::CurrentSource() {
  if (!sources_.empty()) return *sources_.back();
  if (!engine_source_) engine_source_ = std::make_unique<EnginePointerInput>(engine());
  return *engine_source_;
}

void InputModule::InstallSource(PointerInput* source) {
  if (!source) return;
  // Erasing first keeps a source in the stack at most once.
  std::erase(sources_, source);
  sources_.push_back(source);
}

bool InputModule::RemoveSource(PointerInput* source) { return std::erase(sources_, source) > 0; }

void InputModule::Process(Engine& engine, bool send_navigation_events) {
  auto* system = GetComponent<EventSystem>();
  PointerInput& source = CurrentSource();
  if (!source.PointerPresent()) {
    // Buttons are released before the empty hit makes every hovered object exit. ReleaseAll also
    // forgets the last position, so a pointer that leaves at x 100 and returns at x 500 starts
    // with a zero delta, not 400.
    ReleaseAll();
    ProcessEnterExit({}, last_position_);
    if (system) system->pointer_over_.Reset();
  } else {
    const Vec2 position = source.Position();
    const Vec2 delta = had_position_ ? position - last_position_ : Vec2{};
    last_position_ = position;
    had_position_ = true;
    const auto hits = RaycastAll(engine, position);
    const RaycastResult hit = hits.empty() ? RaycastResult{} : hits.front();
    if (system) system->pointer_over_ = HandleOf(hit.object);
    // Button 0 goes before enter and exit, so its notices carry the pointer_enter of the previous
    // frame, while buttons 1 and 2 see the new one. ProcessEnterExit copies button 0's data, which
    // must already hold this frame's values.
    ProcessButton(0, source, hit, position, delta);
    ProcessEnterExit(hit, position);
    ProcessButton(1, source, hit, position, delta);
    ProcessButton(2, source, hit, position, delta);
  }
  if (send_navigation_events) ProcessNavigation(engine);
}

void InputModule::ProcessButton(int index, PointerInput& source, const RaycastResult& hit, Vec2 position, Vec2 delta) {
  ButtonState& s = buttons_[static_cast<size_t>(index)];
  PointerEventData& d = s.data;
  // Must run after press, drag or the hover chain changes and before the next notice, or handlers
  // would read the previous objects.
  auto sync = [&] {
    d.pointer_press = s.press.Get();
    d.pointer_drag = s.drag.Get();
    d.pointer_enter = hovered_.empty() ? nullptr : hovered_.front().Get();
  };
  d.button = static_cast<PointerButton>(index);
  d.position = position;
  d.delta = delta;
  d.current_raycast = hit;
  GameObject* over = hit.object;
  auto* system = GetComponent<EventSystem>();
  const float threshold = system ? system->drag_threshold : 10.0f;

  // Down and up are tested separately, so a press and release within one frame still gives down,
  // up and click in that order.
  if (source.GetButtonDown(index)) {
    d.eligible_for_click = true;
    d.dragging = false;
    d.delta = {};
    d.press_position = position;
    d.press_raycast = hit;
    if (index == 0 && system) {
      // Pressing a label inside the selected control keeps the selection, because the search
      // climbs to that control. Pressing anything else, or nothing, clears it; a new selection is
      // not made here.
      GameObject* selectable = HandlerTarget<SelectHandler>(over);
      if (selectable != system->CurrentSelectedGameObject()) system->SetSelectedGameObject(nullptr);
    }
    // Cleared before the down notice, so OnPointerDown sees no pointer_press or pointer_drag; both
    // are filled in afterwards.
    s.press.Reset();
    s.drag.Reset();
    sync();
    GameObject* pressed =
        ExecuteHierarchy<PointerDownHandler>(over, [&](PointerDownHandler& h) { h.OnPointerDown(d); });
    // An object with only a click handler takes the press without a down notice, so that the
    // release can match it.
    if (!pressed) pressed = HandlerTarget<PointerClickHandler>(over);
    s.press = HandleOf(pressed);
    s.raw_press = HandleOf(over);
    // Found separately from the press: for a button inside a draggable list, the press belongs to
    // the button and the drag to the list.
    s.drag = HandleOf(HandlerTarget<DragHandler>(over));
    sync();
    Execute<InitializePotentialDragHandler>(s.drag.Get(),
                                            [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
  }

  if (source.GetButtonUp(index)) {
    sync();
    Execute<PointerUpHandler>(s.press.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(d); });
    // Looked up under the release point. Going down on one child of a button and up on another
    // still clicks, as both lead to the same button.
    GameObject* click = HandlerTarget<PointerClickHandler>(over);
    if (s.press && s.press.Get() == click && d.eligible_for_click)
      Execute<PointerClickHandler>(click, [&](PointerClickHandler& h) { h.OnPointerClick(d); });
    if (s.drag && d.dragging) Execute<EndDragHandler>(s.drag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(d); });
    s.press.Reset();
    s.raw_press.Reset();
    s.drag.Reset();
    d.dragging = false;
    d.eligible_for_click = false;
    sync();
    // Movement in the release frame is not sent as a drag.
    return;
  }

  if (!s.drag || !source.GetButton(index)) return;
  sync();
  // Measured from the press position, not added up along the path. With a threshold of 10 and a
  // press at (100, 100), reaching (106, 108) is exactly 10 and starts the drag. Moving back does
  // not end it.
  if (!d.dragging && Vec2::Distance(position, d.press_position) >= threshold) {
    Execute<BeginDragHandler>(s.drag.Get(), [&](BeginDragHandler& h) { h.OnBeginDrag(d); });
    d.dragging = true;
  }
  if (!d.dragging) return;
  // When one object has both the press and the drag, the press stays alive and a release over it
  // still clicks.
  if (s.press && s.press.Get() != s.drag.Get()) {
    // The gesture became a drag of something else: the press is over, without a click.
    Execute<PointerUpHandler>(s.press.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligible_for_click = false;
    s.press.Reset();
    s.raw_press.Reset();
    sync();
  }
  if (d.delta.x != 0 || d.delta.y != 0) Execute<DragHandler>(s.drag.Get(), [&](DragHandler& h) { h.OnDrag(d); });
}

void InputModule::ProcessEnterExit(const RaycastResult& hit, Vec2 position) {
  std::vector<GameObject*> chain;
  for (GameObject* o = hit.object; o; o = o->Parent()) chain.push_back(o);
  PointerEventData d = buttons_[0].data;
  d.position = position;
  d.current_raycast = hit;
  d.pointer_enter = hit.object;
  // Exits go out before enters, and shared ancestors get neither: moving from A to B, both under
  // P, exits A and enters B only.
  for (const auto& h : hovered_)
    if (GameObject* o = h.Get(); o && std::find(chain.begin(), chain.end(), o) == chain.end())
      Execute<PointerExitHandler>(o, [&](PointerExitHandler& x) { x.OnPointerExit(d); });
  // Built aside because the loop still compares against the old chain.
  std::vector<Handle<GameObject>> next;
  for (GameObject* o : chain) {
    const bool was = std::any_of(hovered_.begin(), hovered_.end(), [&](const auto& h) { return h.Get() == o; });
    if (!was) Execute<PointerEnterHandler>(o, [&](PointerEnterHandler& x) { x.OnPointerEnter(d); });
    next.push_back(o->SelfHandle());
  }
  hovered_ = std::move(next);
}

// Ends all presses and drags as a release would, but without a click.
void InputModule::ReleaseAll() {
  for (ButtonState& s : buttons_) {
    s.data.pointer_press = s.press.Get();
    Execute<PointerUpHandler>(s.press.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(s.data); });
    if (s.drag && s.data.dragging)
      Execute<EndDragHandler>(s.drag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(s.data); });
    s.press.Reset();
    s.raw_press.Reset();
    s.drag.Reset();
    s.data.dragging = false;
    s.data.eligible_for_click = false;
  }
  had_position_ = false;
}

void InputModule::ProcessNavigation(Engine& engine) {
  auto* system = GetComponent<EventSystem>();
  GameObject* selected = system ? system->CurrentSelectedGameObject() : nullptr;
  if (!selected) return;
  const Input& input = engine.GetInput();
  MoveDirection direction = MoveDirection::None;
  // At most one move is sent per frame; with several arrows pressed at once, the first in this
  // order wins.
  if (input.GetKeyDown(KeyCode::LeftArrow)) direction = MoveDirection::Left;
  else if (input.GetKeyDown(KeyCode::RightArrow)) direction = MoveDirection::Right;
  else if (input.GetKeyDown(KeyCode::UpArrow)) direction = MoveDirection::Up;
  else if (input.GetKeyDown(KeyCode::DownArrow)) direction = MoveDirection::Down;
  if (direction != MoveDirection::None) Execute<MoveHandler>(selected, [&](MoveHandler& h) { h.OnMove(direction); });
  // The selection is read again because OnMove may have changed it, so an arrow and Return in the
  // same frame submit the newly selected object.
  if (input.GetKeyDown(KeyCode::Return) || input.GetKeyDown(KeyCode::KeypadEnter))
    Execute<SubmitHandler>(system->CurrentSelectedGameObject(), [](SubmitHandler& h) { h.OnSubmit(); });
}

// ---- EventSystem

EventSystem* EventSystem::Current() { return EnabledSystems().empty() ? nullptr : EnabledSystems().back(); }

void EventSystem::OnEnable() {
  EnabledSystems().push_back(this);
  hook_ = engine().AddHook(Phase::AfterUpdate, [this] { Process(); });
}

void EventSystem::OnDisable() {
  std::erase(EnabledSystems(), this);
  hook_.Disconnect();
}

void EventSystem::Start() {
  // A selection made before Start is kept.
  if (first_selected && !selected_) SetSelectedGameObject(first_selected.Get());
}

void EventSystem::Process() {
  if (Current() != this) return;  // a second event system stands by until the first goes
  if (auto* module = GetComponent<InputModule>(); module && module->IsActiveAndEnabled())
    module->Process(engine(), send_navigation_events);
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  if (selecting_) {
    Log::Warning("EventSystem: selection changed again while a selection was being made; ignored");
    return;
  }
  if (object == selected_.Get()) return;
  // Covers both notices, so neither handler can change the selection. Execute catches what they
  // throw, so the flag is cleared again. The handle changes between the two: OnDeselect still sees
  // the old object as selected, OnSelect the new one.
  selecting_ = true;
  Execute<DeselectHandler>(selected_.Get(), [](DeselectHandler& h) { h.OnDeselect(); });
  selected_ = HandleOf(object);
  Execute<SelectHandler>(object, [](SelectHandler& h) { h.OnSelect(); });
  selecting_ = false;
}

}  // namespace platform
