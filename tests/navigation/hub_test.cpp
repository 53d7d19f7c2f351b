/*
 * Tests the input hub, which turns confirm keys into clicks of a virtual pointer, switches between
 * remote and mouse mode, and keeps a stack of navigators whose top one is active. Each test builds
 * its own NavFixture, schedules keys or pointer moves, runs frames and then reads the state of the
 * hub, cursor or navigators. Input is scheduled for a frame before that frame runs, so frame
 * numbers are Frame() plus an offset. The last tests take hubs and navigators away in unusual
 * orders and check the key queries and screen positions.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "navigation/cursor_navi.h"
#include "navigation/row_major_navi.h"
#include "platform/ui/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "tests/navigation/nav_fixture.h"

namespace nav_test {
namespace {

using QEVUtils_1_0::CursorNaviBase;
using QEVUtils_1_0::DummyNavi;
using QEVUtils_1_0::ICursorNavi;
using Input = MultiInputHelper::MultiInput;

// A navigator that records what the hub tells it.
struct ProbeNavi : CursorNaviBase {
  std::string TypeName() const override { return "Probe"; }
};

// Puts a new probe on its own object and leaves it unattached, so the test decides when it enters
// the stack. The name matters because the hub's log lines end with it, as in "AttachNavi(Add): A".
ProbeNavi* Probe(NavFixture& f, const std::string& name) {
  return f.h.engine().CreateObject(name)->AddComponent<ProbeNavi>();
}

// The press lands in the first sampled frame and the release in the sixth, so the list reads down,
// four held frames, up, then idle. The up signal has to fire once for the click, not once per idle
// frame.
TEST(VirtualPointer, HeldConfirmKeyGivesOneDownHeldFramesAndOneUp) {
  NavFixture f;
  Input* pointer = f.hub->VirtualPointer();
  int ups = 0;
  pointer->OnMouseBtn0Up.Connect([&] { ++ups; });
  f.h.RunFrames(1);
  f.h.keys().Press(f.h.Frame() + 1, KeyCode::Return).Release(f.h.Frame() + 6, KeyCode::Return);
  std::vector<int> states;
  for (int i = 0; i < 9; ++i) {
    f.h.RunFrames(1);
    states.push_back(pointer->Btn0State());
  }
  EXPECT_EQ(states, (std::vector<int>{Input::kDown, Input::kHeld, Input::kHeld, Input::kHeld, Input::kHeld, Input::kUp,
                                      Input::kIdle, Input::kIdle, Input::kIdle}));
  EXPECT_EQ(ups, 1);
}

// The release arrives in the second frame, yet that frame still reads held and the up moves to the
// third. A click is therefore never shorter than down, held, up.
TEST(VirtualPointer, PressReleasedNextFrameStillPassesThroughHeld) {
  NavFixture f;
  Input* pointer = f.hub->VirtualPointer();
  f.h.RunFrames(1);
  f.h.keys().Tap(f.h.Frame() + 1, KeyCode::Code10, 1);
  std::vector<int> states;
  for (int i = 0; i < 4; ++i) {
    f.h.RunFrames(1);
    states.push_back(pointer->Btn0State());
  }
  EXPECT_EQ(states, (std::vector<int>{Input::kDown, Input::kHeld, Input::kUp, Input::kIdle}));
  EXPECT_TRUE(pointer->GetButton(0) == false);
}

// A press that arrives during a click is kept and played afterwards, with an idle frame between
// the two clicks. In the last case the second key at frame 3 ends the first click there; frame 4
// is idle and the second click runs from frame 5 to 7, although both keys are released in frame 5.
TEST(VirtualPointer, EveryPressPlaysOneWholeClick) {
  struct Key {
    int frame;
    KeyCode key;
    bool down;
  };
  struct Case {
    std::string name;
    std::vector<Key> keys;  // frames from 1
    std::vector<int> states;
  };
  using I = Input;
  const Case cases[] = {
      {"pressed and released within one frame",
       {{1, KeyCode::Return, true}, {1, KeyCode::Return, false}},
       {I::kDown, I::kHeld, I::kUp, I::kIdle}},
      {"a second tap while the first is clicking",
       {{1, KeyCode::Return, true},
        {1, KeyCode::Return, false},
        {2, KeyCode::Return, true},
        {2, KeyCode::Return, false}},
       {I::kDown, I::kHeld, I::kUp, I::kIdle, I::kDown, I::kHeld, I::kUp, I::kIdle}},
      {"another confirm key pressed while one is held",
       {{1, KeyCode::Return, true},
        {3, KeyCode::KeypadEnter, true},
        {5, KeyCode::Return, false},
        {5, KeyCode::KeypadEnter, false}},
       {I::kDown, I::kHeld, I::kUp, I::kIdle, I::kDown, I::kHeld, I::kUp, I::kIdle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavFixture f;
    Input* pointer = f.hub->VirtualPointer();
    int ups = 0;
    pointer->OnMouseBtn0Up.Connect([&] { ++ups; });
    f.h.RunFrames(1);
    // Taken after the warm-up frame, so a key with frame 1 lands in the first frame sampled below.
    const int64_t start = f.h.Frame();
    for (const Key& k : c.keys) {
      if (k.down) f.h.keys().Press(start + k.frame, k.key);
      else f.h.keys().Release(start + k.frame, k.key);
    }
    std::vector<int> states;
    for (size_t i = 0; i < c.states.size(); ++i) {
      f.h.RunFrames(1);
      states.push_back(pointer->Btn0State());
    }
    EXPECT_EQ(states, c.states);
    // The expected number of up signals is read from the state list itself, so a new case needs no
    // separate count.
    EXPECT_EQ(ups, static_cast<int>(std::count(c.states.begin(), c.states.end(), I::kUp)));
  }
}

// IsMouseIdle() being true means remote mode. The real pointer goes to 15, the key step makes that
// the reference, and 30 is then only 15 away. Measured from the old reference at 0 it would be 30
// away and would switch the mode.
TEST(VirtualPointer, AKeyStepTakesANewReferenceAndAClickUnderWayHoldsTheMode) {
  NavFixture f;
  f.h.RunFrames(2);
  f.MovePointer({15, 0});
  f.hub->SetPos(Vec2{300, 300}, true);  // a key step: the drift so far no longer counts
  f.MovePointer({30, 0});
  EXPECT_TRUE(f.hub->IsMouseIdle()) << "15 from the new reference";

  f.h.keys().Press(f.h.Frame() + 1, KeyCode::Return).Release(f.h.Frame() + 4, KeyCode::Return);
  // This move runs the frame in which the key goes down, so the press and a jump far beyond the
  // threshold arrive together. The click has to win, or its up would land somewhere other than its
  // down.
  f.MovePointer({400, 200});
  f.h.RunFrames(2);
  EXPECT_TRUE(f.hub->IsMouseIdle()) << "the press ends where it began";
  EXPECT_EQ(f.hub->GetPos(), (Vec2{300, 300}));
  f.h.RunFrames(3);  // released, up, idle: now the motion counts
  EXPECT_FALSE(f.hub->IsMouseIdle());
}

TEST(VirtualPointer, ConfirmKeyClicksTheButtonUnderThePointer) {
  NavFixture f;
  GameObject* o = f.Target("OK", {300, 300});
  auto* rect = o->AddComponent<platform::RectTransform>();
  rect->SetSize({100, 50});
  o->AddComponent<platform::Image>();
  auto* button = o->AddComponent<platform::Button>();
  int clicks = 0;
  button->on_click.AddListener([&] { ++clicks; });
  f.h.RunFrames(1);
  f.hub->SetPos(o, false);
  // Tap runs only the down frame. The three frames after it cover held, up and idle, so the click
  // is complete before it is counted.
  f.Tap(KeyCode::Return);
  f.h.RunFrames(3);
  EXPECT_EQ(clicks, 1);
}

// Distance is measured from a fixed reference, not from the previous frame. In the first case the
// steps are 15 and 10, neither above 20, but the pointer ends 25 away and the mode switches.
TEST(VirtualPointer, ModeSwitchesOnlyPastTwentyPixelsFromTheReference) {
  struct Case {
    std::vector<Vec2> moves;
    bool mouse_mode;
  };
  const Case cases[] = {
      {{{15, 0}, {25, 0}}, true},  // slow drift adds up: 25 from the reference
      {{{20, 0}}, false},          // exactly 20 does not switch
      {{{0, 21}}, true},
  };
  for (const Case& c : cases) {
    NavFixture f;
    f.h.RunFrames(2);  // the reference is taken at start: where the pointer rests, (0, 0)
    int switches = 0;
    f.hub->VirtualPointer()->OnMouseIdle.Connect([&] { ++switches; });
    for (Vec2 m : c.moves) f.MovePointer(m);
    EXPECT_EQ(!f.hub->IsMouseIdle(), c.mouse_mode);
    // The signal is expected once, at the change to mouse mode, and not at all while the pointer
    // stays within the threshold.
    EXPECT_EQ(switches, c.mouse_mode ? 1 : 0);
  }
}

// The move that switches the mode is not itself applied: the virtual pointer stays at (0, 0) and
// follows from the next move on. The second argument of SetPos tells a key step (true), which
// returns to remote mode, from a placement by code (false).
TEST(VirtualPointer, MouseModeFollowsTheRealPointerAndAKeyStepReturnsToRemoteMode) {
  NavFixture f;
  f.h.RunFrames(2);
  f.MovePointer({100, 100});
  ASSERT_FALSE(f.hub->IsMouseIdle());
  EXPECT_EQ(f.hub->GetPos(), (Vec2{0, 0})) << "the switching frame leaves the virtual pointer";
  f.MovePointer({120, 90});
  EXPECT_EQ(f.hub->GetPos(), (Vec2{120, 90}));
  f.hub->SetPos(Vec2{5, 5}, false);
  EXPECT_FALSE(f.hub->IsMouseIdle()) << "placements by code keep the mode";
  f.hub->SetPos(Vec2{5, 5}, true);
  EXPECT_TRUE(f.hub->IsMouseIdle());
  EXPECT_EQ(f.hub->GetPos(), (Vec2{5, 5}));
}

// The stack grows as [a], [a, b], [a, c, b]. Inserting c below b leaves b active, since only the
// last entry counts as the top. The log tells the two paths apart: "Add" for an append, the index
// for an insertion.
TEST(NaviStack, AttachAtIndexInsertsBelowTheTopAndAtSizeAppends) {
  NavFixture f;
  ProbeNavi* a = Probe(f, "A");
  ProbeNavi* b = Probe(f, "B");
  ProbeNavi* c = Probe(f, "C");
  f.hub->AttachNavi(a, 0);  // index 0 of an empty stack: appended
  f.hub->AttachNavi(b, 1);  // equal to the size: appended
  f.hub->AttachNavi(c, 1);  // inside: below the top
  EXPECT_EQ(f.hub->NaviStack(), (std::vector<ICursorNavi*>{a, c, b}));
  EXPECT_TRUE(b->IsActive());
  EXPECT_FALSE(a->IsActive());
  EXPECT_FALSE(c->IsActive());
  EXPECT_TRUE(f.h.log().Contains("AttachNavi(Add): A"));
  EXPECT_TRUE(f.h.log().Contains("AttachNavi(Add): B"));
  EXPECT_TRUE(f.h.log().Contains("AttachNavi(1): C"));

  f.h.log().Clear();
  // Attaching a navigator that is already in the stack and detaching one that never was both leave
  // the stack and the log untouched.
  f.hub->AttachNavi(a);
  f.hub->DetachNavi(Probe(f, "never attached"));
  EXPECT_EQ(f.hub->NaviStack().size(), 3u);
  EXPECT_TRUE(f.h.log().Entries().empty()) << "ignored silently";

  // Removing the top at index 2 hands activity to c, the entry right below it, not to a, which was
  // attached first.
  f.hub->DetachNavi(b);
  EXPECT_TRUE(c->IsActive());
  EXPECT_FALSE(b->IsAttached());
  EXPECT_TRUE(f.h.log().Contains("DetachNavi(2): B"));
}

// The stack goes from [a, b] to [b, a]: the entry is moved, so a navigator never appears twice.
// Repeating the call for the current top does not even write a log line.
TEST(NaviStack, AttachOrTopMovesToTheTopWithoutASecondAttach) {
  NavFixture f;
  ProbeNavi* a = Probe(f, "A");
  ProbeNavi* b = Probe(f, "B");
  f.hub->AttachOrTopNavi(a);
  f.hub->AttachOrTopNavi(b);
  f.hub->AttachOrTopNavi(a);
  EXPECT_EQ(f.hub->NaviStack(), (std::vector<ICursorNavi*>{b, a}));
  EXPECT_TRUE(a->IsActive());
  EXPECT_TRUE(f.h.log().Contains("AttachOrTopNavi(Top): A"));
  f.h.log().Clear();
  f.hub->AttachOrTopNavi(a);
  EXPECT_TRUE(f.h.log().Entries().empty()) << "already the top: nothing at all";
}

// The cursor needs remote mode and a top navigator that wants it shown. The test breaks these
// conditions one at a time, and detaching the blocker shows that the state is worked out again
// from the new top.
TEST(Cursor, ShownOnlyInRemoteModeUnderATopNavigatorWithAVisibleCursor) {
  NavFixture f;
  f.h.RunFrames(1);
  f.hub->SyncCursor(0);
  EXPECT_FALSE(f.cursor->ActiveSelf()) << "empty stack";
  ProbeNavi* grid = Probe(f, "Grid");
  f.hub->AttachNavi(grid);
  EXPECT_TRUE(f.cursor->ActiveSelf());
  auto* blocker = f.h.engine().CreateObject("Blocker")->AddComponent<DummyNavi>();
  f.hub->AttachNavi(blocker);
  EXPECT_FALSE(f.cursor->ActiveSelf()) << "a blocking navigator on top";
  EXPECT_FALSE(grid->IsActive());
  f.hub->DetachNavi(blocker);
  EXPECT_TRUE(f.cursor->ActiveSelf());
  f.MovePointer({300, 300});
  EXPECT_FALSE(f.cursor->ActiveSelf()) << "mouse mode hides the cursor";
}

TEST(Cursor, AHubStartingWithoutNavigatorsShowsNoCursor) {
  NavFixture f;  // the cursor object was made active, as a canvas document leaves it
  EXPECT_FALSE(f.cursor->ActiveSelf());
  f.h.RunFrames(1);
  EXPECT_FALSE(f.cursor->ActiveSelf());
}

// Twenty frames are 0.3125 s, so one frame is 1/64 s. The 0.4 s delay is still running after 20
// frames and has passed after 28, at 0.4375 s.
TEST(Cursor, HideWithDelayTakesEffectLaterAndFollowsWhatIsOnTopThen) {
  NavFixture f;
  ProbeNavi* a = Probe(f, "A");
  f.hub->AttachNavi(a);
  ASSERT_TRUE(f.cursor->ActiveSelf());
  a->HideCursor(0.4f);
  f.h.RunFrames(20);  // 0.3125 s
  EXPECT_TRUE(f.cursor->ActiveSelf());
  f.h.RunFrames(8);
  EXPECT_FALSE(f.cursor->ActiveSelf());

  ProbeNavi* b = Probe(f, "B");
  // The hide wish of a is still pending when b becomes the top. When it falls due, the hub has to
  // look at b, which wants the cursor; applying the wish of a blindly would hide it under the
  // wrong navigator.
  a->HideCursor(0.4f);
  f.hub->AttachNavi(b);  // a visible navigator is on top before the delay ends
  f.h.RunFrames(30);
  EXPECT_TRUE(f.cursor->ActiveSelf());
}

TEST(Cursor, FollowsTheVirtualPointerInItsParentSpace) {
  NavFixture f;
  f.hub->AttachNavi(Probe(f, "A"));
  f.hub->SetPos(Vec2{100, 200}, false);
  EXPECT_NEAR(f.cursor->Position().x, 100, 1e-3);
  EXPECT_NEAR(f.cursor->Position().y, 200, 1e-3);
}

// The second hub arrives when navigation events are already off. If it restored the value it
// found, they would stay off for good, so the original value has to outlive the first hub and come
// back when the last one leaves.
TEST(HubLifecycle, HubsLeavingOutOfOrderRemoveTheirOwnSourceAndRestoreNavigation) {
  NavFixture f;
  f.events->send_navigation_events = true;
  // The fixture's hub started before the flag was set to true. Turning it off and on makes it take
  // over again and find the value this test expects back.
  f.hub->SetEnabled(false);
  f.hub->SetEnabled(true);
  ASSERT_FALSE(f.events->send_navigation_events);
  MultiInputHelper* local = f.MakeHub("Local hub");
  EXPECT_EQ(&f.module->CurrentSource(), local->VirtualPointer());

  f.hub->SetEnabled(false);  // the menu's hub leaves first
  EXPECT_EQ(&f.module->CurrentSource(), local->VirtualPointer()) << "the local hub keeps control";
  EXPECT_FALSE(f.events->send_navigation_events);
  local->SetEnabled(false);
  EXPECT_EQ(f.module->InstalledSourceCount(), 0u);
  EXPECT_TRUE(f.events->send_navigation_events) << "the value before the first hub came";
}

// Destroying the hub has to unlink its navigators, because a navigator that goes later would
// otherwise reach for a hub that no longer exists.
TEST(HubLifecycle, NavigatorDestroyedAfterItsHubDoesNotCallIt) {
  NavFixture f;
  ProbeNavi* a = Probe(f, "A");
  f.hub->AttachNavi(a);
  f.h.engine().DestroyImmediate(&f.hub->gameObject());
  EXPECT_FALSE(a->IsAttached());
  f.h.engine().DestroyImmediate(&a->gameObject());  // would call into the gone hub if it were still linked
  f.h.RunFrames(1);
}

TEST(HubLifecycle, DestroyedNavigatorLeavesTheStack) {
  NavFixture f;
  ProbeNavi* a = Probe(f, "A");
  ProbeNavi* b = Probe(f, "B");
  f.hub->AttachNavi(a);
  f.hub->AttachNavi(b);
  // The top is destroyed without a DetachNavi call, so it has to leave the stack by itself and
  // pass activity to a.
  f.h.engine().DestroyImmediate(&b->gameObject());
  EXPECT_EQ(f.hub->NaviStack(), (std::vector<ICursorNavi*>{a}));
  EXPECT_TRUE(a->IsActive());
}

TEST(KeyQueries, AnyKeyDownCoversDirectionsPagesAndConfirmCodesButNotBack) {
  const KeyCode any[] = {KeyCode::W,
                         KeyCode::A,
                         KeyCode::S,
                         KeyCode::D,
                         KeyCode::UpArrow,
                         KeyCode::DownArrow,
                         KeyCode::LeftArrow,
                         KeyCode::RightArrow,
                         KeyCode::PageUp,
                         KeyCode::PageDown,
                         KeyCode::Return,
                         KeyCode::KeypadEnter,
                         KeyCode::JoystickButton0,
                         KeyCode::Code10};
  NavFixture f;
  // Each Tap presses in one frame and releases in the next, so the frame that checks one key is
  // also the release frame of the key before it. Escape is checked while the last confirm key goes
  // up, which shows that a release does not count as a key down.
  for (KeyCode key : any) {
    f.Tap(key);
    EXPECT_TRUE(MultiInputHelper::GetAnyKeyDown()) << static_cast<int>(key);
    EXPECT_FALSE(MultiInputHelper::GetBackKeyDown());
  }
  for (KeyCode key : {KeyCode::Escape, KeyCode::Backspace}) {
    f.Tap(key);
    EXPECT_FALSE(MultiInputHelper::GetAnyKeyDown()) << static_cast<int>(key);
    EXPECT_TRUE(MultiInputHelper::GetBackKeyDown());
  }
  // Runs the frame in which Backspace, the last key tapped, is released.
  f.h.RunFrames(1);
  EXPECT_TRUE(MultiInputHelper::GetKeyUp(MultiInputHelper::BACK_KEYS));
}

// The overlay target is placed at the pixel where the camera projects the world point (1, 2, 0).
// GetScreenPos has to go through the canvas camera for the first object and take the position as
// pixels for the second, and both must meet within a hundredth of a pixel.
TEST(ScreenPosition, CameraCanvasAndOverlayAtTheSameSpotAgree) {
  NavFixture f;
  GameObject* cam_object = f.h.engine().CreateObject("Main Camera");
  cam_object->SetTag("MainCamera");
  cam_object->SetPosition({0, 0, -10});
  auto* camera = cam_object->AddComponent<platform::Camera>();
  GameObject* world_canvas_object = f.h.engine().CreateObject("World canvas");
  auto* world_canvas = world_canvas_object->AddComponent<platform::Canvas>();
  world_canvas->render_mode = platform::RenderMode::WorldSpace;
  world_canvas->camera = camera->HandleAs<platform::Camera>();
  GameObject* in_world = f.h.engine().CreateObject("In world", world_canvas_object);
  in_world->SetPosition({1, 2, 0});
  const platform::Vec3 screen = camera->WorldToScreenPoint({1, 2, 0});
  GameObject* overlay = f.Target("Overlay", {screen.x, screen.y});

  const platform::Vec3 a = MultiInputHelper::GetScreenPos(in_world);
  const platform::Vec3 b = MultiInputHelper::GetScreenPos(overlay);
  EXPECT_NEAR(a.x, b.x, 1e-2);
  EXPECT_NEAR(a.y, b.y, 1e-2);
}

}  // namespace
}  // namespace nav_test
