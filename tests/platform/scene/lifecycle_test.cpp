/*
 * Pins down when and in what order the engine calls component hooks, from creation through frames
 * to destruction and quitting. Most tests attach recorders that append to a shared journal,
 * advance the engine with RunFrames and compare the whole journal, so a missing, extra or
 * misplaced hook fails. Creation hooks run inside the call that adds or activates a component,
 * whereas Start waits for a frame. Destroyed objects keep their memory until the end of the frame,
 * which is why some tests still question them.
 */
#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"
#include "tests/platform/scene/recorder.h"

namespace platform::testing {
namespace {

TEST(Lifecycle, AddComponentRunsCreationHooksAtOnceAndStartBeforeFirstUpdate) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  HeadlessEngine h;
  auto* r = h.engine().CreateObject("a")->AddComponent<Recorder>(&j, "a");
  EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
  EXPECT_FALSE(r->HasStarted());
  h.RunFrames(1);
  EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable", "a.Start"}));
  EXPECT_EQ(r->updates, 1);
}

TEST(Lifecycle, ComponentAddedDuringUpdateStartsInTheNextFrame) {
  Journal j;
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("host");
  Recorder* late = nullptr;
  auto* host = o->AddComponent<Recorder>(&j, "host");
  host->on_update = [&](Recorder&) {
    // The check keeps this to one addition, since the host's Update runs again in the second
    // frame.
    if (!late) late = o->AddComponent<Recorder>(&j, "late");
  };
  h.RunFrames(1);
  ASSERT_NE(late, nullptr);
  EXPECT_FALSE(late->HasStarted());
  // A component added in the middle of the update pass gets neither Start nor Update in that
  // frame.
  EXPECT_EQ(late->updates, 0);
  h.RunFrames(1);
  EXPECT_TRUE(late->HasStarted());
  EXPECT_EQ(late->updates, 1);
}

TEST(Lifecycle, InactiveObjectWaitsForActivationBeforeItsCreationHook) {
  Journal j;
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("a");
  o->SetActive(false);
  o->AddComponent<Recorder>(&j, "a");
  // The frames show that time alone does not wake a component on an inactive object.
  h.RunFrames(2);
  EXPECT_TRUE(j.empty());
  o->SetActive(true);
  EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
  o->SetActive(false);
  EXPECT_EQ(j.back(), "a.OnDisable");
}

TEST(Lifecycle, DisabledComesBeforeDestroyedAndDeferredDestroyWaitsForFrameEnd) {
  Journal j;
  HeadlessEngine h;
  GameObject* parent = h.engine().CreateObject("p");
  parent->AddComponent<Recorder>(&j, "p");
  GameObject* child = h.engine().CreateObject("c", parent);
  child->AddComponent<Recorder>(&j, "c");
  h.RunFrames(1);
  // Drops the creation and start entries, so the comparison below sees the teardown alone.
  j.clear();
  // Taken while the objects are alive, because the raw pointers must not be used once the frame
  // has freed the memory. The handles turn false instead.
  const Handle<GameObject> ph = parent->SelfHandle(), ch = child->SelfHandle();
  h.engine().Destroy(parent);
  h.engine().Destroy(parent);  // twice is harmless
  EXPECT_TRUE(ph);
  EXPECT_EQ(parent->ChildCount(), 1u);  // children stay attached until the end of the frame
  EXPECT_TRUE(j.empty());
  h.RunFrames(1);
  EXPECT_FALSE(ph);
  EXPECT_FALSE(ch);
  // The whole subtree is disabled before anything in it is destroyed, parent first in both passes.
  // Each hook appears once despite the two Destroy calls.
  EXPECT_EQ(j, (Journal{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
  EXPECT_TRUE(h.engine().ActiveScene().RootObjects().empty());
}

TEST(Lifecycle, ImmediateDestroyFromOwnCreationHookIsSafe) {
  Journal j;
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("self-destroying");
  const Handle<GameObject> handle = o->SelfHandle();
  // Built by hand because AddComponent runs Awake at once: a callback set on the returned pointer
  // would come too late.
  auto recorder = std::make_unique<Recorder>(&j, "r");
  recorder->on_awake = [&](Recorder& self) { h.engine().DestroyImmediate(&self.gameObject()); };
  // The object is destroyed while this call is still adding to it. The returned pointer can still
  // be asked, as the memory has not been released yet.
  Component* added = o->AddComponent(std::move(recorder));
  EXPECT_FALSE(handle);
  EXPECT_TRUE(added->IsDestroyed());
  EXPECT_TRUE(h.engine().ActiveScene().RootObjects().empty());
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnDestroy"}));  // never enabled, so never disabled
  // Lets the engine release the memory and go through a further frame, where a leftover reference
  // to the component would be used.
  h.RunFrames(2);
}

TEST(Lifecycle, ComponentDestroyLeavesTheObject) {
  Journal j;
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("a");
  auto* r = o->AddComponent<Recorder>(&j, "r");
  const Handle<Recorder> rh = r->HandleAs<Recorder>();
  h.engine().DestroyImmediate(r);
  EXPECT_FALSE(rh);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  EXPECT_FALSE(o->IsDestroyed());
  // No Start appears, because no frame ran between adding and destroying.
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnDestroy"}));
}

TEST(Lifecycle, DestructionCallbacksRunAfterOnDestroyForComponentsAndTheirObjects) {
  Journal j;
  HeadlessEngine h;
  GameObject* parent = h.engine().CreateObject("parent");
  GameObject* child = h.engine().CreateObject("child", parent);
  auto* alone = parent->AddComponent<Recorder>(&j, "alone");
  auto* nested = child->AddComponent<Recorder>(&j, "nested");
  alone->WhenDestroyed([&] { j.push_back("alone released"); });
  nested->WhenDestroyed([&] { j.push_back("nested released"); });
  // Removes the creation hooks of both recorders, leaving only what destruction writes.
  j.clear();
  h.engine().DestroyImmediate(static_cast<Component*>(alone));
  EXPECT_EQ(j, (Journal{"alone.OnDisable", "alone.OnDestroy", "alone released"}));
  int late = 0;
  alone->WhenDestroyed([&] { ++late; });  // already destroyed (its memory lasts until the frame ends): at once
  EXPECT_EQ(late, 1);
  j.clear();
  h.engine().Destroy(parent);
  h.RunFrames(1);
  // The frame begins with the pending Start of nested, since the deferred destroy takes effect
  // only at its end. The recorder destroyed earlier writes nothing more.
  EXPECT_EQ(j, (Journal{"nested.Start", "nested.OnDisable", "nested.OnDestroy", "nested released"}));
}

// A component whose destructor still asks about its object, as code that unhooks itself may.
struct AsksOnDestruction : Component {
  // Must be set right after adding, as the destructor uses it without a check.
  Journal* journal = nullptr;
  // Reading the owner here requires the engine to keep the object's memory until its components
  // have been destructed.
  ~AsksOnDestruction() override {
    journal->push_back(gameObject().IsDestroyed() ? "object destroyed" : "object alive");
  }
};

TEST(Lifecycle, ComponentDestructorsMayStillAskWhetherTheirObjectIsDestroyed) {
  Journal j;
  HeadlessEngine h;
  // Deferred and immediate destruction must give the same answer: the object is already marked
  // destroyed when its component's destructor runs.
  for (const bool immediate : {false, true}) {
    GameObject* o = h.engine().CreateObject("o");
    o->AddComponent<AsksOnDestruction>()->journal = &j;
    if (immediate) h.engine().DestroyImmediate(o);
    else h.engine().Destroy(o);
    h.RunFrames(1);  // the memory goes at the end of the frame
  }
  EXPECT_EQ(j, (Journal{"object destroyed", "object destroyed"}));
}

TEST(Lifecycle, FailingHookIsLoggedAndTheFrameGoesOn) {
  Journal j;
  HeadlessEngine h;
  auto* bad = h.engine().CreateObject("bad")->AddComponent<Recorder>(&j, "bad");
  // Throws in every frame, so two updates of the other component show that neither frame was cut
  // short and that the engine kept running.
  bad->on_update = [](Recorder&) { throw std::runtime_error("update failed"); };
  auto* good = h.engine().CreateObject("good")->AddComponent<Recorder>(&j, "good");
  h.RunFrames(2);
  EXPECT_EQ(good->updates, 2);
  EXPECT_TRUE(h.log().Contains("exception: update failed"));
}

TEST(Lifecycle, QuitReachesActiveComponents) {
  struct QuitCounter : Component {
    int* count;
    explicit QuitCounter(int* c) : count(c) {}
    void OnApplicationQuit() override { ++*count; }
  };
  HeadlessEngine h;
  int quits = 0;
  h.engine().CreateObject("a")->AddComponent<QuitCounter>(&quits);
  h.engine().Quit();
  // The second request must not repeat the hook, hence the single count.
  h.engine().Quit();
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(h.engine().QuitRequested());
}

}  // namespace
}  // namespace platform::testing
