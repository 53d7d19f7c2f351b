// The contest's entry on the selection screen, in a small host scene built like the selection screen's page stack:
// the PK button's click, the card panel's filling from the stored words, its emptying before each filling, the
// return from the contest opening it once, the list's rows; and the matching scene that holds the contest back
// until its animation has played through.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "foundation/corvix/resource_loader.h"
#include "games/quiz/flash_cards/game_controller.h"
#include "games/quiz/flash_cards/loading.h"
#include "games/quiz/flash_cards/pk_controller.h"
#include "games/quiz/flash_cards/static_data.h"
#include "navigation/row_major_navi.h"
#include "platform/settings/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"
#include "shell/navigator_stacker.h"
#include "tests/games/quiz/quiz_fixture.h"

namespace quiz_test {
namespace {

using platform::GameObject;
using PY_Shequ::PKController;

constexpr const char* kHost = "PkHost";

// Each object gets the same centred 200 by 80 rectangle, as the tests look at the structure and
// not at the layout.
platform::GameObject* Child(platform::Engine& engine, const char* name, GameObject* parent) {
  GameObject* o = engine.CreateObject(name, parent);
  o->AddComponent<platform::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {200, 80});
  return o;
}

class CardPanelTest : public QuizTest {
 protected:
  CardPanelTest() {
    // The builder runs whenever the scene starts, so each Open gets fresh objects and pointers
    // from an earlier Open must not be kept.
    h.engine().RegisterScene(kHost, [](platform::Scene& scene) {
      platform::Engine& engine = scene.CreateObject("Main Camera")->engine();
      GameObject* canvas = scene.CreateObject("Canvas");
      canvas->AddComponent<platform::Canvas>();
      GameObject* stack_object = Child(engine, "Stacker", canvas);
      auto* stacker = stack_object->AddComponent<RootScene::NavigatorStacker>();
      stack_object->AddComponent<platform::AudioSource>();
      GameObject* content = Child(engine, "content", stack_object);
      stacker->content = content->SelfHandle();
      // PanelShown looks the page up by its path, so the page's name and its place under content
      // have to agree with that path.
      GameObject* page = Child(engine, PKController::kPanel, content);
      // The page starts hidden, as the tests expect no panel before the button is pressed or the
      // contest returns.
      page->SetActive(false);
      GameObject* start = Child(engine, "Start", page);
      start->AddComponent<platform::Image>();
      start->AddComponent<platform::Button>();
      auto* navi = page->AddComponent<QEVUtils_1_0::RowMajorNavi>();
      navi->_targets = {start->SelfHandle()};
      page->AddComponent<RootScene::NavigatorGroup>()->FirstSelect = start->SelfHandle();
      GameObject* list = Child(engine, "List", page);
      // The button hangs on the canvas and not in the page, so its controller is active while the
      // page is still hidden.
      GameObject* button = Child(engine, "PK", canvas);
      button->AddComponent<platform::Image>();
      button->AddComponent<platform::Button>();
      auto* pk = button->AddComponent<PKController>();
      pk->stacker = stacker->HandleAs<RootScene::NavigatorStacker>();
      pk->card_obj = CorvixEngine::Tools::LoadResourceByPath<platform::ObjectTemplate>("Prefabs/Pk/CardItem.prefab");
      // One object plays two parts: the word items become its children, and the up and down clicks
      // move it.
      pk->scrollview_content = list->SelfHandle();
      pk->contentTrans = list->SelfHandle();
    });
  }
  // Without a value the setting stays as it was. A given one is stored before the scene starts, so
  // the controller finds it from its first frame.
  PKController* Open(const std::optional<std::string>& cards) {
    if (cards) platform::Settings::Default().SetString("key_data:cards", *cards);
    if (!StartScene(kHost)) return nullptr;
    return h.engine().FindObjectOfType<PKController>();
  }
  bool PanelShown() { return Find(h, "Canvas/Stacker/content/PK_Panel") != nullptr; }
  // Reads the items in child order, so comparing the result also checks the order on screen.
  std::vector<std::string> Words(PKController& pk) {
    std::vector<std::string> words;
    for (GameObject* item : pk.scrollview_content->Children())
      words.push_back(item->GetComponent<PY_Shequ::Cards>()->wordTe->GetText());
    return words;
  }
};

TEST_F(CardPanelTest, ThePkButtonOpensThePanelWithTheStoredWordsInTheirOrder) {
  struct Case {
    const char* stored;
    std::vector<std::string> shown;
  };
  // The stored text counts as a whole: a list with one entry that is not a string shows nothing,
  // not even its good words, and an object is not taken for a list.
  const Case cases[] = {
      {R"(["猫","狗","爸爸"])", {"猫", "狗", "爸爸"}},
      {R"(["<b>大</b>"])", {"<b>大</b>"}},  // shown as it stands
      {"", {}},
      {"[]", {}},
      {R"({"0":"猫"})", {}},
      {R"(["猫",3])", {}},
      {"not json", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Drops the records of the previous case, so the last one below belongs to this press.
    TraceHelper::ResetForTests();
    PKController* pk = Open(c.stored);
    ASSERT_NE(pk, nullptr);
    EXPECT_FALSE(PanelShown());
    pk->GetComponent<platform::Button>()->Press();
    h.RunFrames(3);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(pk->stacker->Depth(), 1u);
    EXPECT_EQ(Words(*pk), c.shown);
    ASSERT_FALSE(TraceHelper::PendingRecords().empty());
    EXPECT_EQ(TraceHelper::PendingRecords().back().tags, "click_pk");
  }
}

// The second opening fills the same list again. Without emptying it first, the two words would
// stand there as four.
TEST_F(CardPanelTest, OpeningThePanelAgainShowsEachWordOnce) {
  PKController* pk = Open(R"(["猫","狗"])");
  ASSERT_NE(pk, nullptr);
  pk->ShowCardPanel();
  h.RunFrames(2);
  pk->ShowCardPanel();
  h.RunFrames(2);
  EXPECT_EQ(Words(*pk), (std::vector<std::string>{"猫", "狗"}));
}

TEST_F(CardPanelTest, TheReturnFromTheContestOpensThePanelOnceAndAnyOtherVisitDoesNot) {
  for (const bool returning : {false, true}) {
    SCOPED_TRACE(returning ? "back from the contest" : "a plain visit");
    // The flag is static and outlives the scene, so it is set before the start. The controller has
    // to clear it, or the next plain visit would open the panel too.
    StaticData::isShowCardPanel = returning;
    PKController* pk = Open(R"(["猫"])");
    ASSERT_NE(pk, nullptr);
    h.RunFrames(3);
    EXPECT_EQ(PanelShown(), returning);
    EXPECT_FALSE(StaticData::isShowCardPanel);
    EXPECT_EQ(pk->stacker->Depth(), returning ? 1u : 0u) << "one page per return";
  }
}

TEST_F(CardPanelTest, UpAndDownMoveTheListARowAtATimeWithoutBounds) {
  PKController* pk = Open(R"(["猫"])");
  ASSERT_NE(pk, nullptr);
  // Moves are measured from the starting height, so the test does not depend on where the list is
  // placed.
  const float y0 = pk->contentTrans->LocalPosition().y;
  for (int i = 0; i < 3; ++i) pk->UpClick();
  EXPECT_FLOAT_EQ(pk->contentTrans->LocalPosition().y, y0 + 3 * 261);
  // Three rows up and five down end two rows below the start, y0 - 522. A lower bound at the
  // starting place would stop the list at y0.
  for (int i = 0; i < 5; ++i) pk->DownClick();
  EXPECT_FLOAT_EQ(pk->contentTrans->LocalPosition().y, y0 - 2 * 261);
}

TEST_F(CardPanelTest, TheStartButtonLeavesTheLessonLocationAndTheMatchingSceneWaitsForItsAnimation) {
  PKController* pk = Open(R"(["猫"])");
  ASSERT_NE(pk, nullptr);
  // Set to something first, so that finding it empty later shows that BeginPK cleared it.
  Navigator::PrevLocation = {2, 1};
  pk->BeginPK();
  h.RunFrames(2);
  EXPECT_TRUE(Navigator::PrevLocation.empty());
  ASSERT_EQ(h.engine().ActiveScene().Name(), "Loading");
  Loading* loading = h.engine().FindObjectOfType<Loading>();
  ASSERT_NE(loading, nullptr);
  ASSERT_NE(loading->animator.Get(), nullptr);
  int highest = 0;
  ASSERT_TRUE(h.RunUntil(
      [&] {
        // Has to come first: once the next scene is active the Loading object belongs to a scene
        // that is gone, and the lines below must not touch it.
        if (h.engine().ActiveScene().Name() != "Loading") return true;
        // Only readings from before the animation's end count, as the figure may rise further once
        // it has played through. The label is checked before its text is parsed.
        if (loading->animator->NormalizedTime() < 1 && loading->progress)
          highest = std::max(highest, std::stoi(loading->progress->GetText()));
        // The displayed text and the value behind it are checked separately: the value here in
        // each frame against kHeldBack, the text after the loop by its highest reading.
        EXPECT_FALSE(loading->animator->NormalizedTime() < 1 && loading->progressValue > Loading::kHeldBack);
        return false;
      },
      64 * 20));
  EXPECT_LE(highest, 90);
  EXPECT_EQ(h.engine().ActiveScene().Name(), "QEV_FLASH_CARD");
}

}  // namespace
}  // namespace quiz_test
