#include "platform/routine/routine_scheduler.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct FakeClock : RoutineClock {
  int64_t frame = 0;
  double time = 0, real = 0;
  int64_t Frame() const override { return frame; }
  double ScaledTime() const override { return time; }
  double RealTime() const override { return real; }
  void Tick(double dt) {
    ++frame;
    time += dt;
    real += dt;
  }
};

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
  EXPECT_EQ(s.RunningCount(), 0u);
}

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
  clock.Tick(0);
  s.Step();
  EXPECT_EQ(n, 2);
}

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
  holder.self = s.Start(&holder, StopsItself(&holder, &after));
  clock.Tick(0.1);
  s.Step();
  clock.Tick(0.1);
  s.Step();
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(holder.self.IsRunning());
}

}  // namespace
}  // namespace platform
