/*
 * Checks how the engine replaces one scene with another. A scene is registered as a builder
 * function under a name, LoadScene returns an operation to follow, and the work itself is done by
 * later frames. The builders capture journals and other locals by reference, so these must live as
 * long as a builder or a component may still use them. Later tests cover objects that survive the
 * change, delayed activation, unknown scenes and teardown.
 */
#include <gtest/gtest.h>

#include "platform/testing/headless_engine.h"
#include "tests/platform/scene/recorder.h"

namespace platform::testing {
namespace {

TEST(SceneLoad, AllCreationHooksOfANewSceneRunBeforeAnyStart) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  HeadlessEngine h;
  // During a load, hooks are held back until the builder has returned. That is why "built a" comes
  // before "a.Awake", although AddComponent otherwise runs Awake at once.
  h.engine().RegisterScene("Menu", [&](Scene& s) {
    GameObject* a = s.CreateObject("a");
    a->AddComponent<Recorder>(&j, "a");
    j.push_back("built a");
    s.CreateObject("b")->AddComponent<Recorder>(&j, "b");
  });
  auto op = h.engine().LoadScene("Menu");
  ASSERT_NE(op, nullptr);
  // Attached in time because the load has not begun: the operation moves on only when a frame
  // runs.
  op->OnCompleted([&](SceneLoadOperation&) { j.push_back("completed"); });
  EXPECT_FALSE(op->IsDone());
  h.RunFrames(1);
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(op->Progress(), 1.0f);
  // The hooks go in passes over the whole scene: every Awake, then every OnEnable, then the
  // completion callback, and the Starts last, all within one frame.
  EXPECT_EQ(j,
            (Journal{"built a", "a.Awake", "b.Awake", "a.OnEnable", "b.OnEnable", "completed", "a.Start", "b.Start"}));
  EXPECT_EQ(h.engine().ActiveScene().Name(), "Menu");
  EXPECT_EQ(h.engine().ActiveScene().BuildIndex(), 0);
}

TEST(SceneLoad, ReplacesTheSceneButKeepsPersistentObjects) {
  Journal j;
  HeadlessEngine h;
  h.engine().RegisterScene("One", [&](Scene& s) { s.CreateObject("one")->AddComponent<Recorder>(&j, "one"); });
  h.engine().RegisterScene("Two", [&](Scene& s) { s.CreateObject("two")->AddComponent<Recorder>(&j, "two"); });
  h.engine().LoadScene("One");
  h.RunFrames(1);
  GameObject* keeper = h.engine().CreateObject("keeper");
  keeper->AddComponent<Recorder>(&j, "keeper");
  // The keeper was created in scene "One" and would be destroyed with it without this call.
  h.engine().DontDestroyOnLoad(keeper);
  // Gets the keeper's Start written before the journal is cleared, so it does not appear among the
  // entries of the scene change.
  h.RunFrames(1);
  j.clear();
  // Loads by build index, which follows the order of registration: 0 is "One" and 1 is "Two".
  h.engine().LoadScene(1);
  h.RunFrames(1);
  // The old scene is torn down completely before the new one wakes, and the persistent object
  // receives no hook at all.
  EXPECT_EQ(j, (Journal{"one.OnDisable", "one.OnDestroy", "two.Awake", "two.OnEnable", "two.Start"}));
  EXPECT_FALSE(keeper->IsDestroyed());
  EXPECT_TRUE(h.engine().IsPersistent(keeper));
  EXPECT_EQ(h.engine().Find("keeper"), keeper);
  EXPECT_EQ(h.engine().Find("one"), nullptr);
}

TEST(SceneLoad, HeldBackActivationWaitsAtNinetyPercent) {
  HeadlessEngine h;
  h.engine().RegisterScene("Game", [](Scene& s) { s.CreateObject("x"); });
  auto op = h.engine().LoadScene("Game");
  // Has to come before the first frame, which would otherwise finish the load.
  op->SetAllowSceneActivation(false);
  h.RunFrames(3);
  EXPECT_FALSE(op->IsDone());
  // Progress stops at 0.9 however many frames pass, and the rest follows in the first frame after
  // activation is allowed.
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  op->SetAllowSceneActivation(true);
  h.RunFrames(1);
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(h.engine().ActiveScene().Name(), "Game");
}

TEST(SceneLoad, UnknownSceneIsAnErrorAndNothingChanges) {
  HeadlessEngine h;
  EXPECT_EQ(h.engine().LoadScene("Nope"), nullptr);
  // No scene is registered here, so every index is out of range. Both forms return null instead of
  // an operation.
  EXPECT_EQ(h.engine().LoadScene(3), nullptr);
  EXPECT_TRUE(h.log().Contains("Scene 'Nope' couldn't be loaded"));
}

TEST(SceneLoad, BatchSeesEveryObjectOfTheSceneFromTheFirstCreationHook) {
  Journal j;
  HeadlessEngine h;
  size_t seen = 0;
  h.engine().RegisterScene("S", [&](Scene& s) {
    auto first = std::make_unique<Recorder>(&j, "first");
    // Set before the component is added, so that it is in place when Awake runs. The count of 2
    // includes the recorder on b, whose own Awake has not run yet.
    first->on_awake = [&](Recorder&) { seen = h.engine().FindObjectsOfType<Recorder>().size(); };
    s.CreateObject("a")->AddComponent(std::move(first));
    s.CreateObject("b")->AddComponent<Recorder>(&j, "second");
  });
  h.engine().LoadScene("S");
  h.RunFrames(1);
  EXPECT_EQ(seen, 2u);
}

// Notes, from its destroy hook, whether the engine says its scene is unloading.
class UnloadWatcher : public Component {
 public:
  // Must be set right after adding, since the destroy hook uses it without a check.
  std::vector<bool>* seen = nullptr;

 protected:
  // Dereferences the scene, so an object must still belong to one while its destroy hook runs.
  void OnDestroy() override { seen->push_back(engine().IsUnloading(*gameObject().GetScene())); }
};

TEST(SceneLoad, TheEngineTellsWhileAScenesObjectsAreTornDownByTheLoadOrByTheEnd) {
  // Declared outside the block below, because the engine's destructor adds the last entry when
  // that block ends.
  std::vector<bool> seen;
  {
    HeadlessEngine h;
    h.engine().RegisterScene("One",
                             [&](Scene& s) { s.CreateObject("w")->AddComponent<UnloadWatcher>()->seen = &seen; });
    h.engine().RegisterScene("Two",
                             [&](Scene& s) { s.CreateObject("w")->AddComponent<UnloadWatcher>()->seen = &seen; });
    h.engine().LoadScene("One");
    h.RunFrames(1);
    GameObject* early = h.engine().CreateObject("early");
    early->AddComponent<UnloadWatcher>()->seen = &seen;
    // A plain destroy while the scene stays loaded, so the watcher must note false.
    h.engine().Destroy(early);
    h.RunFrames(1);
    EXPECT_EQ(seen, std::vector<bool>{false}) << "destroyed by code";
    EXPECT_FALSE(h.engine().IsUnloading(h.engine().ActiveScene()));
    // Replacing "One" destroys its watcher as part of the unload, which adds the first true.
    h.engine().LoadScene("Two");
    h.RunFrames(1);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  }
  // The third entry comes from the watcher in "Two", destroyed together with the engine, which
  // counts as unloading too.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true})) << "the engine's end";
}

}  // namespace
}  // namespace platform::testing
