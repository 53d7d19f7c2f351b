/*
 * Tests small interface components, each on objects built for the case. A test sets the public
 * fields, calls a setter or runs frames so that the component can act, then reads the result from
 * the neighbour it controls: a rectangle, a picture, buttons or the selection. The last test
 * builds components from a JSON template instead, to check that their fields can be filled by
 * name.
 */
#include <gtest/gtest.h>

#include "navigation/component_types.h"
#include "navigation/focus_widgets.h"
#include "navigation/row_major_navi.h"
#include "platform/scene/document.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "tests/navigation/nav_fixture.h"

namespace nav_test {
namespace {

using QEVUtils_1_0::AspectKeeper;

TEST(AspectKeeperFit, SizesFromTheBoundsAndTheRatio) {
  struct Case {
    float w, h, ratio;
    Vec2 expected;
  };
  // The result is the largest rectangle of the given ratio inside the bounds. For 400 x 300 and
  // ratio 2 the full width needs height 200, which fits. For ratio 1 it would need 400, so the
  // height limits it to 300 x 300. A bound of 0 means not set.
  const Case cases[] = {
      {400, 300, 2, {400, 200}}, {400, 300, 1, {300, 300}},
      {400, 0, 2, {400, 200}},                             // one bound set: the other side follows the ratio
      {0, 300, 2, {600, 300}},   {400, 300, 0, {50, 60}},  // no usable ratio: the rectangle stays
      {400, 300, NAN, {50, 60}}, {0, 0, 2, {50, 60}},      // no bounds: nothing
  };
  for (const Case& c : cases) {
    NavFixture f;
    GameObject* o = f.Target("box", {0, 0});
    auto* rect = o->AddComponent<platform::RectTransform>();
    // No case computes 50 x 60, so finding it afterwards proves the rectangle was left alone.
    rect->SetSize({50, 60});
    auto* keeper = o->AddComponent<AspectKeeper>();
    keeper->_aspectRatio = c.ratio;
    // The ratio is set first because SetBound resizes at once. No frame runs before the check.
    keeper->SetBound(c.w, c.h);
    EXPECT_EQ(rect->Size(), c.expected) << c.w << " x " << c.h << " ratio " << c.ratio;
  }
}

TEST(AspectKeeperFit, TakesTheLaidOutSizeAsBoundsWhenNoneAreSet) {
  NavFixture f;
  GameObject* o = f.Target("box", {0, 0});
  auto* rect = o->AddComponent<platform::RectTransform>();
  rect->SetSize({400, 300});
  auto* keeper = o->AddComponent<AspectKeeper>();
  keeper->_aspectRatio = 2;
  // Without SetBound the fitting happens during frames, and the 400 x 300 rectangle itself
  // supplies the limits.
  f.h.RunFrames(3);
  EXPECT_EQ(rect->Size(), (Vec2{400, 200}));
}

TEST(CursorHand, MirrorsPastTheRightAndLowerEdges) {
  struct Case {
    Vec2 tip;
    platform::Vec3 scale;
  };
  const float width = static_cast<float>(platform::Screen::Width());
  // Past the right edge x flips, and below y = 0 y flips. One unit inside the edge nothing
  // changes.
  const Case cases[] = {
      {{width + 10, 100}, {-1, 1, 1}},
      {{width - 1, 100}, {1, 1, 1}},
      {{100, -5}, {1, -1, 1}},
  };
  for (const Case& c : cases) {
    NavFixture f;
    GameObject* hand = f.Target("hand", {0, 0});
    auto* cursor = hand->AddComponent<QEVUtils_1_0::Cursor>();
    GameObject* pointer = f.h.engine().CreateObject("pointer", hand);
    // The mirroring is expected on this child of the pointer, so the check reads the picture's
    // scale, not the pointer's.
    GameObject* picture = f.h.engine().CreateObject("picture", pointer);
    GameObject* tip = f.h.engine().CreateObject("tip", hand);
    tip->SetPosition({c.tip.x, c.tip.y, 0});
    cursor->_pointer = pointer->SelfHandle();
    cursor->_check_point = tip->SelfHandle();
    f.h.RunFrames(2);
    EXPECT_EQ(picture->LocalScale(), c.scale) << c.tip.x << ", " << c.tip.y;
  }
}

TEST(RadioGroup, ChosenButtonLockedAndClicksRaiseTheirIndex) {
  NavFixture f;
  GameObject* o = f.h.engine().CreateObject("radio");
  std::vector<platform::Button*> buttons;
  auto* radio = o->AddComponent<QEVUtils_1_0::RadioButtons>();
  for (int i = 0; i < 3; ++i) {
    buttons.push_back(f.h.engine().CreateObject("b" + std::to_string(i), o)->AddComponent<platform::Button>());
    radio->_buttons.push_back(buttons.back()->HandleAs<platform::Button>());
  }
  // No button has index -1, so a click that raised nothing would show.
  int raised = -1;
  radio->_radioEventHandler.AddListener([&](int i) { raised = i; });  // dropped by Init, as code-added
  radio->_radioEventHandler.AddPersistentListener("scene", [&](int i) { raised = i * 10; });
  // Init has to run before the buttons are pressed.
  f.h.RunFrames(1);
  radio->SetValue(1);
  EXPECT_TRUE(buttons[0]->Interactable());
  EXPECT_FALSE(buttons[1]->Interactable());
  EXPECT_TRUE(buttons[2]->Interactable());
  buttons[2]->Press();
  // Button 2 times ten: the value comes from the persistent listener, since the code-added one
  // would store 2.
  EXPECT_EQ(raised, 20);
  // There is no button 7, but the call still releases the one chosen before.
  radio->SetValue(7);
  EXPECT_TRUE(buttons[1]->Interactable());
}

TEST(AudioAgain, LockedWhileItsSoundPlays) {
  NavFixture f;
  auto* button = f.h.engine().CreateObject("again")->AddComponent<platform::Button>();
  auto* again = button->gameObject().AddComponent<QEVUtils_1_0::AudioAgainButton>();
  again->_button = button->HandleAs<platform::Button>();
  // The lock takes effect in the call itself, before any frame has run.
  again->SetValue(true);
  EXPECT_FALSE(button->Interactable());
  f.h.RunFrames(1);
  EXPECT_TRUE(button->Interactable()) << "unlocked when it starts";
}

TEST(ExtraNavigation, VerticalControlMovesOnLeftAndRightOnlyAndOnlyWhenSelected) {
  NavFixture f;
  auto make = [&](const std::string& name) {
    return f.h.engine().CreateObject(name, f.canvas_object)->AddComponent<platform::Button>();
  };
  platform::Button* own = make("own");
  // In vertical mode up and down belong to the control's own navigation, which leaves left and
  // right to the added component.
  own->navigation.mode = platform::NavigationMode::Vertical;
  platform::Button* up = make("up");
  platform::Button* right = make("right");
  auto* extra = own->gameObject().AddComponent<AddNavigation>();
  extra->up = up->HandleAs<platform::Selectable>();
  extra->right = right->HandleAs<platform::Selectable>();
  // With the built-in navigation events off, a change of selection after a tap can only come from
  // AddNavigation.
  f.events->send_navigation_events = false;
  f.Tap(KeyCode::RightArrow);
  EXPECT_EQ(f.events->CurrentSelectedGameObject(), nullptr) << "not selected: nothing";
  f.events->SetSelectedGameObject(&own->gameObject());
  // An up target is set, so staying put shows that the axis was refused and not that a target was
  // lacking.
  f.Tap(KeyCode::UpArrow);
  EXPECT_EQ(f.events->CurrentSelectedGameObject(), &own->gameObject()) << "up is the control's own axis";
  // The D key counts as right, like the arrow.
  f.Tap(KeyCode::D);
  EXPECT_EQ(f.events->CurrentSelectedGameObject(), &right->gameObject());
}

}  // namespace
}  // namespace nav_test

