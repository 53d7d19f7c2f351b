/*
 * Tests how pointer input becomes notices, clicks, selection and button tints. UiFixture's
 * hand-moved pointer is read by the input module as frames run; the topmost raycast target that
 * accepts the point is hit, and a notice goes to the nearest object up the hierarchy that handles
 * it. Clicks and NoticeRecorder write down what arrives, so the checks compare lists in order. A
 * list grows through its test unless cleared, so later expectations repeat the earlier entries.
 */
#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

namespace platform::testing {
namespace {

// Records every pointer notice its object gets.
struct NoticeRecorder : Component,
                        PointerDownHandler,
                        PointerUpHandler,
                        PointerClickHandler,
                        PointerEnterHandler,
                        PointerExitHandler,
                        BeginDragHandler,
                        DragHandler,
                        EndDragHandler {
  // Must be set before the first notice arrives, since Note writes through it without a check.
  std::vector<std::string>* log = nullptr;
  void Note(const std::string& what) { log->push_back(gameObject().Name() + " " + what); }
  void OnPointerDown(PointerEventData&) override { Note("down"); }
  void OnPointerUp(PointerEventData&) override { Note("up"); }
  void OnPointerClick(PointerEventData&) override { Note("click"); }
  void OnPointerEnter(PointerEventData&) override { Note("enter"); }
  void OnPointerExit(PointerEventData&) override { Note("exit"); }
  void OnBeginDrag(PointerEventData&) override { Note("begin drag"); }
  void OnDrag(PointerEventData&) override { Note("drag"); }
  void OnEndDrag(PointerEventData&) override { Note("end drag"); }
};

// Refuses the left half of its rectangle.
struct RightHalfOnly : Component, HitFilter {
  // Splits the rectangle at the object's position, which is its centre here: for Over at x 300, a
  // point at 250 is refused and falls to what lies under it, one at 350 is accepted.
  bool IsRaycastLocationValid(Vec2 screen, const Camera*) const override {
    return screen.x >= gameObject().Position().x;
  }
};

struct Clicks {
  std::vector<std::string> names;
  void Watch(Button* b) {
    // The listener keeps the address of this Clicks, so the object must stay put and outlive every
    // click on the button.
    b->on_click.AddListener([this](Button& sender) { names.push_back(sender.gameObject().Name()); });
  }
};

TEST(PointerDispatch, ReleaseOverThePressedControlClicksAndElsewhereDoesNot) {
  UiFixture ui;
  Clicks clicks;
  Button* a = ui.MakeButton("A", {200, 200});
  Button* b = ui.MakeButton("B", {400, 200});
  clicks.Watch(a);
  clicks.Watch(b);

  ui.Click({200, 200});
  EXPECT_EQ(clicks.names, std::vector<std::string>{"A"});

  ui.Down({200, 200});
  ui.MoveTo({400, 200});
  ui.Up({400, 200});
  EXPECT_EQ(clicks.names, std::vector<std::string>{"A"}) << "up over B after down over A is no click";

  ui.Down({200, 200});
  ui.MoveTo({600, 600});
  ui.Up({200, 200});
  EXPECT_EQ(clicks.names, (std::vector<std::string>{"A", "A"})) << "leaving and coming back still clicks";
}

TEST(PointerDispatch, DownAndUpInOneFrameClick) {
  UiFixture ui;
  Clicks clicks;
  clicks.Watch(ui.MakeButton("A", {200, 200}));
  ui.pointer.position = {200, 200};
  // Both edges are raised for a single frame, which the Down and Up helpers cannot do, as each
  // runs a frame of its own.
  ui.pointer.down = ui.pointer.up = true;
  ui.h.RunFrames(1);
  EXPECT_EQ(clicks.names, std::vector<std::string>{"A"});
}

TEST(PointerDispatch, ShownFullScreenMaskBlocksEverythingUnderIt) {
  UiFixture ui;
  Clicks clicks;
  clicks.Watch(ui.MakeButton("A", {200, 200}));
  // Spans x 0 to 1280 and y 0 to 720 and, made after the button, is drawn over it.
  Image* mask = ui.MakeImage("Mask", {640, 360}, {1280, 720});
  // Fully transparent, yet it still blocks: raycast_target and the active state decide that, not
  // the colour.
  mask->color = Color::Clear();

  ui.Click({200, 200});
  EXPECT_TRUE(clicks.names.empty());
  EXPECT_EQ(ui.events->PointerOverObject(), &mask->gameObject());

  mask->raycast_target = false;
  ui.Click({200, 200});
  EXPECT_EQ(clicks.names, std::vector<std::string>{"A"}) << "a mask that is no raycast target lets clicks through";

  mask->raycast_target = true;
  mask->gameObject().SetActive(false);
  ui.Click({200, 200});
  EXPECT_EQ(clicks.names, (std::vector<std::string>{"A", "A"})) << "a hidden mask blocks nothing";
}

TEST(PointerDispatch, TopmostInDrawOrderWinsAndHitFiltersRefusePoints) {
  UiFixture ui;
  Clicks clicks;
  Button* under = ui.MakeButton("Under", {300, 300}, {200, 200});
  Button* over = ui.MakeButton("Over", {300, 300}, {200, 200});
  clicks.Watch(under);
  clicks.Watch(over);
  over->gameObject().AddComponent<RightHalfOnly>();

  ui.Click({350, 300});
  ui.Click({250, 300});
  EXPECT_EQ(clicks.names, (std::vector<std::string>{"Over", "Under"}));

  over->gameObject().SetAsFirstSibling();  // now drawn first, so under the other
  ui.Click({350, 300});
  EXPECT_EQ(clicks.names, (std::vector<std::string>{"Over", "Under", "Under"}));
}

TEST(PointerDispatch, ClickReachesTheNearestAncestorWithAHandler) {
  UiFixture ui;
  Clicks clicks;
  Button* card = ui.MakeButton("Card", {300, 300}, {200, 200});
  clicks.Watch(card);
  Image* picture = ui.MakeImage("Picture", {100, 100}, {50, 50}, &card->gameObject());
  // Centred on the card, the picture takes the hit at {300, 300}, but it has no click handler, so
  // the click climbs to the card.
  picture->GetRect()->Place({0.5f, 0.5f}, {0, 0}, {50, 50});
  ui.Click({300, 300});
  EXPECT_EQ(clicks.names, std::vector<std::string>{"Card"});
  EXPECT_EQ(ui.events->PointerOverObject(), &picture->gameObject());
}

TEST(PointerDispatch, NoticesInOrderAndADragOfAnotherObjectCancelsTheClick) {
  UiFixture ui;
  std::vector<std::string> log;
  Image* panel = ui.MakeImage("Panel", {400, 400}, {400, 400});
  auto* panel_rec = panel->gameObject().AddComponent<NoticeRecorder>();
  panel_rec->log = &log;
  Image* item = ui.MakeImage("Item", {400, 400}, {100, 100});
  item->gameObject().SetParent(&panel->gameObject());
  // Handles press and click but neither hover nor drag, so those notices pass up to the panel
  // while down and up stop at the item.
  struct ClickOnly : Component, PointerDownHandler, PointerUpHandler, PointerClickHandler {
    std::vector<std::string>* log = nullptr;
    void OnPointerDown(PointerEventData&) override { log->push_back("Item down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back("Item up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back("Item click"); }
  };
  item->gameObject().AddComponent<ClickOnly>()->log = &log;

  ui.MoveTo({400, 400});
  EXPECT_EQ(log, std::vector<std::string>{"Panel enter"});
  log.clear();
  ui.Down({400, 400});
  ui.MoveTo({405, 400});  // under the drag threshold
  // At 20 pixels from the press the drag begins. Since the panel drags while the item was pressed,
  // the item gets its up at once and loses its click; the real release then brings just the
  // panel's end drag.
  ui.MoveTo({420, 400});
  ui.MoveTo({430, 400});
  ui.Up({430, 400});
  EXPECT_EQ(log, (std::vector<std::string>{"Item down", "Panel begin drag", "Item up", "Panel drag", "Panel drag",
                                           "Panel end drag"}));
  log.clear();
  ui.MoveTo({900, 100});
  EXPECT_EQ(log, std::vector<std::string>{"Panel exit"});
}

TEST(PointerDispatch, SecondaryButtonPressesButDoesNotClickButtons) {
  UiFixture ui;
  Clicks clicks;
  clicks.Watch(ui.MakeButton("A", {200, 200}));
  // HandPointer answers for this button index alone, so the same Click helper now presses the
  // secondary button.
  ui.pointer.button = 1;
  ui.Click({200, 200});
  EXPECT_TRUE(clicks.names.empty());
}

TEST(PointerSources, InstalledSourcesStackAndLeaveByIdentity) {
  UiFixture ui;
  // The fixture's pointer already lies at the bottom of the stack, so removing both of these
  // leaves it as the current source.
  HandPointer first, second;
  ui.module->InstallSource(&first);
  ui.module->InstallSource(&second);
  EXPECT_EQ(&ui.module->CurrentSource(), &second);
  EXPECT_TRUE(ui.module->RemoveSource(&first));  // leaving out of order keeps the top
  EXPECT_EQ(&ui.module->CurrentSource(), &second);
  EXPECT_FALSE(ui.module->RemoveSource(&first));
  EXPECT_TRUE(ui.module->RemoveSource(&second));
  EXPECT_EQ(&ui.module->CurrentSource(), &ui.pointer);
  ui.module->InstallSource(&ui.pointer);  // installing again moves to the top, never twice
  EXPECT_EQ(ui.module->InstalledSourceCount(), 1u);
}

TEST(PointerSources, WithoutAnInstalledSourceTheRealPointerDrives) {
  UiFixture ui;
  ui.module->RemoveSource(&ui.pointer);
  Clicks clicks;
  clicks.Watch(ui.MakeButton("A", {200, 200}));
  // Down lands on the next frame and up two frames later; four frames cover both.
  const int64_t f = ui.h.Frame() + 1;
  ui.h.keys().Pointer(f, {PointerEvent::Kind::ButtonDown, {200, 200}, 0});
  ui.h.keys().Pointer(f + 2, {PointerEvent::Kind::ButtonUp, {200, 200}, 0});
  ui.h.RunFrames(4);
  EXPECT_EQ(clicks.names, std::vector<std::string>{"A"});
}

TEST(PointerSources, AnAbsentPointerEndsHoverAndPressWithoutClick) {
  UiFixture ui;
  Clicks clicks;
  Button* a = ui.MakeButton("A", {200, 200});
  clicks.Watch(a);
  ui.Down({200, 200});
  EXPECT_EQ(a->CurrentState(), SelectionState::Pressed);
  // The button is still held when the pointer vanishes. The press is dropped for good, so a
  // release at the same spot after its return is no click.
  ui.pointer.present = false;
  ui.h.RunFrames(1);
  EXPECT_FALSE(a->IsPointerInside());
  EXPECT_FALSE(a->IsPointerDown());
  ui.pointer.present = true;
  ui.Up({200, 200});
  EXPECT_TRUE(clicks.names.empty());
}

TEST(Selection, PressSelectsAndPressingNothingDeselects) {
  UiFixture ui;
  Button* a = ui.MakeButton("A", {200, 200});
  ui.Click({200, 200});
  EXPECT_EQ(ui.events->CurrentSelectedGameObject(), &a->gameObject());
  ui.Click({900, 600});
  EXPECT_EQ(ui.events->CurrentSelectedGameObject(), nullptr);
}

TEST(Selection, NavigationEventsMoveAndSubmitOnlyWhenSent) {
  UiFixture ui;
  Clicks clicks;
  Button* left = ui.MakeButton("Left", {200, 200});
  Button* right = ui.MakeButton("Right", {500, 200});
  clicks.Watch(left);
  clicks.Watch(right);
  ui.events->SetSelectedGameObject(&left->gameObject());
  ui.pointer.present = false;

  // The arrow moves the selection to Right first, and Return, two frames later, submits whatever
  // is selected then, which counts as a click.
  ui.h.keys().Tap(ui.h.Frame() + 1, KeyCode::RightArrow);
  ui.h.keys().Tap(ui.h.Frame() + 3, KeyCode::Return);
  ui.h.RunFrames(4);
  EXPECT_EQ(ui.events->CurrentSelectedGameObject(), &right->gameObject());
  EXPECT_EQ(clicks.names, std::vector<std::string>{"Right"});

  ui.events->send_navigation_events = false;
  ui.h.keys().Tap(ui.h.Frame() + 1, KeyCode::LeftArrow);
  ui.h.keys().Tap(ui.h.Frame() + 3, KeyCode::Return);
  ui.h.RunFrames(4);
  EXPECT_EQ(ui.events->CurrentSelectedGameObject(), &right->gameObject());
  EXPECT_EQ(clicks.names, std::vector<std::string>{"Right"});
}

TEST(ButtonColours, TintFollowsTheStateAndFades) {
  UiFixture ui;
  Button* a = ui.MakeButton("A", {200, 200});
  // MakeButton sets this to 0; a quarter second is 16 frames of 1/64 s, so one frame leaves the
  // tint in between and 32 are more than enough.
  a->colors.fade_duration = 0.25f;
  auto* image = a->GetComponent<Image>();
  ui.MoveTo({200, 200}, 32);  // half a second: the fade is over
  EXPECT_EQ(image->transition_tint, a->colors.highlighted);
  ui.MoveTo({900, 600}, 1);
  EXPECT_NE(image->transition_tint, a->colors.normal) << "fading, not switched";
  ui.MoveTo({900, 600}, 31);
  EXPECT_EQ(image->transition_tint, a->colors.normal);
  a->SetInteractable(false);
  ui.h.RunFrames(32);
  EXPECT_EQ(image->transition_tint, a->colors.disabled);
  EXPECT_EQ(image->DrawColor().a, a->colors.disabled.a);
}

}  // namespace
}  // namespace platform::testing
