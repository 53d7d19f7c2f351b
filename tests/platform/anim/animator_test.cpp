/*
 * Steps animators frame by frame in a headless engine and checks which state they are in, how long
 * they have been in it and which entries they announce. A frame lasts 1/64 s, so the state lengths
 * are whole numbers of frames and times can be compared exactly. Parameters set between frames
 * only take effect when the next frame is stepped, which is why the tests alternate between
 * setting values and running frames. Later tests cover the order of steps within a frame,
 * destruction in the middle of a step, and the simpler clip player.
 */
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/testing/headless_engine.h"

namespace platform::testing {
namespace {

// idle (loops, 1 s) --trigger "click"--> press (0.25 s) --exit time--> idle; "open" bool: any state -> opened.
std::shared_ptr<const AnimatorController> Claw() {
  auto c = std::make_shared<AnimatorController>();
  c->parameters = {{"click", AnimatorParameterType::Trigger, 0},
                   {"open", AnimatorParameterType::Bool, 0},
                   {"level", AnimatorParameterType::Int, 0}};
  // Name, length in seconds, speed, loop. "high" runs at speed 2, so it gets through its 1 s in
  // half a second.
  c->states = {{"idle", 1, 1, true}, {"press", 0.25f, 1, false}, {"opened", 0.5f, 1, false}, {"high", 1, 2, false}};
  // Source, target, conditions, whether to wait for the exit time, and that time as a fraction of
  // the length. An empty source stands for any state. "press" lasts 0.25 s, so it leaves by itself
  // after 16 frames.
  c->transitions = {
      {"idle", "press", {{"click", ConditionMode::If, 0}}, false, 1},
      {"press", "idle", {}, true, 1},
      {"", "opened", {{"open", ConditionMode::If, 0}}, false, 1},
      {"idle", "high", {{"level", ConditionMode::Greater, 2}}, false, 1},
  };
  return c;
}

// The callback captures this, so a Rig must not be copied or moved once it is built. The animator
// is owned by the engine's object, not by the Rig.
struct Rig {
  explicit Rig(HeadlessEngine& h) {
    animator = h.engine().CreateObject("Claw")->AddComponent<Animator>();
    animator->SetController(Claw());
    // The start state is already current here, so "idle" does not appear in the list until it is
    // entered again.
    animator->state_entered.Connect([this](const std::string& s) { entered.push_back(s); });
  }
  Animator* animator;
  std::vector<std::string> entered;
};

TEST(Animator, TriggersAreConsumedByTheTransitionThatUsesThem) {
  HeadlessEngine h;
  Rig r(h);
  EXPECT_EQ(r.animator->CurrentStateName(), "idle");
  r.animator->SetTrigger("click");
  // The frame that takes a transition adds no time to the new state: "press" begins at 0 and still
  // needs 16 frames.
  h.RunFrames(1);
  EXPECT_EQ(r.animator->CurrentStateName(), "press");
  h.RunFrames(15);  // 15/64 s < 0.25 s
  EXPECT_EQ(r.animator->CurrentStateName(), "press");
  EXPECT_FLOAT_EQ(r.animator->NormalizedTime(), 15.0f / 16.0f);
  // The sixteenth frame brings the time to 1.0 and takes the exit transition in that same frame.
  h.RunFrames(1);
  EXPECT_EQ(r.animator->CurrentStateName(), "idle");
  h.RunFrames(10);
  EXPECT_EQ(r.animator->CurrentStateName(), "idle") << "the trigger was used up";
  EXPECT_EQ(r.entered, (std::vector<std::string>{"press", "idle"}));
}

TEST(Animator, TriggersWaitUntilAStateCanUseThem) {
  HeadlessEngine h;
  Rig r(h);
  r.animator->Play("press");
  r.animator->SetTrigger("click");  // press has no transition on it: kept
  // The last of these frames moves to "idle" with the trigger still set. A step takes one
  // transition, so the trigger is used only in the next frame.
  h.RunFrames(16);
  EXPECT_EQ(r.animator->CurrentStateName(), "idle");
  h.RunFrames(1);
  EXPECT_EQ(r.animator->CurrentStateName(), "press");
  r.animator->SetTrigger("click");
  r.animator->ResetTrigger("click");
  // Sixteen frames finish "press"; the seventeenth would enter it again if the reset had not
  // cleared the trigger.
  h.RunFrames(17);
  EXPECT_EQ(r.animator->CurrentStateName(), "idle");
  h.RunFrames(5);
  EXPECT_EQ(r.animator->CurrentStateName(), "idle");
}

TEST(Animator, NormalizedTimeGrowsPastOneInLoopsAndPlayJumps) {
  HeadlessEngine h;
  Rig r(h);
  h.RunFrames(96);
  // 96 frames are 1.5 s of a 1 s loop, and the value is not wrapped back to 0.5.
  EXPECT_FLOAT_EQ(r.animator->NormalizedTime(), 1.5f);
  // The start is a fraction of the length: 0.5 of 0.5 s gives a state time of 0.25 s.
  r.animator->Play("opened", 0.5f);
  EXPECT_EQ(r.animator->CurrentStateName(), "opened");
  EXPECT_FLOAT_EQ(r.animator->StateTime(), 0.25f);
  // Half a second more makes 0.75 s, which is 1.5 lengths: a state that does not loop and has no
  // way out keeps counting too.
  h.RunFrames(32);
  EXPECT_FLOAT_EQ(r.animator->NormalizedTime(), 1.5f);
  r.animator->Play("missing");
  EXPECT_EQ(r.animator->CurrentStateName(), "opened");
  EXPECT_TRUE(h.log().Contains("Play(\"missing\"): no such state"));
}

TEST(Animator, BoolAndIntConditionsAnyStateAndSpeed) {
  HeadlessEngine h;
  Rig r(h);
  // Greater is strict: 2 does not pass a threshold of 2, 3 does.
  r.animator->SetInteger("level", 2);
  h.RunFrames(1);
  EXPECT_EQ(r.animator->CurrentStateName(), "idle");
  r.animator->SetInteger("level", 3);
  h.RunFrames(1);
  EXPECT_EQ(r.animator->CurrentStateName(), "high");
  h.RunFrames(16);
  EXPECT_FLOAT_EQ(r.animator->NormalizedTime(), 0.5f) << "speed 2";
  r.animator->SetBool("open", true);
  EXPECT_TRUE(r.animator->GetBool("open"));
  h.RunFrames(1);
  EXPECT_EQ(r.animator->CurrentStateName(), "opened");
  // "open" stays true, so the any-state transition matches in every frame. Entering again would
  // put the time back to 0 each time instead of letting it reach 5/64 s.
  h.RunFrames(5);
  EXPECT_EQ(r.animator->CurrentStateName(), "opened");
  EXPECT_FLOAT_EQ(r.animator->StateTime(), 5.0f / 64) << "an any-state transition does not re-enter its target";
}

TEST(Animator, DisabledStandsStillAndWrongParametersAreLogged) {
  HeadlessEngine h;
  Rig r(h);
  r.animator->SetEnabled(false);
  // A trigger set while disabled is kept, and is used in the first frame after enabling.
  r.animator->SetTrigger("click");
  h.RunFrames(10);
  EXPECT_EQ(r.animator->CurrentStateName(), "idle");
  EXPECT_FLOAT_EQ(r.animator->StateTime(), 0);
  r.animator->SetEnabled(true);
  h.RunFrames(1);
  EXPECT_EQ(r.animator->CurrentStateName(), "press");
  // "click" exists but is a trigger, so a call for the wrong kind is logged just like an unknown
  // name.
  r.animator->SetBool("click", true);
  r.animator->SetTrigger("nothing");
  EXPECT_TRUE(h.log().Contains("SetBool \"click\": no parameter of that name and kind"));
  EXPECT_TRUE(h.log().Contains("SetTrigger \"nothing\""));
}

TEST(Animator, ValidateNamesBrokenReferences) {
  AnimatorController c;
  c.states = {{"a", 0, 1, false}};
  c.transitions = {{"a", "b", {{"p", ConditionMode::If, 0}}, false, 1}};
  EXPECT_EQ(c.Validate(),
            (std::vector<std::string>{"state \"a\" has no positive length", "transition to unknown state \"b\"",
                                      "condition on unknown parameter \"p\""}));
}

TEST(Animator, AllStepOnceAFrameInHierarchyOrderAfterTheUiEventsWhateverTheirEnableOrder) {
  HeadlessEngine h;
  Engine& engine = h.engine();
  std::vector<std::string> journal;
  ScopedConnection ui_events = engine.AddHook(Phase::AfterUpdate, [&] { journal.push_back("ui events"); });
  ScopedConnection timers = engine.AddHook(Phase::Timers, [&] { journal.push_back("timers"); });
  GameObject* first = engine.CreateObject("first");
  GameObject* second = engine.CreateObject("second");
  GameObject* nested = engine.CreateObject("nested", first);
  std::vector<Animator*> animators;
  for (GameObject* o : {second, first, nested}) {  // enabled in this order
    auto* animator = o->AddComponent<Animator>();
    animator->SetController(Claw());
    // o is captured by value because the loop variable changes; journal is shared by reference so
    // that all the sources write into one order.
    animator->state_entered.Connect([&journal, o](const std::string&) { journal.push_back(o->Name()); });
    animator->SetTrigger("click");
    animators.push_back(animator);
  }
  // Were the animator registered twice, "first" would stand at 2/64 s after the second frame.
  animators[1]->SetEnabled(false);  // enabled twice: still one step
  animators[1]->SetEnabled(true);
  h.RunFrames(1);
  // Parents come before their children and siblings follow creation order, although "second" was
  // enabled first.
  EXPECT_EQ(journal, (std::vector<std::string>{"ui events", "first", "nested", "second", "timers"}));
  h.RunFrames(1);  // the first frame in "press", entered at time 0
  for (Animator* animator : animators)
    EXPECT_FLOAT_EQ(animator->StateTime(), 1.0f / 64) << animator->gameObject().Name();
}

TEST(Animator, OneDestroyedByAnotherDuringTheStepIsNotStepped) {
  HeadlessEngine h;
  Rig a(h), b(h);
  // a was created first and steps first, so b is gone before its turn although its trigger was set
  // for the same frame.
  a.animator->state_entered.Connect(
      [&](const std::string&) { h.engine().DestroyImmediate(&b.animator->gameObject()); });
  a.animator->SetTrigger("click");
  b.animator->SetTrigger("click");
  h.RunFrames(1);
  EXPECT_EQ(a.entered, std::vector<std::string>{"press"});
  EXPECT_TRUE(b.entered.empty());
}

TEST(Animation, OwnAnimationPlayedOnRequest) {
  HeadlessEngine h;
  auto* anim = h.engine().CreateObject("Flash")->AddComponent<Animation>();
  anim->clips = {{"flash", 0.5f, false}, {"spin", 1, true}};
  EXPECT_FALSE(anim->IsPlaying());
  // Without a name the first clip plays.
  EXPECT_TRUE(anim->Play());
  EXPECT_TRUE(anim->IsPlaying("flash"));
  // 0.5 s is 32 frames: the clip still plays after 31 and has ended after 32.
  h.RunFrames(31);
  EXPECT_TRUE(anim->IsPlaying());
  h.RunFrames(1);
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_TRUE(anim->Play("spin"));
  h.RunFrames(200);
  EXPECT_TRUE(anim->IsPlaying("spin"));
  // An unknown name returns false and leaves the current clip running.
  EXPECT_FALSE(anim->Play("nope"));
  EXPECT_TRUE(anim->IsPlaying("spin"));
}

}  // namespace
}  // namespace platform::testing
