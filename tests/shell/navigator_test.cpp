#include "shell/navigator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "navigation/row_major_navi.h"
#include "platform/assets/resources.h"
#include "platform/assets/texture.h"
#include "platform/core/paths.h"
#include "tests/navigation/nav_fixture.h"

namespace {

using nav_test::NavFixture;
using platform::GameObject;

// A menu that knows one object, "MultiInputHelper", and records what reaches it.
class FakeMenu final : public Navigator::IMenu {
 public:
  explicit FakeMenu(GameObject* hub_object) : hub_object_(hub_object) {}
  // Returns null for every name, which leaves it to the facade to give callers an object they can
  // chain on.
  std::shared_ptr<Navigator::IMObject> Register(std::string_view) override { return nullptr; }
  GameObject* Get(std::string_view name) override { return name == "MultiInputHelper" ? hub_object_ : nullptr; }
  // Keeps the key and drops the value; the tests need to know just that the call arrived.
  void Set(std::string_view key, Navigator::Value) override { sets.emplace_back(key); }
  void Do(std::string_view, std::function<void()>) override {}
  void OnSceneChangeBegan(bool) override {}
  void OnLoadLevelProgress(float) override {}
  void OnSceneChangeEnded() override {}
  void BackSelection() override {}
  std::vector<std::string> sets;

