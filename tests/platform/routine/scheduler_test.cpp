/*
 * Drives the coroutine scheduler with a clock that moves only when told, so each test decides what
 * happens in which frame. Starting a routine runs it at once up to its first wait; after that, a
 * step resumes those whose wait is over, and a separate end-of-frame step resumes the ones waiting
 * for that. The usual round is to tick the clock, then step, because a wait for the next frame is
 * not over while the frame number stands still. Routines write to logs or counters owned by the
 * test, which must outlive them.
 */
#include "platform/routine/routine_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// The scheduler keeps reading this clock, so it is declared before the scheduler in each test and
// destroyed after it.
struct FakeClock : RoutineClock {
  int64_t frame = 0;
  double time = 0, real = 0;
  int64_t Frame() const override { return frame; }
  double ScaledTime() const override { return time; }
  double RealTime() const override { return real; }
  // The frame advances by one even when dt is 0, which lets a test separate the passing of frames
  // from the passing of time.
  void Tick(double dt) {
    ++frame;
    time += dt;
    real += dt;
  }
};

// The condition reads the flag through its pointer at each check, so the test can change it while
// the routine waits.
Routine Until(bool* flag, int* resumed) {
  co_await WaitUntil{[flag] { return *flag; }};
  ++*resumed;
}

TEST(RoutineScheduler, WaitUntilContinuesAtOnceWhenAlreadyTrueElseChecksEachFrame) {
  FakeClock clock;
  RoutineScheduler s(clock);
  bool flag = true;
  int resumed = 0;
  s.Start(nullptr, Until(&flag, &resumed));
  // No step has run yet: a condition that already holds does not suspend the routine at all.
  EXPECT_EQ(resumed, 1);
  flag = false;
  s.Start(nullptr, Until(&flag, &resumed));
  clock.Tick(0.1);
  s.Step();
  EXPECT_EQ(resumed, 1);
  flag = true;
  clock.Tick(0.1);
  s.Step();
  EXPECT_EQ(resumed, 2);
  // Routines that ran to their end no longer count.
  EXPECT_EQ(s.RunningCount(), 0u);
}

// Waiting for zero frames goes straight on, so the first count is reached inside the start itself.
Routine Zero(int* n) {
  co_await WaitFrames{0};
  ++*n;
  co_await WaitSeconds{0};  // still waits one frame
  ++*n;
}

TEST(RoutineScheduler, ZeroWaits) {
  FakeClock clock;
  RoutineScheduler s(clock);
  int n = 0;
  s.Start(nullptr, Zero(&n));
  EXPECT_EQ(n, 1);
  s.Step();  // same frame: not yet
  EXPECT_EQ(n, 1);
  // No time passes here, only a frame, and that is enough to end the wait of zero seconds.
  clock.Tick(0);
  s.Step();
  EXPECT_EQ(n, 2);
}

// A routine that stops itself needs its own handle, which exists only once the start has returned.
// The holder carries it in afterwards.
struct Holder {
  RoutineScheduler* scheduler;
  RoutineHandle self;
};

Routine StopsItself(Holder* h, int* after) {
  co_await NextFrame{};
  h->scheduler->Stop(h->self);
  ++*after;  // runs: the stop takes effect at the next suspension
  co_await NextFrame{};
  ++*after;
}

TEST(RoutineScheduler, StoppingItselfEndsAtTheNextSuspension) {
  FakeClock clock;
  RoutineScheduler s(clock);
  Holder holder{&s, {}};
  int after = 0;
  // The routine runs to its first wait before the handle is stored, and reads it only after that
  // wait.
  holder.self = s.Start(&holder, StopsItself(&holder, &after));
  clock.Tick(0.1);
  s.Step();
  clock.Tick(0.1);
  s.Step();
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(holder.self.IsRunning());
}

// Logs once during the start and then once a step, without end. The name is taken by value so that
// it lives in the coroutine; a reference to the caller's temporary would dangle after the first
// wait.
Routine Ticking(std::vector<std::string>* log, std::string name) {
  for (;;) {
    log->push_back(name);
    co_await NextFrame{};
  }
}

// With a delay of 0 the routine reaches its end-of-frame wait during the start.
Routine AtEndOfFrames(std::vector<std::string>* log, std::string name, int delay_frames) {
  co_await WaitFrames{delay_frames};
  for (;;) {
    co_await WaitEndOfFrame{};
    log->push_back(name);
  }
}

TEST(RoutineScheduler, StopAllEndsEveryRoutineOfTheHostInStartOrderAndNoOther) {
  std::vector<std::string> log, ended;  // outlive the scheduler, which ends the rest when it goes
  FakeClock clock;
  RoutineScheduler s(clock);
  // A host is only an address to group routines by, so plain ints will do.
  int host_a = 0, host_b = 0;
  std::vector<RoutineHandle> handles;
  for (int i = 0; i < 6; ++i) {
    // Even numbers go to the first host and odd ones to the second, interleaved so that stopping
    // one host has to pick its routines from among the others.
    const void* host = i % 2 ? &host_b : &host_a;
    handles.push_back(s.Start(host, Ticking(&log, "r" + std::to_string(i))));
    handles.back().OnEnded([&ended, i] { ended.push_back("r" + std::to_string(i)); });
  }
  s.Stop(handles[0]);  // out of the host's list before the others
  EXPECT_EQ(ended, std::vector<std::string>{"r0"});
  s.StopAll(&host_a);
  EXPECT_EQ(ended, (std::vector<std::string>{"r0", "r2", "r4"}));
  EXPECT_EQ(s.RunningCount(&host_a), 0u);
  EXPECT_EQ(s.RunningCount(&host_b), 3u);
  EXPECT_EQ(s.RunningCount(), 3u);
  s.StopAll(&host_a);  // nothing left: harmless
  log.clear();
  clock.Tick(0.1);
  s.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"r1", "r3", "r5"}));
  // A handle still answers after its routine has ended.
  for (size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(handles[i].IsRunning(), i % 2 == 1) << i;
}

