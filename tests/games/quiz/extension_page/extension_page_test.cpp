// The lesson extension page: the story's scrolling for stories as high as their window, one unit higher, and
// 1000 units; the scroll buttons by hand; the extension page of each kind; the second "another"; a unit the table
// lacks; and the page's listener on the menu's persistent button after the page is gone.
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "games/quiz/extension_page/tzys_controller.h"
#include "platform/codec/image_codec.h"
#include "platform/ui/graphic.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/testing/content.h"
#include "shell/navigator.h"
#include "tests/games/quiz/quiz_fixture.h"

namespace quiz_test {
namespace {

using ExpandingPart::TZYS_Controller;
using platform::GameObject;

constexpr double kTitle = 0.5, kOpening = 1.0, kStory = 30.0;

class ExtensionPageTest : public QuizTest {
 protected:
  ExtensionPageTest() : QuizTest({"QEV2/v1.0.3/common.ab"}) {
    game.Voice("Audios/tuozhan/title.mp3", kTitle);
    game.Voice("Audios/tuozhan/kaichangbai.mp3", kOpening);
    // The menu's hear-again and go-on buttons, which outlive the page.
    for (const char* name : {"replay", "another"}) {
      GameObject* button = h.engine().CreateObject(name, &game.MenuCanvas());
      button->AddComponent<platform::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {120, 80});
      button->AddComponent<platform::Image>();
      button->AddComponent<platform::Button>();
      button->SetActive(false);
      game.Menu().Provide(name, button);
    }
    for (const char* unit : {"03", "07", "11", "18"})
      game.Voice(fmt::format("PY{}/tuozhan_adu/tz_gushi_{}.mp3", unit, unit), kStory);
  }
  // Unit 3's bundle with a story picture `height` pixels high (at 100 pixels a unit: the story's canvas height).
  void InstallStory(int height) {
    const std::filesystem::path folder = h.folder() / fmt::format("py03_{}", height);
    std::filesystem::copy(platform::testing::SourceContent() / "bundles/QEV2/v1.0.3/py03", folder,
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(folder / "storyvale/story");
    platform::PixelImage picture{16, height, std::vector<uint8_t>(static_cast<size_t>(16) * height * 4, 200)};
    const std::vector<uint8_t> png = platform::codec::EncodePng(picture);
    std::ofstream(folder / "storyvale/story/M3.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    ASSERT_TRUE(game.InstallBundleFolder("QEV2/v1.0.3/py03.ab", folder));
  }
  TZYS_Controller* Start(int unit) {
    EnterUnit(unit, 4);
    if (!StartScene("ExpandingPart")) return nullptr;
    return h.engine().FindObjectOfType<TZYS_Controller>();
  }
  // Runs to the narration's start plus `seconds`.
  void IntoStory(double seconds) { game.Advance(0.5 + kTitle + kOpening + seconds); }
  // A scroll button in use: enabled (a disabled one is also tinted grey).
  static bool On(const platform::Handle<platform::Button>& b) { return b->Enabled(); }
  platform::Button* Another() { return Navigator::Get<platform::Button>("another"); }
  // A story `height` units high: from 7 s into the narration it scrolls to its lower end when it is higher than
  // its window, and never moves otherwise.
  void CheckScrolling(int height, bool scrolls) {
    InstallStory(height);
    TZYS_Controller* page = Start(3);
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->story_tu_hight, static_cast<float>(height));
    EXPECT_EQ(On(page->down_btn), scrolls);
    EXPECT_FALSE(On(page->up_btn));
    IntoStory(6.9);
    EXPECT_FLOAT_EQ(page->StoryY(), 0) << "still before 7 s";
    game.Advance(0.3);
    if (!scrolls) {
      game.Advance(2);
      EXPECT_FLOAT_EQ(page->StoryY(), 0);
      return;
    }
    EXPECT_GT(page->StoryY(), 0);
    game.Advance(12);
    EXPECT_GE(page->StoryY(), page->Limit()) << "it stops at its lower end";
    EXPECT_LT(page->StoryY(), page->Limit() + 1);
    EXPECT_FALSE(page->isgo);
    EXPECT_FALSE(On(page->down_btn));
    EXPECT_TRUE(On(page->up_btn));
  }
};

TEST_F(ExtensionPageTest, AStoryAsHighAsItsWindowNeverScrolls) { CheckScrolling(685, false); }

TEST_F(ExtensionPageTest, AStoryOneUnitHigherScrollsToItsEnd) { CheckScrolling(686, true); }

TEST_F(ExtensionPageTest, AStoryOfAThousandUnitsScrollsToItsLimit) { CheckScrolling(1000, true); }

TEST_F(ExtensionPageTest, TheScrollButtonsMoveTheStoryTwoHundredUnitsAndGreyAtTheEnds) {
  InstallStory(1000);
  TZYS_Controller* page = Start(3);
  ASSERT_NE(page, nullptr);
  IntoStory(1);
  page->DownBtnClick();
  EXPECT_FLOAT_EQ(page->StoryY(), 200);
  EXPECT_TRUE(On(page->down_btn));
  page->DownBtnClick();
  EXPECT_FLOAT_EQ(page->StoryY(), 400) << "past the limit of 315";
  EXPECT_FALSE(On(page->down_btn));
  page->UpBtnClick();
  EXPECT_FLOAT_EQ(page->StoryY(), 200);
  EXPECT_TRUE(On(page->down_btn));
  EXPECT_TRUE(On(page->up_btn));
  page->UpBtnClick();
  EXPECT_FLOAT_EQ(page->StoryY(), 0);
  EXPECT_FALSE(On(page->up_btn));
}

TEST_F(ExtensionPageTest, TheFirstAnotherOpensThePageOfTheUnitsKind) {
  InstallStory(1000);
  {
    TZYS_Controller* page = Start(3);  // letter pictures of b p m f
    ASSERT_NE(page, nullptr);
    IntoStory(1);
    Another()->Press();
    h.RunFrames(2);
    EXPECT_TRUE(page->OnExtensionPage());
    EXPECT_TRUE(page->bgPanel_2->ActiveSelf());
    EXPECT_FALSE(page->bgPanel_1->ActiveSelf());
    GameObject* slots = page->bgPanel_2->GetChild(2);
    for (size_t i = 0; i < slots->ChildCount(); ++i) EXPECT_EQ(slots->GetChild(i)->ActiveSelf(), i < 4) << i;
  }
  {
    TZYS_Controller* page = Start(7);  // hand shapes of three letters
    ASSERT_NE(page, nullptr);
    IntoStory(1);
    Another()->Press();
    h.RunFrames(2);
    ASSERT_TRUE(page->bgPanel_5->ActiveSelf());
    GameObject* grid = page->bgPanel_5->GetChild(2);
    EXPECT_FLOAT_EQ(grid->GetComponent<platform::GridLayoutGroup>()->spacing.x, 435);
    EXPECT_EQ(grid->GetChild(0)->GetChild(2)->GetComponent<platform::Text>()->GetText(), "g");
    EXPECT_FALSE(grid->GetChild(3)->ActiveSelf());
  }
  {
    TZYS_Controller* page = Start(11);  // the rhyme
    ASSERT_NE(page, nullptr);
    IntoStory(1);
    Another()->Press();
    h.RunFrames(2);
    EXPECT_TRUE(page->bgPanel_3->ActiveSelf());
  }
  {
    TZYS_Controller* page = Start(18);  // the riddle: its answer is the record's "midi" value
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->midi_str, "镜子");
    IntoStory(1);
    Another()->Press();
    h.RunFrames(2);
    ASSERT_TRUE(page->bgPanel_4->ActiveSelf());
    page->MiDiBtnClick();
    GameObject* answer = page->bgPanel_4->GetChild(2)->GetChild(3);
    EXPECT_TRUE(answer->ActiveSelf());
    EXPECT_EQ(answer->GetComponent<platform::Image>()->sprite, page->midi_sprite_list[0]);
  }
}

TEST_F(ExtensionPageTest, TheSecondAnotherEndsThePartAndUnitEighteenGoesBackToTheSelection) {
  InstallStory(1000);
  for (const int unit : {3, 18}) {
    SCOPED_TRACE(unit);
    game.Menu().ClearEvents();
    TZYS_Controller* page = Start(unit);
    ASSERT_NE(page, nullptr);
    IntoStory(1);
    Another()->Press();
    h.RunFrames(2);
    Another()->Press();
    game.Advance(0.9);
    EXPECT_EQ(game.Menu().Count("Next"), 0);
    game.Advance(0.2);
    if (unit == 18) EXPECT_EQ(game.Menu().Count("JumpToScene RootScene with loading"), 1);
    else EXPECT_EQ(game.Menu().Count("Next"), 1);
    h.RunFrames(4);
    // The page is gone: the menu's button keeps no listener of it.
    game.Menu().ClearEvents();
    Another()->Press();
    h.RunFrames(2);
    EXPECT_TRUE(game.Menu().Events().empty());
  }
}

TEST_F(ExtensionPageTest, AUnitTheTableLacksEndsThePartAtOnce) {
  Start(5);
  h.RunFrames(2);
  EXPECT_EQ(game.Menu().Count("Next"), 1);
}

}  // namespace
}  // namespace quiz_test