 private:
  GameObject* hub_object_;
};

struct FacadeTest : ::testing::Test {
  // The menus registered below are locals of their tests. Without the reset a pointer to one that
  // is gone would carry over into the next test.
  FacadeTest() { Navigator::Reset(); }
  ~FacadeTest() override { Navigator::Reset(); }
};

TEST_F(FacadeTest, DoNothingAnswersWhileNoMenuIsRegistered) {
  EXPECT_FALSE(Navigator::HasMenu());
  std::shared_ptr<Navigator::IMObject> replay = Navigator::Register("replay");
  ASSERT_TRUE(replay);
  Navigator::IMObject& chained = Navigator::Register("playmode")->Do("Bind", {}).Do("SetIndex", {std::string("x")});
  EXPECT_EQ(&chained.Inject("k", std::string("v")), &chained);
  EXPECT_EQ(chained.Get("anything"), nullptr);
  EXPECT_EQ(Navigator::Get("playmode_ews"), nullptr);
  EXPECT_EQ(Navigator::Get<QEVUtils_1_0::MultiInputHelper>("MultiInputHelper"), nullptr);
  EXPECT_EQ(Navigator::RegisterAsset<platform::Texture>("pic"), nullptr);
  // Shared by both callbacks: neither the one stored through Set nor the one handed to Do may run
  // without a menu.
  bool called = false;
  Navigator::Set("dialog_ok", std::function<void()>([&] { called = true; }));
  Navigator::Do("error", [&] { called = true; });
  Navigator::Menu().BackSelection();
  EXPECT_FALSE(called);
  // The scene change calls are the exception. They throw rather than pass quietly, so a scene
  // change driven without a menu is noticed.
  EXPECT_THROW(Navigator::Menu().OnSceneChangeBegan(true), Navigator::NotImplemented);
  EXPECT_THROW(Navigator::Menu().OnLoadLevelProgress(0.5f), Navigator::NotImplemented);
  EXPECT_THROW(Navigator::Menu().OnSceneChangeEnded(), Navigator::NotImplemented);
}

TEST_F(FacadeTest, RegisterOfAnUnknownNameStillGivesAnObject) {
  NavFixture f;
  FakeMenu menu(&f.hub->gameObject());
  Navigator::SetMenu(&menu);
  // FakeMenu answers null here, so the object must come from the facade. Game code can then chain
  // calls without testing the result.
  EXPECT_TRUE(Navigator::Register("nothing by this name"));
  Navigator::Set("replay_text", std::string("again"));
  EXPECT_EQ(menu.sets, std::vector<std::string>{"replay_text"});
}

TEST_F(FacadeTest, AttachAndDetachCursorNaviReachTheHubByExactName) {
  NavFixture f;
  FakeMenu menu(&f.hub->gameObject());
  Navigator::SetMenu(&menu);
  auto* grid = f.h.engine().CreateObject("Grid")->AddComponent<QEVUtils_1_0::RowMajorNavi>();
  bool called = false;
  const auto cb = [&](std::any) { called = true; };

  EXPECT_FALSE(Navigator::Do("attachcursornavi", grid, cb).has_value());
  EXPECT_TRUE(f.hub->NaviStack().empty()) << "names compare with case";
  // No value comes back even when attaching works, so a caller cannot tell success from the
  // result.
  EXPECT_FALSE(Navigator::Do("AttachCursorNavi", grid, cb).has_value());
  // The same navigator again, this time through its interface pointer. std::any remembers the
  // exact pointer type, so both forms have to be recognised, and both must lead to one entry on
  // the hub.
  Navigator::Do("AttachCursorNavi", static_cast<QEVUtils_1_0::ICursorNavi*>(grid), cb);
  EXPECT_EQ(f.hub->NaviStack().size(), 1u) << "attached once";
  EXPECT_TRUE(grid->IsActive());
  Navigator::Do("AttachCursorNavi", std::string("not a navigator"), cb);
  EXPECT_EQ(f.hub->NaviStack().size(), 1u);
  Navigator::Do("DetachCursorNavi", grid, cb);
  EXPECT_TRUE(f.hub->NaviStack().empty());
  EXPECT_FALSE(called) << "cb is never called";
}

// A game's own navigator class, which the facade knows nothing of.
class GameNavi final : public QEVUtils_1_0::CursorNaviBase {};

TEST_F(FacadeTest, AttachCursorNaviTakesAnyNavigatorClass) {
  NavFixture f;
  FakeMenu menu(&f.hub->gameObject());
  Navigator::SetMenu(&menu);
  GameObject* object = f.h.engine().CreateObject("Game");
  auto* own = object->AddComponent<GameNavi>();
  // The std::any now holds a GameNavi*, a type the facade cannot name in a cast. Attaching must
  // therefore work from what is known when the call is compiled, or a game's own class would be
  // ignored.
  Navigator::Do("AttachCursorNavi", own, {});
  ASSERT_EQ(f.hub->NaviStack().size(), 1u);
  EXPECT_EQ(f.hub->NaviStack().front(), own);
  // Here the type is narrowed to Component* beforehand, so the navigator has to be found at run
  // time from the object itself.
  Navigator::Do("DetachCursorNavi", std::any(static_cast<platform::Component*>(own)), {});
  EXPECT_TRUE(f.hub->NaviStack().empty()) << "a navigator handed over as a component";
  // A component but no navigator. It is passed under its own type and as a plain component, and
  // neither form may leave an entry on the hub.
  auto* not_a_navigator = object->AddComponent<platform::RectTransform>();
  Navigator::Do("AttachCursorNavi", not_a_navigator, {});
  Navigator::Do("AttachCursorNavi", std::any(static_cast<platform::Component*>(not_a_navigator)), {});
  EXPECT_TRUE(f.hub->NaviStack().empty());
}

// A menu and a provider that are components, as the in-game menu and the asset manager are.
class ComponentMenu final : public platform::Component, public Navigator::IMenu {
 public:
  std::shared_ptr<Navigator::IMObject> Register(std::string_view) override { return nullptr; }
  GameObject* Get(std::string_view) override { return &gameObject(); }
  void Set(std::string_view, Navigator::Value) override {}
  void Do(std::string_view, std::function<void()>) override {}
  void OnSceneChangeBegan(bool) override {}
  void OnLoadLevelProgress(float) override {}
  void OnSceneChangeEnded() override {}
  void BackSelection() override {}
};
class ComponentAsset final : public platform::Component, public Navigator::IAsset {
 protected:
  // Gives the same picture whatever kind or name is asked for, so a null result in the test can
  // only come from the facade.
  std::shared_ptr<platform::Asset> RegisterAsset(const platform::AssetKind&, std::string_view) override {
    return picture;
  }

