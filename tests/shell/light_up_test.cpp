// The light-up page: presses of the remote's keys and clicks light the pieces one by one with their sounds, the
// focus follows along the grid's first row, and the fourth press leaves for the selection scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "navigation/row_major_navi.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/graphic.h"
#include "shell/light_up.h"
#include "tests/shell/shell_fixture.h"

namespace {

using platform::GameObject;
using platform::KeyCode;
using shell_test::ShellFixture;

// Each test builds a light-up page by hand, feeds it presses through the engine's scheduled input,
// and compares the page's counter, visible pieces, focus column, recorded sounds and requested
// scene changes. MakePage wires the page and Shown condenses its pieces into one string, so a
// state can be compared at a glance. The audio, log and scene-change records keep growing during a
// test, so the tests compare against earlier counts or use names that occur once. Input only takes
// effect when frames run, which is why presses are followed by frames before anything is checked.
struct LightUpTest : ::testing::Test {
  // The page as the login scene holds it: four unlit pieces, a base and four lit ones, five cells in a row, and a
  // sound per state (`sounds` of them).
  RootScene::W* MakePage(int sounds = 5) {
    GameObject* o = f.h.engine().CreateObject("点亮W", f.canvas_object);
    // The page stays inactive while its children and fields are attached, so that its enabling at
    // the end already finds all of them.
    o->SetActive(false);
    GameObject* unlit = f.h.engine().CreateObject("f", o);
    GameObject* lit = f.h.engine().CreateObject("b", o);
    for (int i = 0; i < 4; ++i)
      f.h.engine().CreateObject("piece" + std::to_string(i), unlit)->AddComponent<platform::Image>();
    for (int i = 0; i < 5; ++i)
      f.h.engine().CreateObject("lit" + std::to_string(i), lit)->AddComponent<platform::Image>();
    // Five cells stand for zero to four lit pieces, at x 100, 250, 400, 550 and 700 on one height,
    // so the column number equals the number of presses.
    auto* navi = o->AddComponent<QEVUtils_1_0::RowMajorNavi>();
    for (int i = 0; i < 5; ++i)
      navi->_targets.push_back(f.Target("cell" + std::to_string(i), {100.0f + 150 * i, 300})->SelfHandle());
    auto* page = o->AddComponent<RootScene::W>();
    page->content_f = unlit->SelfHandle();
    page->content_b = lit->SelfHandle();
    for (int i = 0; i < sounds; ++i) {
      // Clip i goes to index i of dianliangs, so the digit in a recorded "play dianliang" line
      // tells which state's sound was played.
      auto* sound = f.h.engine().CreateObject("sound" + std::to_string(i), o)->AddComponent<platform::AudioSource>();
      sound->SetClip(ShellFixture::Clip("dianliang" + std::to_string(i)));
      page->dianliangs.push_back(sound->HandleAs<platform::AudioSource>());
    }
    o->SetActive(true);
    f.h.RunFrames(2);
    return page;
  }
  // Which pieces show: "u" per unlit piece shown, "l" per lit child shown, in child order ("." hidden).
  static std::string Shown(const RootScene::W& page) {
    // ActiveSelf reads each child's own flag, so the result does not depend on whether the page
    // itself is active. After one press it is ".uuu|ll...": one unlit piece gone, the base and one
    // lit piece shown.
    std::string out;
    for (size_t i = 0; i < page.content_f->ChildCount(); ++i)
      out += page.content_f->GetChild(i)->ActiveSelf() ? 'u' : '.';
    out += '|';
    for (size_t i = 0; i < page.content_b->ChildCount(); ++i)
      out += page.content_b->GetChild(i)->ActiveSelf() ? 'l' : '.';
    return out;
  }
  int Jumps() const {
    return static_cast<int>(std::count_if(Menu().began.begin(), Menu().began.end(),
                                          [](const auto& b) { return b.scene == "RootScene" && !b.showloading; }));
  }
  const shell_test::HubMenu& Menu() const { return *menu; }
  void Click() {
    // Both events are only scheduled, for the next frame and the one after it; the caller has to
    // run two frames for the whole click to arrive.
    f.h.keys().Pointer(f.h.Frame() + 1, {platform::PointerEvent::Kind::ButtonDown, {5, 5}, 0});
    f.h.keys().Pointer(f.h.Frame() + 2, {platform::PointerEvent::Kind::ButtonUp, {5, 5}, 0});
  }
  size_t Lines(const std::string& fragment) {
    const auto entries = f.h.log().Entries();
    return static_cast<size_t>(std::count_if(
        entries.begin(), entries.end(), [&](const auto& e) { return e.text.find(fragment) != std::string::npos; }));
  }

