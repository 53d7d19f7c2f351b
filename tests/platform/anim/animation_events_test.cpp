// Clips calling component methods by name at their start, end and in between.
#include <gtest/gtest.h>

#include "platform/anim/anim_components.h"
#include "platform/anim/animation_events.h"
#include "platform/anim/animator.h"
#include "platform/scene/component_registry.h"
#include "platform/testing/headless_engine.h"
#include "platform/testing/scene_text.h"

namespace platform::testing {
namespace {

// What a scene's relay of animation events looks like: methods taking a text, and one that must stay out of reach.
class Relay : public Component {
 public:
  // Calls are kept in the order they arrive, with the text they carried, so one comparison checks
  // order, count and argument.
  std::vector<std::string> heard;
  void AnimationStart(const std::string& text) { heard.push_back("start:" + text); }
  void AnimationEnd(const std::string& text) { heard.push_back("end:" + text); }
  void Tick() { heard.push_back("tick"); }
  void Secret(const std::string&) { heard.push_back("secret"); }  // in no table
  // Events find methods by the names in this table. Secret has the same signature as the listed
  // methods but is left out, so it tests the table and not the argument type.
  static MethodTable<Relay> Methods() {
    return {MakeMethod<Relay>("AnimationStart", &Relay::AnimationStart),
            MakeMethod<Relay>("AnimationEnd", &Relay::AnimationEnd), MakeMethod<Relay>("Tick", &Relay::Tick)};
  }
};

// The result must be sorted by time, not by position in this list. The NaN entry must never be
// passed, as every ordered comparison with NaN is false.
const std::vector<AnimationEvent> kEvents = {
    {1, "end"}, {0, "start"}, {0.5f, "middle"}, {std::nanf(""), "never"}};  // out of order on purpose

std::vector<std::string> Names(const std::vector<const AnimationEvent*>& events) {
  std::vector<std::string> out;
  for (const auto* e : events) out.push_back(e->function);
  return out;
}

TEST(EventsPassed, StepsOverAClipOnceOrLooping) {
  struct Case {
    bool loop;
    float from, to;
    bool from_included;
    std::vector<std::string> passed;
  };
  // The clip is 1 s long and a step covers the times after from, up to and including to. Only the
  // first step also includes its starting point, or an event at 0 would be lost. In a loop the
  // step from 0.75 to 1.0 yields both the end and the next start, so the step from 1.0 must not
  // yield the start again.
  const std::vector<Case> cases = {
      {false, 0, 0.25f, true, {"start"}},  // the first step after the clip started
      {false, 0, 0.25f, false, {}},
      {false, 0.25f, 0.5f, false, {"middle"}},
      {false, 0.5f, 1.2f, false, {"end"}},
      {false, 1.2f, 3, false, {}},  // a clip that does not loop passes its events once
      {false, 0, 5, true, {"start", "middle", "end"}},
      {true, 0.9f, 1.1f, false, {"end", "start"}},  // a loop's end is the next cycle's start
      {true, 0.75f, 1.0f, false, {"end", "start"}},
      {true, 1.0f, 1.25f, false, {}},  // that start was passed in the step before
      {true, 2.4f, 2.6f, false, {"middle"}},
      {true, 0.2f, 7, false, {"middle", "end", "start"}},  // several cycles in one step: each event once
      {false, 0.5f, 0.25f, false, {}},                     // going backwards passes nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(EventsPassed(kEvents, 1, c.loop, c.from, c.to, c.from_included)), c.passed)
        << (c.loop ? "loop " : "once ") << c.from << " -> " << c.to;
}

// Puts the relay and the animator on the same object, because an animator's events are looked up
// among the components of its own object.
struct Rig {
  explicit Rig(HeadlessEngine& h) {
    // The method table is reached through the registry, so the relay must be registered for its
    // methods to be found.
    ComponentRegistry::Shared().Register<Relay>("animtest.Relay");
    object = h.engine().CreateObject("Book");
    relay = object->AddComponent<Relay>();
    animator = object->AddComponent<Animator>();
  }
  GameObject* object;
  Relay* relay;
  Animator* animator;
};

// "open" (0.5 s, once) -> "idle" (1 s, looping).
std::shared_ptr<AnimatorController> Book() {
  auto c = std::make_shared<AnimatorController>();
  c->states = {{"open", 0.5f, 1, false, {{0, "AnimationStart", "page"}, {0.5f, "AnimationEnd", "page"}}},
               {"idle", 1, 1, true, {{0, "Tick"}}}};
  // No condition is listed: the animator leaves this state when it has played through once.
  c->transitions = {{"open", "idle", {}, true, 1}};
  return c;
}

TEST(AnimationEvents, AStateCallsItsMethodsAtItsStartAndEndThroughTheTables) {
  HeadlessEngine h;
  Rig r(h);
  // Setting the controller must call nothing yet. The event at time 0 waits for the first step.
  r.animator->SetController(Book());
  EXPECT_TRUE(r.relay->heard.empty()) << "not before the animator steps";
  h.RunFrames(1);
  EXPECT_EQ(r.relay->heard, std::vector<std::string>{"start:page"});
  // A frame is 1/64 s, so 1 + 31 frames make exactly 0.5 s and the end event falls on the last of
  // them. The start event of the next state waits for that state's own first step.
  h.RunFrames(31);  // 32/64 s: the end of "open", then "idle" is entered
  EXPECT_EQ(r.relay->heard, (std::vector<std::string>{"start:page", "end:page"}));
  h.RunFrames(1);
  EXPECT_EQ(r.relay->heard.back(), "tick") << "the looping state's start";
  // 128 frames are 2 s, two cycles of the 1 s state. With the tick at its entry that makes three.
  h.RunFrames(128);  // two more cycles
  EXPECT_EQ(std::count(r.relay->heard.begin(), r.relay->heard.end(), "tick"), 3);
  EXPECT_TRUE(h.log().Lines(LogLevel::Warning).empty());
}

TEST(AnimationEvents, MethodsOutsideTheTablesAreNotCalledAndALostEventIsLogged) {
  HeadlessEngine h;
  Rig r(h);
  auto c = std::make_shared<AnimatorController>();
  // All three events share time 0. The first two match no listed method and give one warning each,
  // while the third must still be called: a lost event does not end the step.
  c->states = {{"s", 1, 1, false, {{0, "Secret", "x"}, {0, "OnDestroy"}, {0, "AnimationStart", "kept"}}}};
  r.animator->SetController(c);
  h.RunFrames(1);
  EXPECT_EQ(r.relay->heard, std::vector<std::string>{"start:kept"});
  EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), 2u);
  EXPECT_TRUE(h.log().Contains("animation event \"Secret\" of clip \"s\" on \"Book\": no component method"));
  // Time 2 lies beyond the 1 s state. The check is made by Validate on the controller alone, with
  // no frame run.
  c->states[0].events = {{2, "AnimationEnd"}};
  EXPECT_EQ(c->Validate(),
            std::vector<std::string>{"event \"AnimationEnd\" of state \"s\" lies outside the state's length"});
}

// Moves its object's animator on, or destroys its object, when an event asks.
class Director : public Component {
 public:
  // Changes the state while the animator is still going through the events of the old one.
  void Move() { GetComponent<Animator>()->Play("b"); }
  // The object is destroyed during the call, together with this component and the animator that
  // made the call. Nothing may use their members once it returns.
  void Vanish() { engine().DestroyImmediate(&gameObject()); }
  static MethodTable<Director> Methods() {
    return {MakeMethod<Director>("Move", &Director::Move), MakeMethod<Director>("Vanish", &Director::Vanish)};
  }
};

TEST(AnimationEvents, AnEventThatMovesOrEndsTheAnimatorEndsTheStep) {
  // Without registration the two methods would not be found, and the step would run on to the next
  // event.
  ComponentRegistry::Shared().Register<Director>("animtest.Director");
  for (const char* first : {"Move", "Vanish"}) {
    HeadlessEngine h;
    Rig r(h);
    r.object->AddComponent<Director>();
    auto c = std::make_shared<AnimatorController>();
    // The second event has the same time and stands after the first, so it would be the next one
    // called if the step went on.
    c->states = {{"a", 1, 1, false, {{0, first}, {0, "AnimationStart", "after"}}}, {"b", 1, 1, false}};
    r.animator->SetController(c);
    h.RunFrames(3);
    if (std::string(first) == "Move") {
      EXPECT_EQ(r.animator->CurrentStateName(), "b");
      // The relay is read only in this branch. In the other it has been destroyed with its object,
      // so only the engine is asked.
      EXPECT_TRUE(r.relay->heard.empty()) << "the rest of the step's events of \"a\" are not called";
    } else {
      EXPECT_EQ(h.engine().Find("Book"), nullptr);
    }
  }
}

TEST(AnimationEvents, ALegacyClipCallsItsEventsOnEachPlay) {
  HeadlessEngine h;
  Rig r(h);
  auto* anim = r.object->AddComponent<Animation>();
  // The clip lasts 0.25 s, which is 16 frames. The 20 frames run after each Play therefore cover
  // both its start and its end.
  anim->clips = {{"flip", 0.25f, false, {{0, "AnimationStart", "flip"}, {0.25f, "AnimationEnd", "flip"}}}};
  ASSERT_TRUE(anim->Play("flip"));
  h.RunFrames(20);
  EXPECT_EQ(r.relay->heard, (std::vector<std::string>{"start:flip", "end:flip"}));
  ASSERT_TRUE(anim->Play("flip"));
  h.RunFrames(20);
  // Two more entries: playing the finished clip again calls both events again.
  EXPECT_EQ(r.relay->heard.size(), 4u);
}

TEST(AnimationEvents, ReadFromSceneDocuments) {
  // The document names its types by text, so the animation components and the relay must be
  // registered before the scene is built. Rig, which registers the relay elsewhere, is not used
  // here.
  RegisterAnimComponents();
  ComponentRegistry::Shared().Register<Relay>("animtest.Relay");
  HeadlessEngine h;
  BuildSceneText(h.engine().ActiveScene(), R"([
    {"name": "Page", "components": [
      {"type": "animtest.Relay"},
      {"type": "Animator", "fields": {"controller": {"states": [
        {"name": "Turn", "length": 0.5, "events": [
          {"time": 0, "function": "AnimationStart", "text": "turn"},
          {"time": 0.5, "function": "AnimationEnd", "text": "turn"}]}]}}}]}
  ])");
  // An assertion, so that a document error stops the test before the lookups below. The message
  // reads the first log entry only on failure, when the log has at least one.
  ASSERT_TRUE(h.log().Entries().empty()) << h.log().Entries().front().text;
  auto* relay = h.engine().Find("Page")->GetComponent<Relay>();
  // 40 frames are 0.625 s, enough to pass the event at the 0.5 s end of the state.
  h.RunFrames(40);
  EXPECT_EQ(relay->heard, (std::vector<std::string>{"start:turn", "end:turn"}));
}

}  // namespace
}  // namespace platform::testing