 public:
  std::shared_ptr<platform::Texture> picture = std::make_shared<platform::Texture>("pic", 1, 1);
};

TEST_F(FacadeTest, AMenuOrProviderDestroyedWithoutUnregisteringReadsAsNone) {
  NavFixture f;
  GameObject* object = f.h.engine().CreateObject("Menu");
  Navigator::SetMenu(object->AddComponent<ComponentMenu>());
  Navigator::SetAsset(object->AddComponent<ComponentAsset>());
  EXPECT_TRUE(Navigator::HasMenu());
  EXPECT_EQ(Navigator::Get("anything"), object);
  EXPECT_TRUE(Navigator::RegisterAsset<platform::Texture>("pic"));
  // Destroyed without SetMenu or SetAsset being called again. The facade has to notice by itself
  // that both components are gone.
  f.h.engine().DestroyImmediate(object);
  f.h.RunFrames(2);  // the memory is gone by now
  EXPECT_FALSE(Navigator::HasMenu());
  EXPECT_EQ(Navigator::Get("anything"), nullptr);
  EXPECT_THROW(Navigator::Menu().OnSceneChangeEnded(), Navigator::NotImplemented);
  EXPECT_EQ(Navigator::RegisterAsset<platform::Texture>("pic"), nullptr);
}

TEST_F(FacadeTest, AttachWithoutAMenuDoesNothing) {
  NavFixture f;
  auto* grid = f.h.engine().CreateObject("Grid")->AddComponent<QEVUtils_1_0::RowMajorNavi>();
  Navigator::Do("AttachCursorNavi", grid, {});
  // The hub exists in the scene, but the facade finds it through the menu and has no other way to
  // it.
  EXPECT_TRUE(f.hub->NaviStack().empty());
}

TEST_F(FacadeTest, LessonStateStartsEmptyAndLinkedListIsReplaced) {
  EXPECT_FALSE(Navigator::LessonInfo);
  EXPECT_TRUE(Navigator::Location.empty());
  EXPECT_FALSE(Navigator::Param);
  Navigator::LinkedListPushList({{"A", "1"}, {"B", "2"}});
  Navigator::LinkedListPushList({{"C", "3"}});
  // One entry and not three: a second push discards the list of the first.
  ASSERT_EQ(Navigator::linkedList.size(), 1u);
  EXPECT_EQ(Navigator::linkedList.front().scenename, "C");
  EXPECT_FALSE(Navigator::indexLinkedNode.part);
}

TEST_F(FacadeTest, StartHookWithoutTheMenuCanvasResourceSkipsSilently) {
  NavFixture f;
  platform::testing::TempFolder resources;
  platform::Paths::SetResourcesFolder(resources.Path());
  // Drops resources cached from the earlier folder; otherwise a canvas loaded by a previous test
  // could still be found.
  platform::Resources::Reset();
  // Cleared right before the call, so the empty log below speaks for the hook alone: a missing
  // canvas is not even a warning.
  f.h.log().Clear();
  EXPECT_EQ(NavigatorMenu::BeforeSceneLoad(), nullptr);
  EXPECT_TRUE(f.h.log().Entries().empty());
}

TEST_F(FacadeTest, StartHookMakesThePersistentMenuCanvas) {
  NavFixture f;
  platform::testing::TempFolder resources;
  std::filesystem::create_directories(resources.Path() / "Menu");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the hook loads it.
  std::ofstream(resources.Path() / "Menu" / "MenuCanvas.prefab")
      << R"({"objects": [{"name": "MenuCanvas", "components": []}]})";
  platform::Paths::SetResourcesFolder(resources.Path());
  platform::Resources::Reset();
  GameObject* canvas = NavigatorMenu::BeforeSceneLoad();
  ASSERT_NE(canvas, nullptr) << f.h.log().Lines(platform::LogLevel::Error).size();
  EXPECT_EQ(canvas->Name(), "MenuCanvas");
  // Persistent objects outlive scene changes, which the menu needs since it is created once,
  // before the first scene.
  EXPECT_TRUE(f.h.engine().IsPersistent(canvas));
}

}  // namespace
