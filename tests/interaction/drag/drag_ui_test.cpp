/*
 * Checks the components that move UI pieces: dragging with bounds and undo, snapping to a target,
 * converting world points to a parent's space, and following another object. The drag tests send
 * pointer events through the engine's input, one frame for each event, so the event system picks
 * the piece as it would in a game. The snapping and following tests place objects directly and let
 * frames run. Since many effects come a frame or more later, the number of frames between the
 * steps is part of what is tested.
 */
#include <gtest/gtest.h>

#include "interaction/drag/adsorb_ui.h"
#include "interaction/drag/drag_space.h"
#include "interaction/drag/drag_ui.h"
#include "interaction/drag/follower.h"
#include "platform/ui/selectable.h"
#include "tests/interaction/drag/drag_fixture.h"

namespace CorvixEngine::testing {
namespace {

using platform::RenderMode;

// The position relative to the parent's centre, given the anchors MakeElement sets. On the overlay
// canvas it is counted in screen pixels.
Vec2 Anchored(GameObject* o) { return o->GetComponent<platform::RectTransform>()->AnchoredPosition(); }

// The bounds are half extents around the centre: 300 allows x from -300 to 300, with the edge
// itself inside. Bounds of zero mean no limit.
TEST(DragUI, CHeckoutContentTellsPositionsOutsideTheBounds) {
  DragFixture f;
  auto* drag = f.MakeElement("Piece", {0, 0})->AddComponent<DragUI>();
  const struct {
    Vec2 content, pos;
    bool outside;
  } cases[] = {
      {{0, 0}, {5000, -5000}, false},  // no bounds
      {{300, 200}, {300, 200}, false}, {{300, 200}, {-300, -200}, false}, {{300, 200}, {301, 0}, true},
      {{300, 200}, {-301, 0}, true},   {{300, 200}, {0, 201}, true},      {{300, 200}, {0, -201}, true},
      {{300, 200}, {299, 199}, false},
  };
  for (const auto& c : cases) {
    drag->content = c.content;
    EXPECT_EQ(drag->CHeckoutContent(c.pos), c.outside) << c.pos.x << ", " << c.pos.y;
  }
}

TEST(DragUI, DraggingKeepsTheGrabOffsetStaysInsideTheBoundsAndLogsEachMove) {
  DragFixture f;
  GameObject* piece = f.MakeElement("Piece", {0, 0});
  auto* drag = piece->AddComponent<DragUI>();
  drag->content = {300, 200};
  f.Frames();
  f.Down(kScreenCentre + Vec2{10, 0});  // grabbed 10 right of its centre
  // The offset is the piece's position minus the pointer's, 0 - 10 = -10, and is added to each
  // later pointer position: 60 - 10 = 50.
  EXPECT_EQ(drag->offset, Vec2(-10, 0));
  f.Move(kScreenCentre + Vec2{60, 40});
  EXPECT_EQ(Anchored(piece), Vec2(50, 40));
  EXPECT_TRUE(f.h.log().Contains("(50.00, 40.00)"));
  // Refused as a whole and not clamped to 300, so the piece stays where the last accepted move put
  // it.
  f.Move(kScreenCentre + Vec2{311, 40});  // the piece would reach x = 301
  EXPECT_EQ(Anchored(piece), Vec2(50, 40)) << "a move out of the bounds is not made";
  f.Move(kScreenCentre + Vec2{310, -190});
  EXPECT_EQ(Anchored(piece), Vec2(300, -190)) << "the boundary itself is inside";
  f.Up(kScreenCentre + Vec2{310, -190});
  EXPECT_EQ(drag->offset, Vec2(0, 0));

  Vec2 back;
  // The target position is handed back at once, while the piece itself goes there only after the
  // half second.
  drag->Undo(0.5f, back);
  EXPECT_EQ(back, Vec2(0, 0)) << "the undo point is where the press began";
  f.Frames(16);
  EXPECT_EQ(Anchored(piece), Vec2(300, -190)) << "a quarter of a second: not yet";
  // Together with the 16 frames before, this makes 36, a little over half a second.
  f.Frames(20);
  EXPECT_EQ(Anchored(piece), Vec2(0, 0));
}

TEST(DragUI, TheSecondaryButtonRecordsNoUndoPointAndRaisesNoPress) {
  DragFixture f;
  GameObject* piece = f.MakeElement("Piece", {100, 0});
  auto* drag = piece->AddComponent<DragUI>();
  std::vector<std::string> heard;
  drag->DownPointerEvent.AddListener(
      [&](platform::RectTransform* r) { heard.push_back("down " + r->gameObject().Name()); });
  drag->UpPointerEvent.AddListener([&](platform::RectTransform*) { heard.push_back("up"); });
  // These signals are static and outlive the piece, so the connections are scoped; otherwise they
  // would go on writing into a list that no longer exists.
  platform::ScopedConnection down = DragUI::DownPointTrigger.Connect(
      [&](DragUI& sender, const EventArgs&) { heard.push_back("static down " + sender.gameObject().Name()); });
  platform::ScopedConnection up =
      DragUI::UpPointTrigger.Connect([&](DragUI&, const EventArgs&) { heard.push_back("static up"); });
  f.Frames();
  // A recognisable undo point, so that a press which wrongly recorded the piece's own (100, 0)
  // would be noticed.
  drag->FixUndoPosotion({7, 7});

  f.Down(kScreenCentre + Vec2{100, 0}, 1);
  f.Up(kScreenCentre + Vec2{100, 0}, 1);
  EXPECT_EQ(heard, std::vector<std::string>{});
  EXPECT_EQ(drag->undoPoint, Vec2(7, 7));

  f.Down(kScreenCentre + Vec2{100, 0});
  f.Up(kScreenCentre + Vec2{100, 0});
  // For a press as for a release, the static signal comes before the piece's own event.
  EXPECT_EQ(heard, (std::vector<std::string>{"static down Piece", "down Piece", "static up", "up"}));
  EXPECT_EQ(drag->undoPoint, Vec2(100, 0));
}

TEST(DragUI, ADragIsNoClickTheButtonClicksAFrameLaterEvenWhenDraggingWasSwitchedOff) {
  // Both ways a drag can end must give the button back: a normal release, and a release that the
  // drag ignores because it was switched off midway.
  for (const bool switch_off : {false, true}) {
    DragFixture f;
    GameObject* piece = f.MakeElement("Piece", {0, 0});
    auto* button = piece->AddComponent<platform::Button>();
    int clicks = 0;
    button->on_click.AddListener([&] { ++clicks; });
    auto* drag = piece->AddComponent<DragUI>();
    f.Frames();

    f.Down(kScreenCentre);
    f.Move(kScreenCentre + Vec2{30, 0});
    if (switch_off) drag->canDrag = false;  // the release below is then ignored by the drag
    f.Move(kScreenCentre + Vec2{40, 0});
    f.Up(kScreenCentre + Vec2{40, 0});
    EXPECT_EQ(clicks, 0) << "the end of a drag is no click";
    // The button is blocked while the release is handled, which is what keeps the click away, and
    // is freed by the next frame.
    EXPECT_FALSE(button->Interactable());
    f.Frames();
    EXPECT_TRUE(button->Interactable()) << (switch_off ? "switched off" : "plain drag");
    // The piece is 100 wide, so this point lies on it whether it stopped at 30 or at 40.
    f.Down(kScreenCentre + Vec2{30, 0});
    f.Up(kScreenCentre + Vec2{30, 0});
    EXPECT_EQ(clicks, 1) << (switch_off ? "switched off" : "plain drag");
  }
}

TEST(DragUI, HoveringTakesTheReducedScale) {
  DragFixture f;
  GameObject* piece = f.MakeElement("Piece", {0, 0});
  auto* drag = piece->AddComponent<DragUI>();
  drag->imgReduceScale = {0.9f, 0.9f, 1};
  drag->imgNormalScale = {1.1f, 1.1f, 1};
  f.Move(kScreenCentre);
  EXPECT_EQ(piece->LocalScale(), Vec3(0.9f, 0.9f, 1));
  // Leaving sets the configured normal scale, not the scale the piece had before the hover.
  f.Move({5, 5});
  EXPECT_EQ(piece->LocalScale(), Vec3(1.1f, 1.1f, 1));
}

// Writes all four kinds of snapping announcement into one list, so that their order can be checked
// as well. The callbacks hold a pointer to this object, so it must stay in place while frames run.
struct AdsorbLog {
  std::vector<std::string> lines;
  platform::ScopedConnection trigger;
  void Watch(AdsorbUI* a) {
    a->adsorbEvent.AddListener([this] { lines.push_back("adsorb"); });
    a->separateEvent.AddListener([this] { lines.push_back("separate"); });
    a->onceAdsorbEvent.AddListener([this] { lines.push_back("once"); });
    // A static signal, so an announcement by any AdsorbUI lands here; the scoped connection ends
    // with the log.
    trigger = AdsorbUI::AdsorbTrigger.Connect([this](AdsorbUI&, const AdsorbUI::AdsorbEventArgs& e) {
      lines.push_back(std::string("trigger ") + std::string(*platform::EnumToName(e.state)));
    });
  }
  // Empties the list as it returns it, so each check sees only what was said since the one before.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

TEST(AdsorbUI, EdgesAreAnnouncedOnceAndTheDistanceItselfIsWithin) {
  DragFixture f(RenderMode::ScreenSpaceCamera);
  GameObject* target = f.MakeElement("Target", {300, 0});
  GameObject* piece = f.MakeElement("Piece", {0, 0});
  auto* adsorb = piece->AddComponent<AdsorbUI>();
  adsorb->target = target->SelfHandle();
  adsorb->SetEnabled(false);
  adsorb->SetEnabled(true);  // the target's position is taken when enabled
  AdsorbLog log;
  log.Watch(adsorb);
  f.Frames(2);
  // The plain events repeat on each watched frame. There is no trigger line, because being out of
  // reach at the start is not a change.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"separate", "separate"}));

  auto* rect = piece->GetComponent<platform::RectTransform>();
  // The target is at 300, so the distance is 300 - 200 = 100 and still counts as within. The 199.9
  // used further down makes it 100.1, which is out.
  rect->SetAnchoredPosition({200, 0});  // exactly 100 away
  f.Frames(3);
  // Three frames: the first brings the change with its once and trigger lines, the other two only
  // repeat the plain event.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"adsorb", "once", "trigger IN", "adsorb", "adsorb"}));
  EXPECT_EQ(adsorb->state, AdsorbUI::AdsorbState::IN);
  rect->SetAnchoredPosition({199.9f, 0});
  f.Frames();
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"separate", "trigger OUT"}));
  EXPECT_EQ(adsorb->state, AdsorbUI::AdsorbState::OUT);
  EXPECT_FALSE(adsorb->isActive);
}

