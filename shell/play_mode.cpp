/*
 * Switches the in-game menu between single play and double play with a phone, and passes what the
 * phone's server reports to the bound game and the stored callbacks. Enabling the component clears
 * earlier wiring and then installs its own click and server listeners; disabling it clears them
 * again. A click changes which controls show, moves the focus between the menu's navigator and the
 * game's own, and then reports the new mode. Server events arrive in OnServerEvent, where the game
 * is told before the callback. Whether the QR panel is showing also serves as state when the quit
 * question is declined.
 */
#include "shell/play_mode.h"

#include <any>
#include <utility>
#include <vector>

#include "foundation/corvix/tools.h"
#include "platform/core/log.h"
#include "shell/ghost_component.h"
#include "shell/menu_manager.h"

namespace {

using platform::GameObject;
using platform::Handle;

// HasMenu is asked before Menu is touched, and the cast yields nullptr for a menu of another type,
// so callers need a single null check.
RootScene::MenuManager* RunningMenu() {
  return Navigator::HasMenu() ? dynamic_cast<RootScene::MenuManager*>(&Navigator::Menu()) : nullptr;
}

void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get()) o->SetActive(shown);
}
template <typename T>
void SetShown(const Handle<T>& component, bool shown) {
  if (T* c = component.Get()) c->gameObject().SetActive(shown);
}

bool Shown(const Handle<GameObject>& object) { return object && object->ActiveSelf(); }

template <typename T>
Handle<GameObject> ObjectOf(const Handle<T>& component) {
  // A component that is gone becomes an empty handle. In a list given to Layout, an empty handle
  // ends a row.
  return component ? component->gameObject().SelfHandle() : Handle<GameObject>();
}

template <typename F>
void AddClick(const Handle<platform::Button>& button, F&& listener) {
  if (platform::Button* b = button.Get()) b->on_click.AddListener(std::forward<F>(listener));
}

void ClearClicks(const Handle<platform::Button>& button) {
  if (platform::Button* b = button.Get()) b->on_click.RemoveAllListeners();
}

// The game an argument names: a DoubleMode* or a component that is one; nullptr for none.
bool GameOf(const std::any& value, PlayMode::DoubleMode*& out) {
  if (const auto* game = std::any_cast<PlayMode::DoubleMode*>(&value)) {
    out = *game;
    return true;
  }
  // A non-null component that is no DoubleMode returns false, so the call is refused; a null
  // component counts as "no game" and is accepted.
  if (const auto* component = std::any_cast<platform::Component*>(&value)) {
    out = dynamic_cast<PlayMode::DoubleMode*>(*component);
    return out != nullptr || *component == nullptr;
  }
  out = nullptr;
  return std::any_cast<std::nullptr_t>(&value) != nullptr;
}

}  // namespace

void PlayMode::RegisterDispatch() {
  // Written out by hand because its argument may be missing or come in several types, which GameOf
  // sorts out. With no argument, game stays null and Bind leaves the earlier binding as it is, yet
  // the operation still reports success.
  GhostComponent::Operation bind{"Bind", [](platform::Component& c, const std::vector<std::any>& args) {
                                   DoubleMode* game = nullptr;
                                   if (args.size() > 1 || (args.size() == 1 && !GameOf(args[0], game))) return false;
                                   static_cast<PlayMode&>(c).Bind(game);
                                   return true;
                                 }};
  GhostComponent::RegisterKind<PlayMode>(
      "PlayMode",
      {std::move(bind), GhostOperation<PlayMode>("SetIndex", &PlayMode::SetIndex),
       GhostOperation<PlayMode>("ClearMode", &PlayMode::ClearMode),
       GhostOperation<PlayMode>("PushEvent", &PlayMode::PushEvent),
       GhostOperation<PlayMode>("OnModeChanged", &PlayMode::OnModeChanged),
       GhostOperation<PlayMode>("OnMessaged", &PlayMode::OnMessaged),
       GhostOperation<PlayMode>("OnScanSucceed", &PlayMode::OnScanSucceed),
       GhostOperation<PlayMode>("WaitQuestion", &PlayMode::WaitQuestion),
       GhostOperation<PlayMode>("WaitParentAnswer", &PlayMode::WaitParentAnswer),
       GhostOperation<PlayMode>("WaitChildAnswer", &PlayMode::WaitChildAnswer),
       GhostOperation<PlayMode>("Hide", &PlayMode::Hide), GhostOperation<PlayMode>("SetToggle", &PlayMode::SetToggle)});
}

void PlayMode::Bind(DoubleMode* d) {
  if (!d) return;
  // DoubleMode is a plain interface without a handle of its own, so the cast across to the
  // component is what makes a checked handle possible.
  auto* component = dynamic_cast<platform::Component*>(d);
  if (!component) {
    platform::Log::Warning("PlayMode: Bind needs the game's component; the earlier binding stays");
    return;
  }
  doublemode = component->HandleAs<DoubleMode>();
}

void PlayMode::SetIndex(std::string index) {
  if (auto* server = ews.Get()) server->_index = std::move(index);
}

void PlayMode::ClearMode() {
  // The loop goes over pointers, so the handles themselves are not copied. All of this comes
  // before the server check because it has to happen without a server too.
  for (const auto* button : {&yiqiwan, &quityiquwan, &quitOK, &quitNO}) ClearClicks(*button);
  SetShown(quitcheck, false);
  SetShown(yiqiwan, false);
  modechanged = nullptr;
  messaged = nullptr;
  scansucceed = nullptr;
  auto* server = ews.Get();
  if (!server) {
    platform::Log::Warning("ews null");
    return;
  }
  server->_simple_handler.RemoveAllListeners();
  server->_complex_handler.RemoveAllListeners();
}

