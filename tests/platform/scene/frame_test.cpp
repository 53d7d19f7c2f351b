/*
 * Drives a headless engine a fixed number of frames at a time and checks what ran, in which frame
 * and in what order. Small coroutines and components write into vectors, counters and flags owned
 * by the test, and the assertions read those after RunFrames returns. Work is set up between
 * RunFrames calls, so expected values count both the step a routine takes inside StartRoutine and
 * the ones taken in later frames. Frames last 1/64 s unless a test passes its own length; that
 * fraction is exact in binary, so waits end on predictable frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/testing/headless_engine.h"
#include "tests/platform/scene/recorder.h"

namespace platform::testing {
namespace {

// Does nothing itself; it exists because a routine is started on a component, which then governs
// how long the routine lives.
struct Host : Component {};

// Logs the frame number after each kind of wait. The pointers are copied into the coroutine, but
// what they point to must stay alive until the last step has run.
Routine Steps(std::vector<std::string>* log, int64_t* frame_of_step, Engine* engine) {
  log->push_back("first");
  co_await NextFrame{};
  log->push_back("next frame " + std::to_string(engine->Time().frame));
  co_await WaitFrames{2};
  log->push_back("two frames " + std::to_string(engine->Time().frame));
  co_await WaitSeconds{0.25};
  log->push_back("quarter second " + std::to_string(engine->Time().frame));
  // Resumes later in the same frame rather than in the next one, which is why the last two log
  // entries both show frame 19.
  co_await WaitEndOfFrame{};
  log->push_back("end of frame " + std::to_string(engine->Time().frame));
  *frame_of_step = engine->Time().frame;
}

TEST(Routines, FirstStepRunsAtOnceThenEachWaitKind) {
  HeadlessEngine h;
  auto* host = h.engine().CreateObject("host")->AddComponent<Host>();
  std::vector<std::string> log;
  int64_t done_frame = 0;
  auto routine = host->StartRoutine(Steps(&log, &done_frame, &h.engine()));
  // No frame has run yet: StartRoutine itself carried the body up to its first co_await.
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  EXPECT_TRUE(routine.IsRunning());
  h.RunFrames(30);
  // 0.25 s at 1/64 s per frame is 16 frames after frame 3.
  EXPECT_EQ(
      log, (std::vector<std::string>{"first", "next frame 1", "two frames 3", "quarter second 19", "end of frame 19"}));
  EXPECT_FALSE(routine.IsRunning());
}

// Ticks once when started and once per frame after that, so n frames leave the counter at n + 1.
// It never returns, so only its host or an explicit stop can end it.
Routine Forever(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await NextFrame{};
  }
}

TEST(Routines, StopOneStopAllAndHostDisabled) {
  HeadlessEngine h;
  auto* host = h.engine().CreateObject("host")->AddComponent<Host>();
  int a = 0, b = 0;
  auto ra = host->StartRoutine(Forever(&a));
  host->StartRoutine(Forever(&b));
  h.RunFrames(2);
  host->StopRoutine(ra);
  h.RunFrames(2);
  // The counter a has one tick from the start and two from the first two frames, then stops at 3.
  // The routine for b shares the host but was not stopped, so it reaches 1 + 4 = 5.
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 5);
  host->SetEnabled(false);
  h.RunFrames(2);
  EXPECT_EQ(b, 5);
  // Disabling the host ends its routines instead of pausing them, so enabling it again below
  // brings nothing back.
  EXPECT_EQ(h.engine().Routines().RunningCount(host), 0u);

  host->SetEnabled(true);
  int c = 0;
  host->StartRoutine(Forever(&c));
  host->StopAllRoutines();
  h.RunFrames(1);
  // The single tick comes from StartRoutine; the routine was stopped before the frame could step
  // it.
  EXPECT_EQ(c, 1);

  // A routine on an inactive host is refused.
  host->gameObject().SetActive(false);
  EXPECT_FALSE(host->StartRoutine(Forever(&c)).IsRunning());
}

TEST(Routines, EndWithTheirHostsDestruction) {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("host");
  auto* host = o->AddComponent<Host>();
  int ticks = 0;
  auto r = host->StartRoutine(Forever(&ticks));
  bool ended = false;
  r.OnEnded([&] { ended = true; });
  h.engine().Destroy(o);
  // Destroy takes effect at the end of the first of these frames, after the routine has made its
  // second tick. The other two frames show that no further tick follows.
  h.RunFrames(3);
  EXPECT_TRUE(ended);
  EXPECT_EQ(ticks, 2);  // the step of the destroying frame still ran
}

// Starts a ticking routine when it starts and notes in a journal when the routine ends.
struct TickingHost : Component {
  // Must be set before Start runs, because Start copies the pointer into its callback. Setting it
  // straight after AddComponent is early enough.
  Journal* ended = nullptr;
  int ticks = 0;
  void Start() override {
    // The journal pointer and the name are copied now, so the callback doesn't have to ask the
    // component or its object for them while these are being torn down.
    StartRoutine(Forever(&ticks)).OnEnded([this, journal = ended, name = gameObject().Name()] {
      journal->push_back(name);
    });
  }
};

TEST(Routines, ASceneUnloadEndsEachOfItsRoutinesOnceAndLeavesTheSurvivorsRunning) {
  Journal ended;  // outlives the engine, which ends the survivors when it goes
  HeadlessEngine h;
  Engine& e = h.engine();
  auto add = [&ended](GameObject* o) { o->AddComponent<TickingHost>()->ended = &ended; };
  e.RegisterScene("Full", [&](Scene& scene) {
    for (int r = 0; r < 3; ++r) {
      GameObject* root = scene.CreateObject("root" + std::to_string(r));
      add(root);
      GameObject* child = scene.CreateObject("child" + std::to_string(r));
      // Parenting takes the child out of the scene's root list, so six objects give a root count
      // of 3 below.
      child->SetParent(root, false);
      add(child);
    }
  });
  e.RegisterScene("Empty", [](Scene&) {});
  GameObject* survivor = e.CreateObject("survivor");
  add(survivor);
  e.DontDestroyOnLoad(survivor);
  e.LoadSceneImmediate("Full");
  h.RunFrames(2);
  // Three roots, three children and the survivor each run one routine: 3 + 3 + 1 = 7.
  ASSERT_EQ(e.Routines().RunningCount(), 7u);
  ASSERT_EQ(e.ActiveScene().RootCount(), 3u);

  e.LoadSceneImmediate("Empty");
  h.RunFrames(1);
  // Sorted because the test fixes which routines end and that each ends once, not the order. A
  // routine that ended twice would show up as a duplicate name.
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(ended, (Journal{"child0", "child1", "child2", "root0", "root1", "root2"}));
  EXPECT_EQ(e.Routines().RunningCount(), 1u);
  EXPECT_EQ(e.ActiveScene().RootCount(), 0u);
  EXPECT_EQ(e.PersistentScene().RootObjects(), std::vector<GameObject*>{survivor});
  // Sampled after the unload, so the check below sees only the two frames that follow it, at one
  // tick each.
  const int ticks = survivor->GetComponent<TickingHost>()->ticks;
  h.RunFrames(2);
  EXPECT_EQ(survivor->GetComponent<TickingHost>()->ticks, ticks + 2);
}

Routine Child(std::vector<int>* out) {
  out->push_back(1);
  co_await NextFrame{};
  out->push_back(2);
}

// Awaiting a Child runs it as part of this routine: control returns here in the same frame in
// which the child finishes.
Routine Parent(std::vector<int>* out) {
  co_await Child(out);
  out->push_back(3);
  co_await Child(out);
  out->push_back(4);
}

TEST(Routines, NestedRoutinesRunInline) {
  HeadlessEngine h;
  auto* host = h.engine().CreateObject("host")->AddComponent<Host>();
  std::vector<int> out;
  host->StartRoutine(Parent(&out));
  EXPECT_EQ(out, std::vector<int>{1});
  h.RunFrames(1);
  // One frame finishes the first child (2), resumes the parent (3) and runs the second child up to
  // its wait (1), with no frame lost between them.
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 1}));
  h.RunFrames(1);
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 1, 2, 4}));
}

// Waits first so that the exception is thrown while the engine is stepping a frame, not inside
// StartRoutine.
Routine Failing() {
  co_await NextFrame{};
  throw std::runtime_error("routine failed");
}

TEST(Routines, FailureEndsTheRoutineAndIsLogged) {
  HeadlessEngine h;
  auto* host = h.engine().CreateObject("host")->AddComponent<Host>();
  auto r = host->StartRoutine(Failing());
  h.RunFrames(2);
  EXPECT_FALSE(r.IsRunning());
  EXPECT_TRUE(h.log().Contains("exception: routine failed"));
}

Routine WaitScaled(bool* done) {
  co_await WaitSeconds{0.5};
  *done = true;
}
Routine WaitReal(bool* done) {
  co_await WaitRealSeconds{0.5};
  *done = true;
}

TEST(TimeScale, ZeroFreezesScaledWaitsAndFixedStepsButNotRealOnes) {
  HeadlessEngine h;
  auto* host = h.engine().CreateObject("host")->AddComponent<Host>();
  h.engine().SetTimeScale(0);
  bool scaled = false, real = false;
  host->StartRoutine(WaitScaled(&scaled));
  host->StartRoutine(WaitReal(&real));
  int fixed = 0;
  auto hook = h.engine().AddHook(Phase::FixedStep, [&] { ++fixed; });
  // 64 frames make one real second, enough for the 0.5 s real wait, while scaled time stays at 0
  // and feeds no fixed steps.
  h.RunFrames(64);
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(real);
  EXPECT_EQ(fixed, 0);
  EXPECT_EQ(h.engine().Time().time, 0.0);
  EXPECT_DOUBLE_EQ(h.engine().Time().real_time, 1.0);
  h.engine().SetTimeScale(1);
  // 32 frames at 1/64 s are exactly the 0.5 s the scaled wait still needs in full, since nothing
  // was counted off while time was frozen.
  h.RunFrames(32);
  EXPECT_TRUE(scaled);
}

// Checks that frame time is carried over between frames and spent in fixed steps of 0.02 s. Frames
// of 1/64 s are shorter than a step, yet 64 of them add up to 1 s and 50 steps; four frames of
// 0.05 s give 0.2 s and 10 steps; three of 0.01 s give one step with 0.01 s left over.
TEST(FixedStep, StepsPerFrameFollowTheAccumulator) {
  struct Case {
    double dt;
    int frames;
    int expected_steps;
  };
  for (const Case& c : {Case{1.0 / 64, 64, 50}, Case{0.02, 10, 10}, Case{0.05, 4, 10}, Case{0.01, 3, 1}}) {
    // A new engine for each case, so that no leftover time from one case reaches the next.
    HeadlessEngine h;
    int steps = 0;
    auto hook = h.engine().AddHook(Phase::FixedStep, [&] { ++steps; });
    h.RunFrames(c.frames, c.dt);
    EXPECT_EQ(steps, c.expected_steps) << "dt " << c.dt;
  }
}

TEST(Input, KeyEdgesOverFrames) {
  HeadlessEngine h;
  // Return goes down in frame 2 and, two frames later, up in frame 4. LeftArrow goes down and up
  // within frame 5.
  h.keys().Tap(2, KeyCode::Return, 2).Press(5, KeyCode::LeftArrow).Release(5, KeyCode::LeftArrow);
  std::vector<std::string> seen;
  auto hook = h.engine().AddHook(Phase::Input, [&] {
    Input& in = h.engine().GetInput();
    // The digits are Return down, Return held, Return up and any key down. Frame 2 gives "1101";
    // frame 5 gives "0001" because only LeftArrow was pressed.
    seen.push_back(std::to_string(in.GetKeyDown(KeyCode::Return)) + std::to_string(in.GetKey(KeyCode::Return)) +
                   std::to_string(in.GetKeyUp(KeyCode::Return)) + std::to_string(in.AnyKeyDown()));
  });
  h.RunFrames(5);
  EXPECT_EQ(seen, (std::vector<std::string>{"0000", "1101", "0100", "0010", "0001"}));
  // Pressed and released in one frame: down and up, never held.
  EXPECT_TRUE(h.engine().GetInput().GetKeyDown(KeyCode::LeftArrow));
  EXPECT_TRUE(h.engine().GetInput().GetKeyUp(KeyCode::LeftArrow));
  EXPECT_FALSE(h.engine().GetInput().GetKey(KeyCode::LeftArrow));
}

TEST(Input, ASecondPressWithinOneFrameWaitsForTheNextWithWhatFollowsIt) {
  HeadlessEngine h;
  // All in one frame: Return tapped twice, then Right and a move, then Return tapped a third time.
  Input& in = h.engine().GetInput();
  // A frame can report just one press of a key, so the second press is held back, and everything
  // queued behind it waits too, which keeps the events in order.
  for (const bool down : {true, false, true, false}) in.QueueKey(KeyCode::Return, down);
  in.QueueKey(KeyCode::RightArrow, true);
  in.QueuePointer({PointerEvent::Kind::Move, {5, 5}, 0});
  in.QueueKey(KeyCode::Return, true);
  in.QueueKey(KeyCode::Return, false);
  in.QueuePointer({PointerEvent::Kind::ButtonDown, {6, 6}, 0});
  in.QueuePointer({PointerEvent::Kind::ButtonUp, {6, 6}, 0});
  in.QueuePointer({PointerEvent::Kind::ButtonDown, {7, 7}, 0});
  std::vector<std::string> seen;
  auto hook = h.engine().AddHook(Phase::Input, [&] {
    // The digits are Return down, Return up, RightArrow down, button down and button up, followed
    // by the pointer's x.
    seen.push_back(std::to_string(in.GetKeyDown(KeyCode::Return)) + std::to_string(in.GetKeyUp(KeyCode::Return)) +
                   std::to_string(in.GetKeyDown(KeyCode::RightArrow)) + std::to_string(in.GetPointerButtonDown(0)) +
                   std::to_string(in.GetPointerButtonUp(0)) + "@" +
                   std::to_string(static_cast<int>(in.PointerPosition().x)));
  });
  h.RunFrames(5);
  // Frame 1 takes the first tap. Frame 2 takes the second tap, RightArrow and the move to 5,
  // stopping at the third Return press. Frame 3 takes that tap and the click at 6, stopping at the
  // second button press. Frame 4 takes that press at 7, and frame 5 has nothing left.
  EXPECT_EQ(seen, (std::vector<std::string>{"11000@0", "11100@5", "11011@6", "00010@7", "00000@7"}));
  // The last press has no release in the queue, so the button is still held.
  EXPECT_TRUE(in.GetPointerButton(0));
}

TEST(Input, ScriptedPointerMovesAndPresses) {
  HeadlessEngine h;
  h.keys()
      .Pointer(1, {PointerEvent::Kind::ButtonDown, {10, 20}, 0})
      .Pointer(2, {PointerEvent::Kind::ButtonUp, {12, 20}, 0});
  h.RunFrames(1);
  Input& in = h.engine().GetInput();
  EXPECT_TRUE(in.GetPointerButtonDown(0));
  EXPECT_TRUE(in.GetPointerButton(0));
  // The position comes from the button event itself; no Move event was scripted.
  EXPECT_EQ(in.PointerPosition(), (Vec2{10, 20}));
  h.RunFrames(1);
  EXPECT_TRUE(in.GetPointerButtonUp(0));
  EXPECT_FALSE(in.GetPointerButton(0));
}

TEST(Frame, MainQueueJobsPostedFromWorkersRunOnTheMainThread) {
  HeadlessEngine h;
  std::atomic<bool> posted{false};
  bool ran_on_main = false;
  h.engine().Workers().Post([&] {
    h.engine().MainQueue().Post([&] { ran_on_main = h.engine().MainQueue().IsMainThread(); });
    // Set only after the job is in the main queue, so once the loop below sees it, the next frame
    // is sure to find the job.
    posted = true;
  });
  while (!posted) std::this_thread::yield();
  h.RunFrames(1);
  EXPECT_TRUE(ran_on_main);
}

// Writes nothing until its wait is over, so its journal entry marks the point in the frame where
// that kind of wait resumes.
Routine NoteAfter(Journal* journal, bool end_of_frame) {
  if (end_of_frame) co_await WaitEndOfFrame{};
  else co_await NextFrame{};
  journal->push_back(end_of_frame ? "routine waiting for the end of the frame" : "routine waiting for the next frame");
}

TEST(Frame, OneFrameRunsEveryPhaseAndHookInOrder) {
  constexpr std::pair<Phase, const char*> kPhases[] = {
      {Phase::Input, "Input"},
      {Phase::FixedStep, "FixedStep"},
      {Phase::Physics, "Physics"},
      {Phase::PhysicsNotices, "PhysicsNotices"},
      {Phase::AfterUpdate, "AfterUpdate"},
      {Phase::Animation, "Animation"},
      {Phase::Timers, "Timers"},
      {Phase::Streams, "Streams"},
      {Phase::Tweens, "Tweens"},
      {Phase::LateUpdate, "LateUpdate"},
      {Phase::Render, "Render"},
      {Phase::EndOfFrame, "EndOfFrame"},
  };
  // Adding a phase without extending the table stops the build here.
  static_assert(std::size(kPhases) == static_cast<size_t>(Phase::Count), "every phase is recorded");

  Journal journal;  // outlives the engine, whose shutdown destroys the recorders
  HeadlessEngine h;
  Engine& engine = h.engine();
  std::vector<ScopedConnection> hooks;
  for (const auto& [phase, name] : kPhases)
    hooks.emplace_back(
        engine.AddHook(phase, [&journal, name = name] { journal.push_back(std::string("phase ") + name); }));
  engine.RegisterScene("Next", [&journal](Scene&) { journal.push_back("scene built"); });

  // Objects that outlive the scene load, started in a frame of their own so that the recorded one steps them.
  GameObject* keeper = engine.CreateObject("keeper");
  // The load of "Next" happens inside the recorded frame; without this the keeper and its child
  // would go with the old scene.
  engine.DontDestroyOnLoad(keeper);
  auto* a = keeper->AddComponent<Recorder>(&journal, "a");
  auto* doomed = engine.CreateObject("doomed", keeper)->AddComponent<Recorder>(&journal, "doomed");
  // A frame of zero length starts the recorders without adding time to the fixed-step accumulator,
  // so the recorded frame gets exactly one step.
  h.RunFrames(1, 0.0);
  // Added now: its Start comes before the first Update of the recorded frame, after that frame's fixed step.
  auto* late = keeper->AddComponent<Recorder>(&journal, "late");
  for (Recorder* recorder : {a, doomed, late}) recorder->note_frame_hooks = true;
  // Drops what the warm-up frame wrote; the expected list begins with the recorded frame.
  journal.clear();

  // Destroys in the middle of Update to show that destruction is put off: doomed still gets its
  // Update and LateUpdate, and its OnDisable and OnDestroy come after the EndOfFrame hook.
  a->on_update = [&](Recorder&) { engine.Destroy(&doomed->gameObject()); };
  engine.MainQueue().Post([&journal] { journal.push_back("main-thread job"); });
  a->StartRoutine(NoteAfter(&journal, false));
  a->StartRoutine(NoteAfter(&journal, true));
  // The load is carried out within the next frame, not in this call, so the completion callback is
  // attached in time and its entry lands after "scene built".
  engine.LoadSceneImmediate("Next")->OnCompleted(
      [&journal](SceneLoadOperation&) { journal.push_back("load completed"); });

  h.RunFrames(1, 0.02);  // one fixed step
  EXPECT_EQ(journal, (Journal{"phase Input",
                              "main-thread job",
                              "a.FixedUpdate",
                              "doomed.FixedUpdate",
                              "phase FixedStep",
                              "phase Physics",
                              "phase PhysicsNotices",
                              "scene built",
                              "load completed",
                              "late.Start",
                              "a.Update",
                              "late.Update",
                              "doomed.Update",
                              "phase AfterUpdate",
                              "phase Animation",
                              "routine waiting for the next frame",
                              "phase Timers",
                              "phase Streams",
                              "phase Tweens",
                              "a.LateUpdate",
                              "late.LateUpdate",
                              "doomed.LateUpdate",
                              "phase LateUpdate",
                              "phase Render",
                              "routine waiting for the end of the frame",
                              "phase EndOfFrame",
                              "doomed.OnDisable",
                              "doomed.OnDestroy"}));
}

}  // namespace
}  // namespace platform::testing
