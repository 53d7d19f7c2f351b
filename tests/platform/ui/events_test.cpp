/*
 * Exercises listener lists and the clicks built on them. An event keeps persistent listeners,
 * which carry a description and outlive RemoveAllListeners, apart from the runtime ones added by
 * code; Invoke runs the persistent ones first. The first three tests drive a bare UiEvent, the
 * last two a Button's on_click inside UiFixture, reached by Press from code and by a simulated
 * pointer.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/platform/ui/ui_fixture.h"

namespace platform::testing {
namespace {

TEST(UiEvents, PersistentListenersSurviveRemoveAllAndRunFirst) {
  UiEvent<int> event;
  std::vector<std::string> calls;
  event.AddListener([&](int v) { calls.push_back("code " + std::to_string(v)); });
  event.AddPersistentListener("Scene.OnValue", [&](int v) { calls.push_back("scene " + std::to_string(v)); });
  event.AddListener([&] { calls.push_back("code without arguments"); });
  event.Invoke(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"scene 3", "code 3", "code without arguments"}));

  event.RemoveAllListeners();
  calls.clear();
  event.Invoke(4);
  EXPECT_EQ(calls, std::vector<std::string>{"scene 4"});
  EXPECT_EQ(event.PersistentListenerCount(), 1u);
  EXPECT_EQ(event.RuntimeListenerCount(), 0u);
  EXPECT_EQ(event.PersistentDescription(0), "Scene.OnValue");
}

TEST(UiEvents, RemovingOneListenerAndChangesDuringInvoke) {
  UiEvent<> event;
  int a = 0, b = 0, late = 0;
  const auto id = event.AddListener([&] { ++a; });
  event.AddListener([&] {
    ++b;
    event.AddListener([&] { ++late; });  // takes effect from the next invoke
  });
  event.Invoke();
  EXPECT_EQ(late, 0);
  EXPECT_TRUE(event.RemoveListener(id));
  EXPECT_FALSE(event.RemoveListener(id));
  // By now the first invoke has added one late listener. This second one runs it once and adds
  // another that has to wait, hence b ends at 2 and late at 1, while a stays at 1 because its
  // listener is gone.
  event.Invoke();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(late, 1);
}

TEST(UiEvents, AThrowingListenerIsReportedAndTheOthersRun) {
  HeadlessEngine h;
  UiEvent<> event;
  int after = 0;
  event.AddListener([] { throw std::runtime_error("listener broke"); });
  event.AddListener([&] { ++after; });
  // The exception must not leave Invoke: it goes to the engine's log, which is why this test needs
  // a HeadlessEngine, and the next listener still runs.
  event.Invoke();
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(h.log().Contains("listener broke"));
}

TEST(ButtonClick, SenderReachesTheHandlerAndCodeClicksHonourInteractable) {
  UiFixture ui;
  Button* a = ui.MakeButton("A", {200, 200});
  std::vector<std::string> seen;
  a->on_click.AddPersistentListener("Menu.OnClick",
                                    [&](Button& sender) { seen.push_back("scene " + sender.gameObject().Name()); });
  a->on_click.AddListener([&](Button& sender) { seen.push_back("code " + sender.gameObject().Name()); });

  a->Press();
  EXPECT_EQ(seen, (std::vector<std::string>{"scene A", "code A"}));

  a->on_click.RemoveAllListeners();
  seen.clear();
  ui.Click({200, 200});
  EXPECT_EQ(seen, std::vector<std::string>{"scene A"}) << "remove-all keeps the scene's binding";

  seen.clear();
  a->SetInteractable(false);
  a->Press();
  ui.Click({200, 200});
  // Interactable again, so the inactive object alone has to stop the next Press.
  a->SetInteractable(true);
  a->gameObject().SetActive(false);
  a->Press();
  EXPECT_TRUE(seen.empty());
}

TEST(ButtonClick, ListenersMayRemoveAllAndDestroyDuringTheClick) {
  UiFixture ui;
  Button* a = ui.MakeButton("A", {200, 200});
  int clicks = 0;
  a->on_click.AddListener([&](Button& b) {
    ++clicks;
    b.on_click.RemoveAllListeners();
    ui.h.engine().Destroy(&b.gameObject());
  });
  ui.Click({200, 200});
  // The object is gone by the second click, so nothing is left to count it.
  ui.Click({200, 200});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace platform::testing
