/*
 * Runs a drop-down whose list exists just while it is open. Show builds a blocker and a list of
 * buttons under the outermost canvas, and Hide takes both down; the list handle doubles as the
 * open state. A click on an entry goes through SetValue, which clamps, refreshes the caption and
 * notifies, and then through Hide.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"

namespace platform {

namespace {

GameObject* RootCanvasObject(const GameObject& from) {
  GameObject* root = nullptr;
  for (GameObject* o = const_cast<GameObject*>(&from); o; o = o->Parent())
    if (o->GetComponent<Canvas>()) root = o;
  return root;
}

RectTransform* AddRect(GameObject& object, Vec2 pivot) {
  auto* rect = object.AddComponent<RectTransform>();
  rect->pivot = pivot;
  return rect;
}

}  // namespace

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::OnDisable() {
  Hide();
  Selectable::OnDisable();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  // Set directly, so listeners of on_value_changed hear nothing of this reset.
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // The index can be out of range when there are no options or when code shortened the list; the
  // caption is then blank.
  const bool has = value_ >= 0 && value_ < static_cast<int>(options.size());
  if (Text* caption = caption_text.Get()) caption->SetText(has ? options[static_cast<size_t>(value_)].text : "");
  if (Image* image = caption_image.Get()) image->sprite = has ? options[static_cast<size_t>(value_)].image : nullptr;
}

void Dropdown::Set(int value, bool notify) {
  // With three options, 7 becomes 2 and -1 becomes 0. The empty case is split off because clamp
  // needs its upper bound not to be below the lower one, and here it would be -1.
  const int v = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
  // An unchanged value stops here, so choosing the current entry again raises no event.
  if (v == value_) return;
  value_ = v;
  RefreshShownValue();
  if (notify) on_value_changed.Invoke(v);
}

void Dropdown::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerButton::Left) OnSubmit();
}

void Dropdown::OnSubmit() {
  // Clicks arrive here too, so this one check covers both pointer and keys.
  if (!IsActiveAndEnabled() || !Interactable()) return;
  if (IsExpanded()) Hide();
  else Show();
}

void Dropdown::Show() {
  if (IsExpanded() || !IsActiveAndEnabled()) return;
  GameObject* canvas = RootCanvasObject(gameObject());
  const auto* own = GetComponent<RectTransform>();
  if (!canvas || !own) return;
  Engine& e = engine();

  // A clear full-screen blocker behind the list: a click beside the list closes it.
  GameObject* blocker = e.CreateObject("Blocker", canvas);
  AddRect(*blocker, {0.5f, 0.5f})->Stretch();
  blocker->AddComponent<Image>()->color = Color::Clear();
  blocker->AddComponent<Button>()->on_click.AddListener([this] { Hide(); });
  blocker_ = blocker->SelfHandle();

  Vec3 corners[4];
  own->WorldCorners(corners);
  // Going through world space into the canvas's local space gives a width in canvas units,
  // whatever scaled parents lie between.
  const Vec3 below_left = canvas->InverseTransformPoint(corners[0]);
  const Vec3 below_right = canvas->InverseTransformPoint(corners[1]);
  const float width = below_right.x - below_left.x;
  // Created after the blocker under the same parent, so it draws on top of it.
  GameObject* list = e.CreateObject("Dropdown List", canvas);
  // The top-left pivot sits on the drop-down's lower-left corner, so the list hangs down from
  // there; three options at height 40 make it 120 high.
  AddRect(*list, {0, 1})->size_delta = {width, item_height * static_cast<float>(options.size())};
  list->SetLocalPosition(below_left);
  list->AddComponent<Image>()->color = Color::White();
  for (size_t i = 0; i < options.size(); ++i) {
    // Entries stack down from the list's top-left corner: at height 40 their centres lie at -20,
    // -60, -100 and so on.
    GameObject* item = e.CreateObject("Item " + std::to_string(i), list);
    // Centred: the remote's focus and a click on an entry's own position land inside it, not on a shared edge.
    AddRect(*item, {0.5f, 0.5f})
        ->Place({0, 1}, {width / 2, -item_height * (static_cast<float>(i) + 0.5f)}, {width, item_height});
    item->AddComponent<Image>()->color = static_cast<int>(i) == value_ ? Color{0.85f, 0.9f, 1, 1} : Color::White();
    auto* button = item->AddComponent<Button>();
    // Captured by value, so each button keeps its own index after the loop has moved on.
    const int index = static_cast<int>(i);
    button->on_click.AddListener([this, index] {
      SetValue(index);
      Hide();
    });
    GameObject* label = e.CreateObject("Item Label", item);
    AddRect(*label, {0.5f, 0.5f})->Stretch();
    auto* text = label->AddComponent<Text>();
    text->SetText(options[i].text);
    text->color = Color::Black();
    text->alignment = TextAnchor::MiddleLeft;
    text->font_size = static_cast<int>(item_height * 0.6f);
  }
  // Stored once the entries are complete and before on_opened fires, so a listener finds the
  // drop-down expanded and can call ListItems.
  list_ = list->SelfHandle();
  on_opened.Invoke();
}

void Dropdown::Hide() {
  // A choice made with the keys leaves the selection on the drop-down, not on an entry about to go.
  if (EventSystem* events = EventSystem::Current(); events && list_) {
    GameObject* selected = events->CurrentSelectedGameObject();
    // Has to come before the list is deactivated and its handle reset, as the test needs both the
    // selection and the list still in place.
    if (selected && selected->IsChildOf(list_.Get())) Select();
  }
  // Hidden at once: destruction waits for the end of the frame, and the list must not take another click.
  for (GameObject* o : {list_.Get(), blocker_.Get()})
    if (o) {
      o->SetActive(false);
      o->engine().Destroy(o);
    }
  // Clearing the handles now makes IsExpanded false within this frame, so Show can build a new
  // list before the old one is destroyed. A second Hide finds both empty and does nothing.
  list_.Reset();
  blocker_.Reset();
}

std::vector<Button*> Dropdown::ListItems() const {
  std::vector<Button*> out;
  if (GameObject* list = list_.Get())
    for (GameObject* child : list->Children())
      if (auto* b = child->GetComponent<Button>()) out.push_back(b);
  return out;
}

}  // namespace platform
