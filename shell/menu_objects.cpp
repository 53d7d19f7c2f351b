// The menu's registry of menu objects and its key operations.
#include <fmt/format.h>

#include "platform/assets/audio_clip.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "shell/ghost_component.h"
#include "shell/menu_manager.h"
#include "shell/sound_queue.h"

namespace RootScene {

namespace {

using platform::GameObject;

// A key lower-cased and split at every underscore.
std::vector<std::string> Pieces(std::string_view key) {
  // Holds at least one piece on return, so callers may read pieces[0] unchecked: "" gives {""},
  // "Dialog_Title" gives {"dialog", "title"} and "dialog_" gives {"dialog", ""}.
  std::vector<std::string> pieces;
  const std::string lower = platform::text::ToLowerAscii(key);
  size_t start = 0;
  for (;;) {
    const size_t end = lower.find('_', start);
    pieces.push_back(lower.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// The child at each index in turn below object, or nullptr when the canvas lacks it.
GameObject* ChildAt(GameObject* object, std::initializer_list<size_t> path) {
  for (size_t index : path) {
    // Tested before each step down, so a null start or a missing child ends in nullptr: the path
    // {6, 3} on a panel with six children stops at index 6.
    if (!object || index >= object->ChildCount()) return nullptr;
    object = object->GetChild(index);
  }
  return object;
}

// The object's own component of kind T, else the first below it (hidden ones included).
template <typename T>
T* OwnOrBelow(GameObject& object) {
  return object.GetComponentInChildren<T>(true);
}

}  // namespace

// In the initializers name and root mean the parameters, not the fields. A null root becomes an
// empty handle, so the object can still be found by name.
MenuManager::MObject::MObject(std::string name, GameObject* root)
    : name(platform::text::ToLowerAscii(name)), root(root ? root->SelfHandle() : platform::Handle<GameObject>()) {}

void MenuManager::MObject::RegisterGameObject(std::string_view key, GameObject* object) {
  // A missing member is logged and leaves no entry, so a later Getter call for that key yields
  // nullptr instead of a stale object.
  if (!object) {
    platform::Log::Warning(fmt::format("mobject \"{}\": the canvas has no member \"{}\"", name, key));
    return;
  }
  if (!gameobjects) gameobjects.emplace();
  (*gameobjects)[platform::text::ToLowerAscii(key)] = object->SelfHandle();
}

GameObject* MenuManager::MObject::Getter(std::optional<std::string_view> key) const {
  if (!key) return root.Get();
  if (!gameobjects) return nullptr;
  auto it = gameobjects->find(platform::text::ToLowerAscii(*key));
  return it == gameobjects->end() ? nullptr : it->second.Get();
}

// A text goes to a label and an action to a button's click listeners, each looked up on the member
// itself or below it. A none value, an empty action, another kind of value or a missing member
// changes nothing.
Navigator::IMObject& MenuManager::MObject::Inject(std::string_view key, Navigator::Value param) {
  GameObject* member = Getter(key);
  if (!member || param.IsNone()) return *this;
  auto* button = OwnOrBelow<platform::Button>(*member);
  if (const std::string* text = param.Text()) {
    auto* label = OwnOrBelow<platform::Text>(*member);
    if (!label && button) label = OwnOrBelow<platform::Text>(button->gameObject());
    if (label) label->SetText(*text);
  } else if (const std::function<void()>* action = param.Action()) {
    if (button) button->on_click.AddListener(*action);
  }
  return *this;
}

Navigator::IMObject& MenuManager::MObject::Do(std::string_view name, std::vector<std::any> args) {
  GameObject* object = root.Get();
  if (auto* ghost = object ? object->GetComponent<GhostComponent>() : nullptr) ghost->Do(name, args);
  return *this;
}

void MenuManager::AddMObject(std::shared_ptr<MObject> object) {
  if (mObjects.count(object->name))
    platform::Log::Warning("mobject named \"" + object->name + "\" already exits ,its gameobject will be changed");
  // std::move is only a cast, so object->name can still be read as the key. An existing entry is
  // replaced whole, its members included.
  mObjects[object->name] = std::move(object);
}

// Builds the name table from fixed child positions, so reordering a panel's children means
// changing the index paths here. The panel handles must be set before the call; a missing panel is
// logged and registered with an empty root.
void MenuManager::InitMObject() {
  std::vector<std::shared_ptr<MObject>> objects;
  // Returns a copy of the shared pointer, so o stays valid when objects grows and reallocates.
  auto make = [&objects](std::string name, GameObject* root) {
    if (!root) platform::Log::Warning(fmt::format("the menu canvas has no object for \"{}\"", name));
    objects.push_back(std::make_shared<MObject>(std::move(name), root));
    return objects.back();
  };
  auto o = make("dialog", dialog.Get());
  o->RegisterGameObject("title", ChildAt(dialog.Get(), {1}));
  o->RegisterGameObject("text", ChildAt(dialog.Get(), {2}));
  o->RegisterGameObject("ok", ChildAt(dialog.Get(), {3}));
  o = make("setting", setting.Get());
  // Keys count from 1 and child indices from 0: n = 0 registers "1", reached as "setting_1", from
  // the first child of the panel's child 1.
  for (size_t n = 0; n < kPartButtons; ++n)
    o->RegisterGameObject(std::to_string(n + 1), ChildAt(setting.Get(), {1, n}));
  o->RegisterGameObject("quit", ChildAt(setting.Get(), {2}));
  o->RegisterGameObject("title", ChildAt(setting.Get(), {3, 0}));
  o->RegisterGameObject("cur", ChildAt(setting.Get(), {4}));
  make("answer", answer.Get());
  make("error", error.Get());
  make("quitre", quitre.Get());
  o = make("loading", loading.Get());
  o->RegisterGameObject("progress", ChildAt(loading.Get(), {3, 0}));
  make("progressbar", progressbar.Get());
  o = make("replay", replay.Get());
  // Set accepts only two-piece keys, so the root is also registered as a member: "replay_replay"
  // can then take a click action.
  o->RegisterGameObject("replay", replay.Get());
  make("MultiInputHelper", mih ? &mih->gameObject() : nullptr);
  make("RowMajorNavi", rmn ? &rmn->gameObject() : nullptr);
  o = make("playmode", playmode.Get());
  o->RegisterGameObject("single", ChildAt(playmode.Get(), {1}));
  o->RegisterGameObject("double", ChildAt(playmode.Get(), {2}));
  o->RegisterGameObject("ews", playmode.Get());
  o->RegisterGameObject("QRCodePanel", ChildAt(playmode.Get(), {0}));
  o->RegisterGameObject("parentPanel", ChildAt(playmode.Get(), {3}));
  o->RegisterGameObject("quitDoubleModePanel", ChildAt(playmode.Get(), {6}));
  o->RegisterGameObject("quitDoubleModeOK", ChildAt(playmode.Get(), {6, 3}));
  o->RegisterGameObject("quitDoubleModeNO", ChildAt(playmode.Get(), {6, 2}));
  o = make("another", another.Get());
  o->RegisterGameObject("another", another.Get());
  for (auto& object : objects) AddMObject(std::move(object));

  if (auto* button = backbtn ? backbtn->GetComponent<platform::Button>() : nullptr)
    button->on_click.AddListener([] {
      // back is read at press time, so the button follows later changes to it. The copy keeps the
      // callable alive if the action assigns back while it runs.
      if (std::function<void()> action = back) action();
    });
}

std::shared_ptr<Navigator::IMObject> MenuManager::Register(std::string_view name) {
  auto it = mObjects.find(platform::text::ToLowerAscii(name));
  if (it == mObjects.end()) return nullptr;
  const std::shared_ptr<MObject>& object = it->second;
  if (GameObject* root = object->root.Get()) root->SetActive(true);
  auto shown = [this](const char* other) {
    auto found = mObjects.find(other);
    GameObject* root = found == mObjects.end() ? nullptr : found->second->root.Get();
    return root && root->ActiveSelf();
  };
  // Checked after activation: showing replay looks for playmode, and showing playmode or another
  // looks for replay. A match moves the replay button to its beside position.
  if ((object->name == "replay" && shown("playmode")) ||
      ((object->name == "playmode" || object->name == "another") && shown("replay")))
    PlaceReplay(kReplayBeside);
  return object;
}

// "dialog" gives the root and "dialog_ok" its member "ok". Pieces after the second are ignored
// here, whereas Set drops such a key.
GameObject* MenuManager::Get(std::string_view name) {
  const std::vector<std::string> pieces = Pieces(name);
  auto it = mObjects.find(pieces[0]);
  if (it == mObjects.end()) return nullptr;
  return pieces.size() == 1 ? it->second->Getter(std::nullopt) : it->second->Getter(pieces[1]);
}

void MenuManager::Set(std::string_view key, Navigator::Value value) {
  const std::vector<std::string> pieces = Pieces(key);
  auto it = mObjects.find(pieces[0]);
  if (it == mObjects.end() || pieces.size() != 2) return;
  it->second->Inject(pieces[1], std::move(value));
}

// Names are compared exactly here, while Register lower-cases them. Both branches show their
// object first and then hand cb on; other names do nothing.
void MenuManager::Do(std::string_view name, std::function<void()> cb) {
  if (name == "error") {
    Register("error");
    SoundQueue* queue = QueueOf("error");
    // Without an error object or a queue on it there is nothing to wait for, so cb is called at
    // once.
    if (!queue) {
      if (cb) cb();
      return;
    }
    queue->audioClips = {Navigator::RegisterAsset<platform::AudioClip>("error")};
    queue->cb = std::move(cb);
    queue->Play(0);
  } else if (name == "answer") {
    if (auto object = Register("answer")) object->Do("Do", {std::any(std::move(cb))});
  }
}

SoundQueue* MenuManager::QueueOf(std::string_view object) const {
  // Searched as given, so object must already be in lower case like the stored keys.
  auto it = mObjects.find(std::string(object));
  GameObject* root = it == mObjects.end() ? nullptr : it->second->root.Get();
  return root ? root->GetComponent<SoundQueue>() : nullptr;
}

platform::Button* MenuManager::ButtonOf(std::string_view key) const {
  // Get is not const but only looks things up, so the cast changes no state.
  GameObject* member = const_cast<MenuManager*>(this)->Get(key);
  return member ? OwnOrBelow<platform::Button>(*member) : nullptr;
}

void MenuManager::PlaceReplay(float x) const {
  GameObject* button = replay.Get();
  auto* rect = button ? button->GetComponent<platform::RectTransform>() : nullptr;
  if (!rect) return;
  rect->SetAnchoredPosition({x, rect->AnchoredPosition().y});
}

}  // namespace RootScene