TEST(AdsorbUI, ASnapLandsOnTheTargetAsAimThenTheNextFrameSaysIn) {
  DragFixture f(RenderMode::ScreenSpaceCamera);
  GameObject* target = f.MakeElement("Target", {300, -100});
  GameObject* piece = f.MakeElement("Piece", {-400, 0});
  auto* adsorb = piece->AddComponent<AdsorbUI>();
  adsorb->target = target->SelfHandle();
  adsorb->SetEnabled(false);
  adsorb->SetEnabled(true);
  f.Frames();
  AdsorbLog log;
  log.Watch(adsorb);
  Vec2 where;
  // The landing point is written to where immediately, before the piece has moved.
  adsorb->AdsorbTarget(0.25f, where);
  EXPECT_NEAR(where.x, 300, 1e-3f);
  EXPECT_NEAR(where.y, -100, 1e-3f);
  f.Frames(16);
  // Only the last line matters, as the frames on the way also add plain events. AIM marks the
  // landing; IN follows when the watching next measures the distance.
  EXPECT_EQ(log.Take().back(), "trigger AIM");
  EXPECT_EQ(adsorb->state, AdsorbUI::AdsorbState::AIM);
  EXPECT_NEAR(Anchored(piece).x, 300, 1e-3f);
  f.Frames();
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"adsorb", "once", "trigger IN"}));
  EXPECT_EQ(adsorb->state, AdsorbUI::AdsorbState::IN);

  adsorb->canAdsorb = false;  // snapping works without watching, and then nothing more is said
  piece->GetComponent<platform::RectTransform>()->SetAnchoredPosition({0, 0});
  // A snap with no duration still reports AIM, but with watching off no IN comes after it.
  adsorb->AdsorbTarget(0, where);
  f.Frames(3);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"trigger AIM"});
}