void PlayMode::PushEvent(std::string evt) {
  auto* server = ews.Get();
  if (!server) {
    platform::Log::Warning("ews null");
    return;
  }
  server->pushEvent(std::move(evt));
}

void PlayMode::OnModeChanged(std::function<void(int)> action) { modechanged = std::move(action); }

void PlayMode::OnMessaged(std::function<void(std::string)> action) {
  messaged = std::move(action);
  SetShown(qrPanel, false);
}

void PlayMode::OnScanSucceed(std::function<void()> action) {
  scansucceed = std::move(action);
  SetShown(qrPanel, false);
}

void PlayMode::WaitQuestion() { SetShown(waitq, true); }
void PlayMode::WaitParentAnswer() { SetShown(waitpa, true); }
void PlayMode::WaitChildAnswer() { SetShown(waitca, true); }

void PlayMode::Hide() {
  for (const auto* picture : {&waitq, &waitpa, &waitca}) SetShown(*picture, false);
}

void PlayMode::SetToggle() {
  SetShown(yiqiwan, true);
  SetShown(quityiquwan, false);
  // The listeners capture a handle and not this, so a click or server event that comes after the
  // component is destroyed does nothing. This method only adds listeners, which is why OnEnable
  // runs ClearMode first: otherwise one click could run its handler twice.
  auto self = HandleAs<PlayMode>();
  AddClick(yiqiwan, [self] {
    if (self) self->OnToggleDouble();
  });
  AddClick(quityiquwan, [self] {
    if (self) self->OnToggleSingle();
  });
  AddClick(quitNO, [self] {
    if (self) self->OnQuitNo();
  });
  AddClick(quitOK, [self] {
    if (self) self->OnQuitOk();
  });
  if (auto* server = ews.Get())
    server->_simple_handler.AddListener([self](const std::optional<std::string>& e) {
      if (self) self->OnServerEvent(e);
    });
}

void PlayMode::OnEnable() {
  // Shown again, the part starts in single play: a code left showing by the last double play is put away.
  SetShown(qrPanel, false);
  ClearMode();
  Hide();
  SetToggle();
}

void PlayMode::OnDisable() { ClearMode(); }

void PlayMode::MenuFocus(bool menu) const {
  // The flag is inverted: the manager is told whether the local navigation has the focus, so true
  // for the menu becomes false here.
  if (RootScene::MenuManager* manager = RunningMenu()) manager->SetLocalNavi(!menu);
}

void PlayMode::Layout(std::vector<Handle<GameObject>> targets, int row, int col) {
  RootScene::MenuManager* manager = RunningMenu();
  if (!manager || !manager->rmn || !manager->mih) return;
  Handle<QEVUtils_1_0::RowMajorNavi> navi = manager->rmn;
  navi->_targets = std::move(targets);
  // The targets are replaced at once, but the reload and the focus step wait a frame. The
  // navigator may be gone by then, so the lambda holds its handle and checks it again.
  StartRoutine(CorvixEngine::Tools::DelayOneFrame([navi, row, col] {
    if (!navi) return;
    navi->Reload();
    navi->SetPos(row, col);
  }));
}

// The quit toggle above, a row break, then the QR panel's focus target.
void PlayMode::DoubleLayout() { Layout({ObjectOf(quityiquwan), {}, qrbtn}, 0, 1); }

void PlayMode::NotifyModeChanged(int mode) const {
  // What the game or the callback does with a mode change is its own business: a failure is dropped.
  if (DoubleMode* game = doublemode.Get()) try {
      game->OnModeChanged(mode);
    } catch (...) {
    }
  if (modechanged) try {
      modechanged(mode);
    } catch (...) {
    }
}

void PlayMode::OnToggleDouble() {
  SetShown(yiqiwan, false);
  SetShown(quityiquwan, true);
  SetShown(qrPanel, true);
  MenuFocus(true);
  // This gives two rows of one target each. The requested position (0, 1) is past the end of row
  // 0, so clamping puts the focus on the quit toggle.
  DoubleLayout();
  NotifyModeChanged(1);
}

void PlayMode::OnToggleSingle() {
  // The mode does not change yet: OnQuitOk or OnQuitNo settles it. The QR panel is left as it is,
  // so that OnQuitNo can tell which state to return to.
  SetShown(quitcheck, true);
  MenuFocus(true);
  Layout({ObjectOf(quitNO), ObjectOf(quitOK)}, 0, 1);
}

void PlayMode::OnServerEvent(const std::optional<std::string>& e) {
  SetShown(qrPanel, false);
  // Callbacks may clear the part: take what is bound now.
  DoubleMode* game = doublemode.Get();
  // An event with text is a message; an event without a value means that a phone has opened the
  // page.
  if (e) {
    Hide();
    // The copy keeps the callback alive and callable even if the game's handler runs ClearMode,
    // which empties the member.
    const auto callback = messaged;
    if (game) game->OnMessaged(*e);
    if (callback) callback(*e);
  } else {
    MenuFocus(false);
    const auto callback = scansucceed;
    if (game) game->OnScanSucceed();
    if (callback) callback();
  }
}

void PlayMode::OnQuitNo() {
  SetShown(quitcheck, false);
  // A hidden panel means a phone event has already put it away, so the focus goes back to the
  // game. With the panel still up, the double-play targets that the question replaced are laid out
  // again.
  if (!Shown(qrPanel)) {
    MenuFocus(false);
    return;
  }
  DoubleLayout();
}

void PlayMode::OnQuitOk() {
  SetShown(quitcheck, false);
  SetShown(yiqiwan, true);
  SetShown(quityiquwan, false);
  SetShown(qrPanel, false);
  MenuFocus(false);
  // Reported last, so the game's handler finds the controls and the focus already back in single
  // play.
  NotifyModeChanged(0);
}
