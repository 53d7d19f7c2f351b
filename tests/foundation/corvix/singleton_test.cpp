/*
 * Drives singleton components and a registry of shared objects on a headless engine and checks
 * which instance survives, when a missing one is made, and what is logged. The tests follow one
 * pattern: put components into the engine directly or through a scene load, run frames so that
 * pending destruction takes effect, then look at Instance(), at handles and at the log. Warnings
 * are compared as whole lists, so an extra line fails a test as surely as a missing one. Registry
 * tests also reset state that outlives an engine.
 */
#include <gtest/gtest.h>

#include "foundation/corvix/cor_global.h"
#include "foundation/corvix/scene_singleton.h"
#include "platform/testing/headless_engine.h"

namespace RootScene {
// The body is empty because the behaviour comes from the base, which takes the class itself as its
// argument. The name with its namespace turns up as "RootScene.MenuManager" in the object name and
// the warnings expected below, so renaming either part breaks those strings.
class MenuManager : public CorvixEngine::SceneSingleton<MenuManager> {};
}  // namespace RootScene

namespace Samples {
class Newest : public CorvixEngine::UpdateBehaviour<Newest> {};
struct InitParams {
  int role = 0;
  std::string host_ip = "0.0.0.0";
};
}  // namespace Samples

namespace {

using platform::Engine;
using platform::GameObject;
using platform::LogLevel;
using RootScene::MenuManager;
using Strings = std::vector<std::string>;

// Googletest builds a new fixture for each test, so each starts with its own engine and an empty
// log from host_.
class SingletonTest : public ::testing::Test {
 protected:
  Engine& engine() { return host_.engine(); }
  // Registers a scene holding `count` objects with a menu component each, and loads it.
  void LoadSceneWithMenus(const std::string& name, int count) {
    // Captures count by value, since the engine keeps the builder and runs it at load time rather
    // than here.
    engine().RegisterScene(name, [count](platform::Scene& scene) {
      for (int i = 0; i < count; ++i) scene.CreateObject("menu" + std::to_string(i))->AddComponent<MenuManager>();
    });
    engine().LoadSceneImmediate(name);
    host_.RunFrames(1);
  }
  std::vector<GameObject*> ObjectsNamed(const std::string& name) {
    std::vector<GameObject*> out;
    // Searches by component and then filters by name, so an object that has the name but no
    // MenuManager is not listed.
    for (MenuManager* m : engine().FindObjectsOfType<MenuManager>(true))
      if (m->gameObject().Name() == name) out.push_back(&m->gameObject());
    return out;
  }

  platform::testing::HeadlessEngine host_;
};

TEST_F(SingletonTest, InstanceCreatesOnePersistentObjectNamedAfterTheType) {
  // No scene has supplied a menu, so this first call has to make one. The second call below must
  // return the same pointer, and the count of one shows that it added no further object.
  MenuManager* first = MenuManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().Name(), "_Singleton_RootScene.MenuManager");
  EXPECT_TRUE(engine().IsPersistent(&first->gameObject()));
  EXPECT_EQ(MenuManager::Instance(), first);
  EXPECT_EQ(engine().FindObjectsOfType<MenuManager>().size(), 1u);
}

TEST_F(SingletonTest, TheSceneComponentReadBeforeItsCreationStepStays) {
  MenuManager* early = nullptr;
  {
    // The batch holds back Awake until the block ends. Instance() therefore has to find the
    // component in the scene instead of relying on its having announced itself. Once the block
    // closes and Awake runs, the component must recognise itself as the current instance and not
    // destroy itself as a copy.
    Engine::ConstructionBatch batch(engine());
    engine().CreateObject("menu")->AddComponent<MenuManager>();
    early = MenuManager::Instance();  // before the component's Awake
  }
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->gameObject().Name(), "menu");
  EXPECT_FALSE(early->IsDestroyed());
  EXPECT_EQ(MenuManager::Instance(), early);
}