  ShellFixture f;
  // Declared after f because members are initialised in declaration order: the menu is looked up
  // once the fixture has been constructed.
  const shell_test::HubMenu* menu = dynamic_cast<const shell_test::HubMenu*>(&Navigator::Menu());
};

TEST_F(LightUpTest, FourPressesOfAnyKindLightThePiecesAndLeaveForTheSelection) {
  struct Row {
    const char* name;
    KeyCode key;  // KeyCode::None: a click
  };
  const Row rows[] = {{"next key", KeyCode::RightArrow},
                      {"previous key", KeyCode::LeftArrow},
                      {"confirm key", KeyCode::Return},
                      {"click", KeyCode::None}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The scene changes of earlier rows stay in the record, so each row expects one more than it
    // found.
    const int jumps_before = Jumps();
    RootScene::W* page = MakePage();
    EXPECT_EQ(Shown(*page), "uuuu|.....");
    // Indexed by the number of presses. Press n hides n unlit pieces and shows n + 1 lit children,
    // as the base appears together with the first piece.
    const std::vector<std::string> states = {"uuuu|.....", ".uuu|ll...", "..uu|lll..", "...u|llll.", "....|lllll"};
    for (int press = 1; press <= 4; ++press) {
      if (row.key == KeyCode::None) {
        Click();
        f.h.RunFrames(2);
      } else {
        f.Tap(row.key);
        f.h.RunFrames(1);
      }
      EXPECT_EQ(page->shou_index, press);
      EXPECT_EQ(Shown(*page), states[press]);
      EXPECT_EQ(page->rmn->CurCol(), press) << "the focus follows";
      EXPECT_EQ(f.h.audio().Lines().empty(), false);
    }
    EXPECT_EQ(Jumps(), jumps_before + 1);
    f.Tap(KeyCode::RightArrow);
    EXPECT_EQ(page->shou_index, 4) << "a fifth press does nothing";
    EXPECT_EQ(Jumps(), jumps_before + 1);
    // Removes this row's page so that the next row's input meets only its own page.
    f.h.engine().DestroyImmediate(&page->gameObject());
  }
}

TEST_F(LightUpTest, BackAndEscapeAreNoPressesAndAKeyWithAClickInOneFrameAreTwo) {
  RootScene::W* page = MakePage();
  f.Tap(KeyCode::Escape);
  f.Tap(KeyCode::Backspace);
  EXPECT_EQ(page->shou_index, 0);
  // The key and the button-down are both due in the next frame. One frame is run, so the count of
  // 2 also shows that a click counts when the button goes down, not when it is released.
  f.h.keys().Tap(f.h.Frame() + 1, KeyCode::Return);
  Click();
  f.h.RunFrames(1);
  EXPECT_EQ(page->shou_index, 2);
  EXPECT_EQ(Shown(*page), "..uu|lll..");
}

TEST_F(LightUpTest, EachEnablingStartsAgainWithNoPieceLit) {
  RootScene::W* page = MakePage();
  f.Tap(KeyCode::Return);
  f.Tap(KeyCode::Return);
  ASSERT_EQ(page->shou_index, 2);
  // Switching off and on without a frame between them is enough to reset the count, the pieces and
  // the focus.
  page->gameObject().SetActive(false);
  page->gameObject().SetActive(true);
  f.h.RunFrames(2);
  EXPECT_EQ(page->shou_index, 0);
  EXPECT_EQ(Shown(*page), "uuuu|.....");
  EXPECT_EQ(page->rmn->CurCol(), 0);
}

TEST_F(LightUpTest, EachPressPlaysTheSoundOfItsStateAndMissingSoundsAreSkippedWithOneLogLine) {
  RootScene::W* page = MakePage();
  f.Tap(KeyCode::Return);
  f.Tap(KeyCode::Return);
  const auto plays = f.h.audio().Lines();
  EXPECT_EQ(
      std::count_if(plays.begin(), plays.end(), [](const std::string& l) { return l.starts_with("play dianliang1"); }),
      1);
  EXPECT_EQ(
      std::count_if(plays.begin(), plays.end(), [](const std::string& l) { return l.starts_with("play dianliang2"); }),
      1);
  f.h.engine().DestroyImmediate(&page->gameObject());

  // Sounds 0 to 2 cover the first two presses; the third and fourth find none, yet together they
  // leave a single log line.
  page = MakePage(3);  // sounds for 0 to 2 pieces only
  for (int i = 0; i < 4; ++i) f.Tap(KeyCode::Return);
  EXPECT_EQ(page->shou_index, 4);
  EXPECT_EQ(Shown(*page), "....|lllll") << "the pieces light silent";
  EXPECT_EQ(Lines("no light-up sound"), 1u);
}

}  // namespace