namespace nav_test {
namespace {

TEST(Documents, NavigationComponentsReadTheirFieldsFromATemplate) {
  // The template names its components by type text, so the types must be registered before it is
  // instantiated.
  QEVUtils_1_0::RegisterNavigationComponents();
  NavFixture f;
  const std::string text = R"({"objects": [{"name": "Menu", "components": [
      {"type": "QEVUtils_1_0.RowMajorNavi", "fields": {"_targets": ["Menu/A", "", "Menu/B"], "_auto_navi": false}},
      {"type": "QEVUtils_1_0.AspectKeeper", "fields": {"_maxW": 400, "_aspectRatio": 2}}],
    "children": [{"name": "A"}, {"name": "B"}]}]})";
  std::string error;
  auto menu_template =
      platform::ObjectTemplate::Parse({"Menu", "test template", platform::Bytes(text.begin(), text.end()), {}}, error);
  ASSERT_TRUE(menu_template) << error;
  GameObject* menu = platform::Instantiate(*menu_template);
  ASSERT_TRUE(menu);
  auto* grid = menu->GetComponent<QEVUtils_1_0::RowMajorNavi>();
  ASSERT_TRUE(grid);
  // The empty path keeps its place as an empty handle. Dropping it would move B from the third
  // cell to the second.
  ASSERT_EQ(grid->_targets.size(), 3u);
  EXPECT_EQ(grid->_targets[0]->Name(), "A");
  EXPECT_FALSE(grid->_targets[1]);
  EXPECT_FALSE(grid->_auto_navi);
  EXPECT_EQ(menu->GetComponent<AspectKeeper>()->_maxW, 400);
  // A correct value alone is not enough: building the menu must also log no error.
  EXPECT_TRUE(f.h.log().Lines(platform::LogLevel::Error).empty());
}

}  // namespace
}  // namespace nav_test