TEST(DragSpace, ParentSpaceFollowsTheThreeCanvasKinds) {
  DragFixture f(RenderMode::ScreenSpaceCamera);
  platform::Canvas* overlay = f.MakeCanvas("Overlay", RenderMode::ScreenSpaceOverlay);
  platform::Canvas* world = f.MakeCanvas("World", RenderMode::WorldSpace);
  GameObject* on_camera = f.MakeElement("OnCamera", {0, 0});
  GameObject* target = f.MakeElement("Target", {250, -50});
  GameObject* on_overlay = f.MakeElement("OnOverlay", {0, 0}, {100, 100}, &overlay->gameObject());
  GameObject* on_world = f.MakeElement("OnWorld", {0, 0}, {100, 100}, &world->gameObject());
  f.Frames();
  // Both elements hang under the same camera canvas, so the target's world position must turn back
  // into its own anchored position.
  const Vec2 t = ParentSpacePoint(*on_camera->GetComponent<platform::RectTransform>(), target->Position().xy());
  EXPECT_NEAR(t.x, 250, 1e-3f);
  EXPECT_NEAR(t.y, -50, 1e-3f);
  const Vec2 o = ParentSpacePoint(*on_overlay->GetComponent<platform::RectTransform>(), {1, -2});
  // One world unit is 72 pixels here, so (1, -2) becomes (72, -144) from the centre.
  EXPECT_NEAR(o.x, 72, 1e-3f) << "through the main camera's screen point";
  EXPECT_NEAR(o.y, -144, 1e-3f);
  EXPECT_EQ(ParentSpacePoint(*on_world->GetComponent<platform::RectTransform>(), {1, -2}), Vec2(0, 0));

  // The drag reads the pointer the same three ways.
  for (GameObject* piece : {on_camera, on_overlay, on_world}) piece->AddComponent<DragUI>();
  // All three pieces lie under this point, and it is the centre of the overlay piece, so its grab
  // offset is zero and it ends exactly where the pointer does.
  f.Down(kScreenCentre);
  f.Move(kScreenCentre + Vec2{30, 20});
  f.Move(kScreenCentre + Vec2{36, 24});
  f.Up(kScreenCentre + Vec2{36, 24});
  EXPECT_NEAR(Anchored(on_overlay).x, 36, 1e-3f) << "the overlay is on top and takes the press";
  EXPECT_NEAR(Anchored(on_overlay).y, 24, 1e-3f);
}

