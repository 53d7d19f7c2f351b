/*
 * Explores a page as a remote-control user would and reports which controls the direction keys
 * cannot get to, or get to although they lie elsewhere. EveryButtonReachable first collects the
 * controls it expects, then lets Reach walk the page and compares the two lists by object address.
 * Reach depends on Press to move the focus and on Focused to read where it landed. ControlOf is
 * the one definition of a control, used by both the walk and the expected list, so the two sides
 * stay comparable. All of it drives the one engine and hub given at construction, so the walk
 * leaves the page's focus moved.
 */
#include "tests/shell/support/reachability.h"

#include <algorithm>
#include <deque>
#include <set>

#include "platform/ui/event_system.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/selectable.h"

namespace shell_test {

using platform::GameObject;
using platform::KeyCode;

namespace {

// The order in which each control's neighbours are tried, and so the order of controls found at
// equal distance.
constexpr KeyCode kDirections[] = {KeyCode::UpArrow, KeyCode::DownArrow, KeyCode::LeftArrow, KeyCode::RightArrow};

std::string Names(const std::vector<GameObject*>& objects) {
  std::string names;
  for (GameObject* o : objects) names += (names.empty() ? "" : ", ") + o->Name();
  return names.empty() ? "none" : names;
}

}  // namespace

namespace {

// What a confirm key presses: a button, or a drop-down that opens its list.
platform::Selectable* ControlOf(const GameObject& o) {
  // Button is asked for first, so an object holding both components counts as its button alone.
  if (auto* button = o.GetComponent<platform::Button>()) return button;
  return o.GetComponent<platform::Dropdown>();
}

}  // namespace

GameObject* Reachability::Focused() const {
  // A hit with no control on itself or its ancestors is passed over, and the next hit is tried.
  for (const platform::RaycastResult& hit : platform::RaycastAll(h_.engine(), hub_.GetPos()))
    for (GameObject* o = hit.object; o; o = o->Parent())
      if (ControlOf(*o)) return o;
  return nullptr;
}

void Reachability::Press(KeyCode key) {
  // The tap is set for the coming frame, so it has no effect until RunFrames moves the engine on.
  h_.keys().Tap(h_.Frame() + 1, key);
  h_.RunFrames(2);
}

std::vector<GameObject*> Reachability::Reach(const std::function<void()>& to_first_focus) {
  to_first_focus();
  GameObject* first = Focused();
  if (!first) return {};
  std::vector<GameObject*> found{first};
  std::deque<std::pair<GameObject*, std::vector<KeyCode>>> queue{{first, {}}};
  while (!queue.empty()) {
    // Copied, not referenced, because pop_front destroys the queue's entry while the path is still
    // needed.
    const std::vector<KeyCode> path = queue.front().second;
    queue.pop_front();
    for (KeyCode key : kDirections) {
      // Every key starts again from the first focus, since the previous key may have moved it. For
      // a path {Down} and the key Right, the presses are Down, then Right.
      to_first_focus();
      for (KeyCode step : path) Press(step);
      Press(key);
      GameObject* reached = Focused();
      // Controls are told apart by address, so to_first_focus has to bring back the same objects
      // each time.
      if (!reached || std::find(found.begin(), found.end(), reached) != found.end()) continue;
      found.push_back(reached);
      std::vector<KeyCode> longer = path;
      longer.push_back(key);
      queue.emplace_back(reached, std::move(longer));
    }
  }
  return found;
}

std::vector<GameObject*> Reachability::ActiveButtons(const GameObject& page, const std::vector<std::string>& outside) {
  std::vector<GameObject*> buttons;
  for (platform::Selectable* control : page.GetComponentsInChildren<platform::Selectable>(false)) {
    GameObject& o = control->gameObject();
    // The first test drops other kinds of selectable and keeps an object with two controls from
    // being listed twice.
    if (ControlOf(o) != control || !control->Enabled() || !control->Interactable()) continue;
    if (std::find(outside.begin(), outside.end(), o.Name()) != outside.end()) continue;
    buttons.push_back(&o);
  }
  return buttons;
}

::testing::AssertionResult Reachability::EveryButtonReachable(const GameObject& page,
                                                              const std::function<void()>& to_first_focus,
                                                              const std::vector<std::string>& outside) {
  const std::vector<GameObject*> expected = ActiveButtons(page, outside);
  const std::vector<GameObject*> reached = Reach(to_first_focus);
  if (reached.empty()) return ::testing::AssertionFailure() << page.Name() << ": no control has the first focus";
  std::vector<GameObject*> missing, foreign;
  for (GameObject* button : expected)
    if (std::find(reached.begin(), reached.end(), button) == reached.end()) missing.push_back(button);
  // A control named in outside is not in expected either, so reaching one also fails the check.
  for (GameObject* object : reached)
    if (std::find(expected.begin(), expected.end(), object) == expected.end()) foreign.push_back(object);
  if (missing.empty() && foreign.empty())
    return ::testing::AssertionSuccess() << page.Name() << ": reached " << Names(reached);
  return ::testing::AssertionFailure() << page.Name() << ": not reached: " << Names(missing)
                                       << "; reached outside the page: " << Names(foreign)
                                       << "; reached: " << Names(reached);
}

}  // namespace shell_test
