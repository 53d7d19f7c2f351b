/*
 * Checks how named events reach their listeners and how scene events hold the bus. With true as
 * its last argument Dispatch calls the listeners at once; without it the event goes through
 * EventCore and arrives on a later frame, so those tests run frames before they look. A scene
 * event takes the same road, then keeps EventCore processing until the registered loaders report
 * through their callbacks. Results are read from what Listener and Loader noted and from the log.
 */
#include <gtest/gtest.h>

#include "interaction/event_bus/event_dispatcher.h"
#include "interaction/event_bus/scene_switcher.h"
#include "tests/interaction/kit_fixture.h"

namespace kit_test {
namespace {

using CorvixEngine::EventDispatcher;
using CorvixEngine::EventSender;
using CorvixEngine::SceneSwitcher;

// A component that owns listeners and notes what they heard.
class Listener : public platform::Component {
 public:
  std::vector<std::string> heard;
  // The closure holds a bare this, so it may only run while the component lives; registering the
  // component as owner lets the dispatcher check that. A parameter that is not a std::string is
  // noted as "?", because the pointer form of any_cast gives null instead of throwing.
  EventDispatcher::EventDelegate Note(std::string tag) {
    return [this, tag](const EventSender& sender, const std::any& param) {
      EXPECT_EQ(sender.Component(), this);
      const auto* text = std::any_cast<std::string>(&param);
      heard.push_back(tag + ":" + (text ? *text : "?"));
    };
  }
};

class DispatcherTest : public ::testing::Test, public KitFixture {
 protected:
  Listener* MakeListener(const std::string& name) { return engine().CreateObject(name)->AddComponent<Listener>(); }
};

TEST_F(DispatcherTest, OwnersThatAreNoLiveComponentsAreDroppedWithTheirCountAndNeverCalled) {
  Listener* live = MakeListener("live");
  Listener* gone = MakeListener("gone");
  int plain_object = 0;
  int called = 0;
  auto count = [&called](const EventSender&, const std::any&) { ++called; };
  // Three owners that must not be called: the address of an int, null, and a component destroyed
  // after it was registered. They are dropped together, with their number logged as -3, and the
  // live entry remains.
  EventDispatcher::AddListener("ev", count, &plain_object);
  EventDispatcher::AddListener("ev", count, nullptr);
  EventDispatcher::AddListener("ev", count, gone);
  EventDispatcher::AddListener("ev", live->Note("live"), live);
  engine().DestroyImmediate(gone);
  EventDispatcher::Dispatch("ev", std::string("a"), true);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(live->heard, Strings{"live:a"});
  EXPECT_EQ(LinesWith(LogLevel::Info, "CustomEvent -"), Strings{"CustomEvent -3"});
  EXPECT_EQ(EventDispatcher::Instance().Listeners("ev")->size(), 1u);
}

TEST_F(DispatcherTest, RemovingBySenderTakesEveryEntryOfItAndWithoutOneTheWholeName) {
  Listener* a = MakeListener("a");
  Listener* b = MakeListener("b");
  EventDispatcher::AddListener("ev", a->Note("a1"), a);
  EventDispatcher::AddListener("ev", b->Note("b"), b);
  EventDispatcher::AddListener("ev", a->Note("a2"), a);
  EventDispatcher::RemoveLisntener("ev", a);
  EventDispatcher::Dispatch("ev", std::string("x"), true);
  EXPECT_TRUE(a->heard.empty());
  EXPECT_EQ(b->heard, Strings{"b:x"});
  EventDispatcher::RemoveLisntener("ev");
  EventDispatcher::Dispatch("ev", std::string("y"), true);
  EventDispatcher::RemoveLisntener("never");
  EventDispatcher::HasListenr("never");
  EXPECT_EQ(b->heard, Strings{"b:x"});
  // Removing the whole name forgets it, so the later dispatch warns as for an unknown one. That
  // removal itself does not warn, which leaves three lines in call order.
  EXPECT_EQ(h.log().Lines(LogLevel::Warning),
            (Strings{"CustomEvent not include this key: ev", "CustomEvent not include this key: never",
                     "CustomEvent not include this key: never"}));
}

TEST_F(DispatcherTest, ANameWhoseListBecameEmptyStaysKnown) {
  Listener* a = MakeListener("a");
  EventDispatcher::AddListener("ev", a->Note("a"), a);
  // Removal by owner empties the list but keeps the name, unlike removal without an owner, so
  // neither of the next two calls warns.
  EventDispatcher::RemoveLisntener("ev", a);
  EventDispatcher::HasListenr("ev");
  EventDispatcher::Dispatch("ev", std::string("x"), true);
  EXPECT_TRUE(h.log().Lines(LogLevel::Warning).empty());
}

TEST_F(DispatcherTest, ThroughTheBusTheEventComesBackAtTheNextPollWithoutTheLibrary) {
  Listener* a = MakeListener("a");
  EventDispatcher::AddListener("ev", a->Note("a"), a);
  h.RunFrames(1);
  EventDispatcher::Dispatch("ev", std::string("later"));
  EXPECT_TRUE(a->heard.empty()) << "not at once";
  h.RunFrames(1);
  EXPECT_EQ(a->heard, Strings{"a:later"});
}

TEST_F(DispatcherTest, AnArgumentThatCannotTravelFailsTheDispatchForTheCaller) {
  // The bus has to turn the argument into bytes and cannot for a float; the direct way hands the
  // std::any over in memory.
  EXPECT_THROW(EventDispatcher::Dispatch("ev", 1.5f), std::runtime_error);
  EXPECT_NO_THROW(EventDispatcher::Dispatch("ev", 1.5f, true)) << "here it needs no travelling";
}

TEST_F(DispatcherTest, TheWalkIsOverTheListAsItStoodAndSkipsOwnersDestroyedOnTheWay) {
  Listener* first = MakeListener("first");
  Listener* second = MakeListener("second");
  Listener* added = MakeListener("added");
  EventDispatcher::AddListener(
      "ev",
      [&](const EventSender&, const std::any&) {
        first->heard.push_back("first");
        engine().DestroyImmediate(second);
        EventDispatcher::AddListener("ev", added->Note("added"), added);
      },
      first);
  EventDispatcher::AddListener("ev", second->Note("second"), second);
  // This walk covers first and second only: second is dead when its turn comes, and added came too
  // late. The next dispatch reaches added once. It is registered again during that walk, but the
  // new entry has to wait too, so "added:2" appears a single time.
  EventDispatcher::Dispatch("ev", std::string("1"), true);
  EXPECT_EQ(first->heard, Strings{"first"});
  EXPECT_TRUE(added->heard.empty());
  EventDispatcher::Dispatch("ev", std::string("2"), true);
  EXPECT_EQ(added->heard, (Strings{"added:2"}));
}

// A scene loader that keeps its callbacks for the test to call.
struct Loader : CorvixEngine::SceneSwitcher::ISceneLoader {
  std::vector<std::string> asked;
  std::vector<std::function<void()>> done;
  bool at_once = false;
  // arg must hold an int32_t, or any_cast throws. Callbacks are kept in request order, so done[1]
  // belongs to the second event; with at_once nothing is stored.
  void LoadScene(const std::string& name, const std::any& arg, std::function<void()> callback) override {
    asked.push_back(name + "/" + std::to_string(std::any_cast<int32_t>(arg)));
    if (at_once) callback();
    else done.push_back(std::move(callback));
  }
};

class SwitcherTest : public DispatcherTest {
 protected:
  bool Busy() { return EventCore::Instance().IsProcessing(); }
};

TEST_F(SwitcherTest, ASceneEventHoldsTheBusUntilTheLoaderIsDone) {
  EXPECT_FALSE(SceneSwitcher::GetSceneArg().has_value());
  Loader loader;
  SceneSwitcher::Register(&loader);
  Listener* a = MakeListener("a");
  EventDispatcher::AddListener("ev", a->Note("a"), a);
  SceneSwitcher::TrySwitch("Kit/Demo", int32_t{4});
  EventDispatcher::Dispatch("ev", std::string("meanwhile"));
  h.RunFrames(3);
  EXPECT_EQ(loader.asked, Strings{"Kit/Demo/4"});
  EXPECT_EQ(std::any_cast<int32_t>(SceneSwitcher::GetSceneArg()), 4);
  EXPECT_TRUE(a->heard.empty()) << "waits behind the scene event";
  EXPECT_TRUE(Busy());
  loader.done[0]();
  EXPECT_FALSE(Busy());
  EXPECT_EQ(LinesWith(LogLevel::Info, "Finish SceneEvent").size(), 1u);
  h.RunFrames(1);
  EXPECT_EQ(a->heard, Strings{"a:meanwhile"});
}

TEST_F(SwitcherTest, ASceneEventNoLoaderTakesIsFinishedAtOnce) {
  SceneSwitcher::Register(nullptr);
  SceneSwitcher::TrySwitch("Kit/Demo", int32_t{1});
  h.RunFrames(1);
  EXPECT_FALSE(Busy());
  // Takes out the empty entry, so the second event meets no loader at all. Either way the event
  // warns and finishes.
  SceneSwitcher::UnRegister(nullptr);
  SceneSwitcher::TrySwitch("Kit/Demo", int32_t{2});
  h.RunFrames(1);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(LinesWith(LogLevel::Warning, "you should set sceneloader").size(), 2u);
}

TEST_F(SwitcherTest, WithTwoLoadersTheEventIsFinishedOnceWhenTheLastReports) {
  Loader first, second;
  SceneSwitcher::Register(&first);
  SceneSwitcher::Register(nullptr);
  SceneSwitcher::Register(&second);
  SceneSwitcher::TrySwitch("A", int32_t{1});
  h.RunFrames(1);
  ASSERT_EQ(first.done.size(), 1u);
  ASSERT_EQ(second.done.size(), 1u);
  first.done[0]();
  first.done[0]();  // reporting twice counts once
  EXPECT_TRUE(Busy());
  second.done[0]();
  EXPECT_FALSE(Busy());
  SceneSwitcher::TrySwitch("B", int32_t{2});
  h.RunFrames(1);
  EXPECT_TRUE(Busy());
  // A callback belongs to the event it was made for: reports for A, already finished, must not
  // count towards B, which waits for done[1] of both loaders.
  first.done[0]();  // a late report of the earlier event
  second.done[0]();
  EXPECT_TRUE(Busy());
  EXPECT_EQ(LinesWith(LogLevel::Info, "Finish SceneEvent").size(), 1u);
  first.done[1]();
  second.done[1]();
  EXPECT_FALSE(Busy());
  EXPECT_EQ(LinesWith(LogLevel::Warning, "you should set sceneloader").size(), 2u) << "the empty entry, each time";
}

TEST_F(SwitcherTest, ALoaderReadyAtOnceFinishesTheEventInsideTheWalk) {
  Loader loader;
  loader.at_once = true;
  SceneSwitcher::Register(&loader);
  SceneSwitcher::TrySwitch("A", int32_t{1});
  // The callback runs while the handlers are still being walked, and the bus must not take the
  // event for a held one when the walk returns.
  h.RunFrames(1);
  EXPECT_EQ(loader.asked, Strings{"A/1"});
  EXPECT_FALSE(Busy());
}

TEST_F(SwitcherTest, UnregisteringALoaderTakesOneOccurrence) {
  Loader loader;
  SceneSwitcher::Register(&loader);
  SceneSwitcher::Register(&loader);
  SceneSwitcher::UnRegister(&loader);
  EXPECT_EQ(SceneSwitcher::Instance().LoaderCount(), 1u);
  SceneSwitcher::UnRegister(&loader);
  // No occurrence is left for this call, so it logs the error and adds no third "unregister
  // loader" line.
  SceneSwitcher::UnRegister(&loader);
  EXPECT_EQ(LinesWith(LogLevel::Info, "unregister loader").size(), 2u);
  EXPECT_EQ(h.log().Lines(LogLevel::Error).back(), "no given loader");
}

}  // namespace
}  // namespace kit_test