TEST_F(SingletonTest, SingletonsSurviveSceneLoadsAndLaterCopiesDestroyThemselvesAtOnce) {
  LoadSceneWithMenus("First", 1);
  MenuManager* menu = MenuManager::Instance();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->gameObject().Name(), "menu0");
  // A handle is kept because it can be asked whether the component still lives after the next
  // load, which a raw pointer cannot tell.
  const platform::Handle<MenuManager> kept = menu->HandleAs<MenuManager>();

  engine().RegisterScene(
      "Second", [](platform::Scene& scene) { scene.CreateObject("menu0-again")->AddComponent<MenuManager>(); });
  // The first menu must survive this load, while the scene's own copy meets an existing instance
  // and removes itself.
  engine().LoadSceneImmediate("Second");
  host_.RunFrames(2);
  ASSERT_TRUE(kept);
  EXPECT_EQ(MenuManager::Instance(), kept.Get());
  EXPECT_TRUE(ObjectsNamed("menu0-again").empty());  // gone at once, not at the end of a frame
  EXPECT_EQ(engine().FindObjectsOfType<MenuManager>().size(), 1u);
}

// The outcome is the reverse of the case across scenes: when one load brings menu0 and menu1, the
// later one remains. Code that relies on the first of a pair would hold a destroyed component.
TEST_F(SingletonTest, OfTwoInOneSceneTheSecondStays) {
  LoadSceneWithMenus("Pair", 2);
  ASSERT_EQ(engine().FindObjectsOfType<MenuManager>().size(), 1u);
  EXPECT_EQ(MenuManager::Instance()->gameObject().Name(), "menu1");
}

TEST_F(SingletonTest, ADestroyedSingletonIsNotMadeAgainButALaterSceneMayBringOne) {
  MenuManager* menu = MenuManager::Instance();
  engine().Destroy(&menu->gameObject());
  // Destroy is completed by running a frame, and the log is then cleared so that the warning
  // expected below can come from the next Instance() call alone.
  host_.RunFrames(1);
  host_.log().Clear();
  EXPECT_EQ(MenuManager::Instance(), nullptr);
  EXPECT_EQ(host_.log().Lines(LogLevel::Warning),
            Strings{"RootScene.MenuManager is asked for after it was destroyed: none is made"});
  EXPECT_TRUE(engine().FindObjectsOfType<MenuManager>(true).empty());

  // The refusal covers making one on demand. A component that arrives with a scene is still
  // accepted, and Instance() answers again from then on.
  LoadSceneWithMenus("Later", 1);
  ASSERT_NE(MenuManager::Instance(), nullptr);
  EXPECT_EQ(MenuManager::Instance()->gameObject().Name(), "menu0");
}

TEST_F(SingletonTest, NoneIsMadeWhileTheApplicationQuits) {
  // Quit comes before any call to Instance(), so there is no menu yet and the call would otherwise
  // have to make one.
  engine().Quit();
  EXPECT_EQ(MenuManager::Instance(), nullptr);
  EXPECT_EQ(host_.log().Lines(LogLevel::Warning),
            Strings{"RootScene.MenuManager is asked for while the application quits: none is made"});
  EXPECT_TRUE(engine().FindObjectsOfType<MenuManager>(true).empty());
}

TEST_F(SingletonTest, ALiveSingletonStillAnswersWhileTheApplicationQuits) {
  MenuManager* menu = MenuManager::Instance();
  engine().Quit();
  // Quitting blocks creation, not lookup, so an instance that already exists is still returned.
  EXPECT_EQ(MenuManager::Instance(), menu);
}

// Asks for the menu from its destroy hook, as a game object torn down with the engine would.
class AsksForTheMenuWhenDestroyed : public platform::Component {
 public:
  // Both results are static because the component is destroyed together with its engine and the
  // test reads them afterwards.
  static inline int asked = 0;
  static inline MenuManager* answer = nullptr;

 protected:
  void OnDestroy() override {
    ++asked;
    answer = MenuManager::Instance();
  }
};