TEST(Follower, FollowsWithItsOffsetAndPutsAWorldFollowerAtZeroDepth) {
  DragFixture f(RenderMode::ScreenSpaceCamera);
  GameObject* target = f.MakeElement("Target", {100, 50});
  GameObject* tag = f.MakeElement("Tag", {0, 0});
  auto* ui_follower = tag->AddComponent<Follower>();
  ui_follower->target = target->SelfHandle();
  ui_follower->offset = {10, -20, 99};
  GameObject* ball = f.h.engine().CreateObject("Ball");
  ball->SetPosition({0, 0, 5});
  GameObject* mover = f.h.engine().CreateObject("Mover");
  mover->SetPosition({3, 4, 7});
  auto* follower = ball->AddComponent<Follower>();
  follower->target = mover->SelfHandle();
  follower->offset = {1, 1, 1};
  f.Frames();
  EXPECT_TRUE(ui_follower->isUI);
  EXPECT_TRUE(ui_follower->isTargetUI);
  // 100 + 10 and 50 - 20; the offset's depth of 99 does not show in the anchored position.
  EXPECT_NEAR(Anchored(tag).x, 110, 1e-3f);
  EXPECT_NEAR(Anchored(tag).y, 30, 1e-3f);
  // The depth is set to 0 and neither kept at 5 nor taken from the target, which with the offset
  // would give 8.
  EXPECT_EQ(ball->Position(), Vec3(4, 5, 0));
  EXPECT_FALSE(follower->isTargetUI);

  mover->SetPosition({-2, 0, 0});
  follower->canFollow = false;
  f.Frames();
  EXPECT_EQ(ball->Position(), Vec3(4, 5, 0)) << "not following";
  // Following is on again but the target is cleared before a frame runs, so the ball must not
  // catch up with the mover's new place, which would be (-1, 1, 0).
  follower->canFollow = true;
  follower->target = nullptr;
  f.Frames();
  EXPECT_EQ(ball->Position(), Vec3(4, 5, 0)) << "no target: stays";
}

}  // namespace
}  // namespace CorvixEngine::testing
