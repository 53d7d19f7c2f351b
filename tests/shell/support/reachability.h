#pragma once
// The remote-only check of a page: every control reachable from the page's first focus with the four
// direction keys alone. For the menu's pages here and for the selection screens' pages (link
// shell_test_support).
//
// From the page's first focus, the direction keys are pressed breadth-first through the hub's top navigator:
// each focused control found is explored once, by putting the page back at its first focus, replaying the key
// path that found it and pressing each key in turn. The focused control is the button (or drop-down) under the
// hub's virtual pointer (its own object or the nearest ancestor with one). The controls reached are compared with
// every active, interactable button and drop-down below the page's root, except those named in `outside`
// (touch-only buttons such as the menu's on-screen back button).
//
//   shell_test::Reachability reach(h, *menu.mih);
//   EXPECT_TRUE(reach.EveryButtonReachable(*page, [&] { navi->SetPos(0, 0); }));
//
// Main thread; drives the headless engine's frames and scripted keys.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navigation/multi_input_helper.h"
#include "platform/input/key_code.h"
#include "platform/scene/game_object.h"
#include "platform/testing/headless_engine.h"

namespace shell_test {

class Reachability {
 public:
  Reachability(platform::testing::HeadlessEngine& h, QEVUtils_1_0::MultiInputHelper& hub) : h_(h), hub_(hub) {}

  // to_first_focus puts the page back at its first focus (placing its navigator, or opening the page afresh);
  // it may run frames.
  ::testing::AssertionResult EveryButtonReachable(const platform::GameObject& page,
                                                  const std::function<void()>& to_first_focus,
                                                  const std::vector<std::string>& outside = {});
  // The focused controls found, the first focus first.
  std::vector<platform::GameObject*> Reach(const std::function<void()>& to_first_focus);
  // Every active, interactable button below (and including) the page's root, but those named in outside.
  static std::vector<platform::GameObject*> ActiveButtons(const platform::GameObject& page,
                                                          const std::vector<std::string>& outside = {});
  // The button under the hub's virtual pointer, or nullptr.
  platform::GameObject* Focused() const;
  // Taps a key and runs the frames it takes to act.
  void Press(platform::KeyCode key);

 private:
  platform::testing::HeadlessEngine& h_;
  QEVUtils_1_0::MultiInputHelper& hub_;
};

}  // namespace shell_test