TEST(SingletonRuns, NoneIsMadeWhileTheEngineIsTornDown) {
  AsksForTheMenuWhenDestroyed::asked = 0;
  {
    // The closing brace destroys this engine and with it the object, which is what runs OnDestroy.
    platform::testing::HeadlessEngine run;
    run.engine().CreateObject("game")->AddComponent<AsksForTheMenuWhenDestroyed>();
  }
  // The count matters because answer starts as null: without it the null check would also pass if
  // the hook had never run.
  EXPECT_EQ(AsksForTheMenuWhenDestroyed::asked, 1);
  EXPECT_EQ(AsksForTheMenuWhenDestroyed::answer, nullptr);
}

// The menu of the first engine is destroyed when the block ends. That must not count as destroyed
// for the second engine, or Instance() would warn and return null there.
TEST(SingletonRuns, EachEngineMakesItsOwn) {
  {
    platform::testing::HeadlessEngine first;
    ASSERT_NE(MenuManager::Instance(), nullptr);
  }
  platform::testing::HeadlessEngine second;
  MenuManager* menu = MenuManager::Instance();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->gameObject().Name(), "_Singleton_RootScene.MenuManager");
}

// The rule is opposite to that of SceneSingleton across scenes: here the newcomer wins. The older
// one is held by handle because it is expected to be gone after the frame, while the newer one can
// be held by pointer.
TEST_F(SingletonTest, TheNewestUpdateBehaviourReplacesTheOlder) {
  auto old_one = engine().CreateObject("a")->AddComponent<Samples::Newest>()->HandleAs<Samples::Newest>();
  EXPECT_EQ(host_.log().Lines(LogLevel::Warning), Strings{"new instance"});
  auto* new_one = engine().CreateObject("b")->AddComponent<Samples::Newest>();
  // Looks at the last line since "new instance" from the first component is still in the log.
  EXPECT_EQ(host_.log().Lines(LogLevel::Warning).back(), "the old instance <Samples.Newest> will be destoryed");
  host_.RunFrames(1);
  EXPECT_FALSE(old_one);
  EXPECT_EQ(engine().FindObjectsOfType<Samples::Newest>(), std::vector{new_one});
}

// The registry keeps state beyond a single engine, so it is reset on both sides of each test. The
// base is built first and destroyed last, so host_ exists during both resets.
class CorGlobalTest : public SingletonTest {
 protected:
  CorGlobalTest() { CorvixEngine::CorGlobal::ResetRun(); }
  ~CorGlobalTest() override { CorvixEngine::CorGlobal::ResetRun(); }
};

using CorvixEngine::CorGlobal;

TEST_F(CorGlobalTest, AnObjectIsMadeOnceAndRemovedByStoringNothing) {
  // Creating the registry by hand avoids the first-use warning, which is why the log must be empty
  // at the end.
  engine().CreateObject("CorGlobal")->AddComponent<CorGlobal>();
  auto first = CorGlobal::getInstance<Samples::InitParams>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->host_ip, "0.0.0.0");
  EXPECT_EQ(CorGlobal::getInstance<Samples::InitParams>(), first);
  CorGlobal::setInstance<Samples::InitParams>(nullptr);
  auto second = CorGlobal::getInstance<Samples::InitParams>();
  // The comparison is sound because first still owns the old object, so its address cannot have
  // been reused for the new one.
  EXPECT_NE(second, first);
  EXPECT_TRUE(host_.log().Lines(LogLevel::Warning).empty());
}

TEST_F(CorGlobalTest, AFactoryGivingNothingStoresNothingAndIsAskedAgain) {
  int asked = 0;
  auto nothing = [&asked] {
    ++asked;
    return std::shared_ptr<Samples::InitParams>();
  };
  // A null from the factory is returned but not remembered, so the second call asks again and the
  // count reaches 2. Once an object is stored the factory is skipped and the count stays there.
  EXPECT_EQ(CorGlobal::getInstance<Samples::InitParams>(nothing), nullptr);
  EXPECT_EQ(CorGlobal::getInstance<Samples::InitParams>(nothing), nullptr);
  EXPECT_EQ(asked, 2);
  auto stored = std::make_shared<Samples::InitParams>();
  CorGlobal::setInstance(stored);
  EXPECT_EQ(CorGlobal::getInstance<Samples::InitParams>(nothing), stored);
  EXPECT_EQ(asked, 2);
}