TEST(RoutineScheduler, EndCallbacksDuringStopAllMayStopOrStartRoutines) {
  std::vector<std::string> log;
  int second_ended = 0;
  FakeClock clock;
  RoutineScheduler s(clock);
  int host = 0, other = 0;
  auto first = s.Start(&host, Ticking(&log, "first"));
  auto second = s.Start(&host, Ticking(&log, "second"));
  auto elsewhere = s.Start(&other, Ticking(&log, "elsewhere"));
  RoutineHandle restarted;
  // This callback runs in the middle of StopAll and changes the very set being stopped: it stops
  // one routine still due, stops one of another host and adds a new one.
  first.OnEnded([&] {
    s.Stop(second);     // already being stopped: ends once
    s.Stop(elsewhere);  // another host's
    restarted = s.Start(&host, Ticking(&log, "restarted"));
  });
  second.OnEnded([&] { ++second_ended; });
  s.StopAll(&host);
  EXPECT_EQ(second_ended, 1);
  EXPECT_FALSE(elsewhere.IsRunning());
  // Started by an end callback while the host's routines stopped: not among them, so it runs on.
  EXPECT_TRUE(restarted.IsRunning());
  EXPECT_EQ(s.RunningCount(&host), 1u);
  // Drops what the routines logged while starting, so that only the step shows.
  log.clear();
  clock.Tick(0.1);
  s.Step();
  EXPECT_EQ(log, std::vector<std::string>{"restarted"});
}

TEST(RoutineScheduler, EndOfFrameWaitersResumeInStartOrderUntilStopped) {
  FakeClock clock;
  RoutineScheduler s(clock);
  std::vector<std::string> log;
  // The first started begins its wait last: the order of resumption is still the order of start.
  auto late = s.Start(nullptr, AtEndOfFrames(&log, "late", 2));
  s.Start(nullptr, AtEndOfFrames(&log, "soon", 0));
  auto stopped = s.Start(nullptr, AtEndOfFrames(&log, "stopped", 0));
  s.StepEndOfFrame();  // frame 0: "soon" and "stopped" wait since this frame
  EXPECT_EQ(log, (std::vector<std::string>{"soon", "stopped"}));
  s.Stop(stopped);
  log.clear();
  // Frame 1 gives "soon". In frame 2 the two-frame delay of "late" ends in the step, in time for
  // the same frame's end, and it comes first because it was started first. Frame 3 repeats that
  // pair.
  for (int frame = 1; frame <= 3; ++frame) {
    clock.Tick(0.1);
    s.Step();
    s.StepEndOfFrame();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"soon", "late", "soon", "late", "soon"}));
  s.Stop(late);
  log.clear();
  clock.Tick(0.1);
  s.Step();
  s.StepEndOfFrame();
  EXPECT_EQ(log, std::vector<std::string>{"soon"});
}

// The stopper is itself among those stopped, but goes on to its next wait. Its second entry is
// never logged.
Routine StopsEverything(RoutineScheduler* s, std::vector<std::string>* log) {
  co_await NextFrame{};
  log->push_back("stopper");
  s->StopEverything();
  co_await NextFrame{};
  log->push_back("stopper again");
}

// The new routine logs during the start, so its entry lands between this one's and those of later
// routines. The last wait ends the next step without logging.
Routine StartsOne(RoutineScheduler* s, std::vector<std::string>* log) {
  co_await NextFrame{};
  log->push_back("starter");
  s->Start(nullptr, Ticking(log, "started in the step"));
  co_await NextFrame{};
}

// Each row places the acting routine between two plain ones, to show what a change does to those
// before and after it in the same step and in the next.
TEST(RoutineScheduler, ChangesDuringAStepTakeEffectInOrder) {
  struct Row {
    const char* name;
    bool stop_everything;
    std::vector<std::string> first_step, second_step;
  };
  const Row rows[] = {
      // The new one's first step runs when it starts; it waits for the next step like any other.
      {"a start",
       false,
       {"before", "starter", "started in the step", "after"},
       {"before", "after", "started in the step"}},
      // The routines after the stopper in this step stay unresumed; the stopper itself ends at its
      // suspension.
      {"a stop of everything", true, {"before", "stopper"}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeClock clock;
    RoutineScheduler s(clock);
    std::vector<std::string> log;
    s.Start(nullptr, Ticking(&log, "before"));
    if (row.stop_everything) s.Start(nullptr, StopsEverything(&s, &log));
    else s.Start(nullptr, StartsOne(&s, &log));
    s.Start(nullptr, Ticking(&log, "after"));
    log.clear();
    clock.Tick(0.1);
    s.Step();
    EXPECT_EQ(log, row.first_step);
    log.clear();
    clock.Tick(0.1);
    s.Step();
    EXPECT_EQ(log, row.second_step);
  }
}

}  // namespace
}  // namespace platform