TEST_F(CorGlobalTest, TheFirstUseCreatesTheRegistryWithAWarningAndItSurvivesSceneLoads) {
  CorGlobal* registry = CorGlobal::getInstance();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(host_.log().Lines(LogLevel::Warning),
            Strings{"CorGlobal is recommended to be created manually in the first scene."});
  EXPECT_EQ(registry->gameObject().Name(), "CorGlobal");
  auto params = CorGlobal::getInstance<Samples::InitParams>();
  // A count of 0 loads an empty scene, so the registry and its entries have to outlive the load by
  // themselves.
  LoadSceneWithMenus("Other", 0);
  EXPECT_EQ(CorGlobal::getInstance(), registry);
  EXPECT_EQ(CorGlobal::getInstance<Samples::InitParams>(), params);
}

// Here the first registry wins. The later one removes just its component within a frame, and
// entries stored earlier are still found as the same objects.
TEST_F(CorGlobalTest, ALaterRegistryDestroysItselfAndTheEntriesRemain) {
  CorGlobal* office = engine().CreateObject("first")->AddComponent<CorGlobal>();
  auto params = CorGlobal::getInstance<Samples::InitParams>();
  GameObject* later = engine().CreateObject("later");
  auto second = later->AddComponent<CorGlobal>()->HandleAs<CorGlobal>();
  EXPECT_EQ(host_.log().Lines(LogLevel::Warning), Strings{"Another CorGlobal found, this one will be destroyed."});
  host_.RunFrames(1);
  EXPECT_FALSE(second);
  EXPECT_NE(engine().Find("later"), nullptr);  // the component only
  EXPECT_EQ(CorGlobal::getInstance(), office);
  EXPECT_EQ(CorGlobal::getInstance<Samples::InitParams>(), params);
}

TEST_F(CorGlobalTest, AfterTheRegistryIsDestroyedCallsWarnAndGiveNothing) {
  CorGlobal* office = engine().CreateObject("first")->AddComponent<CorGlobal>();
  engine().Destroy(&office->gameObject());
  host_.RunFrames(1);
  host_.log().Clear();
  EXPECT_EQ(CorGlobal::getInstance<Samples::InitParams>(), nullptr);
  CorGlobal::setInstance(std::make_shared<Samples::InitParams>());
  // Two equal lines are expected, one from the getter and one from the setter.
  EXPECT_EQ(host_.log().Lines(LogLevel::Warning), Strings(2, "CorGlobal is used after one has been destroyed."));
  // After a destruction even a registry added by hand is turned away, in contrast to a scene
  // singleton, which a later scene may bring back.
  auto newcomer = engine().CreateObject("again")->AddComponent<CorGlobal>()->HandleAs<CorGlobal>();
  host_.RunFrames(1);
  EXPECT_FALSE(newcomer);
}

TEST_F(CorGlobalTest, QuittingLogsAndRaisesTheQuitEvent) {
  CorGlobal* registry = CorGlobal::getInstance();
  int raised = 0;
  // The connection is handed to the registry to hold. The handler receives null as its sender
  // although the registry is alive, so handlers must not dereference it.
  registry->Own(registry->ApplicationQuitHandler.Connect([&raised](CorGlobal* sender) {
    EXPECT_EQ(sender, nullptr);
    ++raised;
  }));
  engine().Quit();
  EXPECT_EQ(raised, 1);
  // An ordinary quit is logged at error level, so a check for an empty error log would fail after
  // Quit().
  EXPECT_EQ(host_.log().Lines(LogLevel::Error), Strings{"app quit"});
}

}  // namespace
