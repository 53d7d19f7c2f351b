/*
 * Checks the stream operators by subscribing an Events recorder to each stream and comparing the
 * text it collects, in order, with an expected list. Two helpers make the inputs: one source emits
 * given values and completes, the other emits them and then fails with a given exception. Both
 * deliver everything inside the subscribe call, so the tests without a delay need no engine and
 * compare right after Record. The retry tests with a delay and the test of unhandled errors create
 * a HeadlessEngine, for its timers and its log.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rx/observable.h"
#include "platform/testing/headless_engine.h"
#include "tests/platform/rx/recorder.h"

namespace platform::testing {
namespace {

// Derives from std::runtime_error, so WhatOf can read its text, and is no std::logic_error, which
// the typed Catch case below depends on.
struct StepFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The list is captured by value, so a stream can outlive the caller's vector and replays it from
// the start for each subscription. Everything is delivered before the function returns, so nothing
// is left to cancel and the Disposable is empty. The loop does not look whether the subscriber has
// had enough: with Take(2) over {1, 2, 3} it still calls OnNext(3), and the operator has to keep
// that from going further.
Observable<int> Values(std::vector<int> values) {
  return Observable<int>([values](const Observer<int>& o) {
    for (int v : values) o.OnNext(v);
    o.OnCompleted();
    return Disposable();
  });
}

// Hands on the exception_ptr it was given, so a test can check at the far end that the very same
// exception object arrived. With an empty list the error is the first notification.
Observable<int> ValuesThenFail(std::vector<int> values, std::exception_ptr error) {
  return Observable<int>([values, error](const Observer<int>& o) {
    for (int v : values) o.OnNext(v);
    o.OnError(error);
    return Disposable();
  });
}

TEST(Streams, AreColdAndRunAgainForEachSubscription) {
  int made = 0;
  // The factory reads the counter when it runs, so the value in the stream tells which
  // subscription made it: 1 for the first, 2 for the second.
  auto deferred = Observable<>::Defer([&made] {
    ++made;
    return Observable<>::Return(made);
  });
  // Building the stream must not run the factory; that waits for a subscriber.
  EXPECT_EQ(made, 0);
  Events a, b;
  a.Record(deferred);
  b.Record(deferred);
  EXPECT_EQ(a.items, (Texts{"1", "completed"}));
  EXPECT_EQ(b.items, (Texts{"2", "completed"}));

  Events empty, thrown;
  empty.Record(Observable<>::Empty<int>());
  thrown.Record(Observable<>::Throw<int>(std::make_exception_ptr(StepFailure("Login/1"))));
  EXPECT_EQ(empty.items, (Texts{"completed"}));
  EXPECT_EQ(thrown.items, (Texts{"error: Login/1"}));
}

TEST(Streams, OperatorMainPaths) {
  struct Case {
    const char* name;
    Observable<int> stream;
    Texts expected;
  };
  // Filled by the "do" case through a reference, and only when the loop subscribes, not while the
  // table is built.
  std::vector<int> seen_by_do;
  // The sources are synchronous, so the order is fixed. In "select many" the inner stream of 1
  // delivers 1 and 100 before the outer source emits 2. In "catch" the 1 sent before the failure
  // stays, and the handler's stream continues after it. "zip" adds 1 + 10 and 2 + 20; the 3 has no
  // partner and is dropped.
  const std::vector<Case> cases = {
      {"select", Values({1, 2}).Select([](int v) { return v * 10; }), {"10", "20", "completed"}},
      {"where", Values({1, 2, 3, 4}).Where([](const int& v) { return v % 2 == 0; }), {"2", "4", "completed"}},
      {"take", Values({1, 2, 3}).Take(2), {"1", "2", "completed"}},
      {"take none", Values({1}).Take(0), {"completed"}},
      {"first", Values({5, 6}).First(), {"5", "completed"}},
      {"do", Values({1, 2}).Do([&](const int& v) { seen_by_do.push_back(v); }), {"1", "2", "completed"}},
      {"select many",
       Values({1, 2}).SelectMany([](int v) {
         return Values({v, v * 100});
       }),
       {"1", "100", "2", "200", "completed"}},
      {"catch",
       ValuesThenFail({1}, std::make_exception_ptr(StepFailure("x"))).Catch([](std::exception_ptr) {
         return Values({9});
       }),
       {"1", "9", "completed"}},
      {"merge",
       Observable<>::Merge(std::vector<Observable<int>>{Values({1}), Values({2, 3})}),
       {"1", "2", "3", "completed"}},
      {"zip with a selector",
       Observable<>::Zip(Values({1, 2, 3}), Values({10, 20}), [](int a, int b) { return a + b; }),
       {"11", "22", "completed"}},
  };
  for (const auto& c : cases) {
    Events e;
    e.Record(c.stream);
    EXPECT_EQ(e.items, c.expected) << c.name;
  }
  // Two entries, not four, show that the effect ran once for each value of a single subscription.
  EXPECT_EQ(seen_by_do, (std::vector<int>{1, 2}));
}

TEST(Streams, OperatorErrorPathsCarryTheOriginalFailure) {
  // One exception object serves the whole table, so that the loop can compare pointers.
  const auto original = std::make_exception_ptr(StepFailure("GetAccountInfo"));
  const auto failing = ValuesThenFail({1}, original);
  struct Case {
    const char* name;
    Observable<int> stream;
    Texts expected;
  };
  // In "where" the predicate rejects the 1, so the error stands alone. Take(5) has seen one value
  // when the error comes, so it has not completed yet. Retry(1) shows that the number counts the
  // first attempt too: a single 1 arrives. In "zip" the first source has failed before the 7 could
  // complete a row, and in "when all" no row is made once a source fails. "merge" ends with the
  // first source's error, so the 3 is not delivered.
  const std::vector<Case> cases = {
      {"select", failing.Select([](int v) { return v; }), {"1", "error: GetAccountInfo"}},
      {"where", failing.Where([](const int&) { return false; }), {"error: GetAccountInfo"}},
      {"take", failing.Take(5), {"1", "error: GetAccountInfo"}},
      {"first of nothing", ValuesThenFail({}, original).First(), {"error: GetAccountInfo"}},
      {"do", failing.Do({}), {"1", "error: GetAccountInfo"}},
      {"select many outer",
       failing.SelectMany([](int) { return Observable<>::Empty<int>(); }),
       {"error: GetAccountInfo"}},
      {"select many inner", Values({1}).SelectMany([failing](int) { return failing; }), {"1", "error: GetAccountInfo"}},
      {"catch of another type passes it on",
       failing.Catch<std::logic_error>([](const std::logic_error&) { return Values({0}); }),
       {"1", "error: GetAccountInfo"}},
      {"retry once", failing.Retry(1), {"1", "error: GetAccountInfo"}},
      {"repeat", failing.RepeatUntil([] { return false; }), {"1", "error: GetAccountInfo"}},
      {"zip",
       Observable<>::Zip(std::vector<Observable<int>>{failing, Values({7})}).Select([](const auto&) { return 0; }),
       {"error: GetAccountInfo"}},
      {"when all",
       Observable<>::WhenAll(std::vector<Observable<int>>{Values({1}), failing}).Select([](const auto&) { return 0; }),
       {"error: GetAccountInfo"}},
      {"merge",
       Observable<>::Merge(std::vector<Observable<int>>{failing, Values({3})}),
       {"1", "error: GetAccountInfo"}},
  };
  for (const auto& c : cases) {
    Events e;
    e.Record(c.stream);
    EXPECT_EQ(e.items, c.expected) << c.name;
    // Two exception_ptr compare equal only if they refer to the same exception object. An operator
    // that caught the failure and made a new one with the same text would pass the check above and
    // fail here.
    EXPECT_EQ(e.error, original) << c.name << ": the failure is not wrapped";
  }
}

TEST(Streams, ThrowingCallbacksBecomeTheStreamsError) {
  struct Case {
    const char* name;
    Observable<int> stream;
  };
  // The declared return type lets the same lambda stand where a value is needed, as in
  // Return(fail()) and fail() > 0, though it never returns.
  auto fail = []() -> int { throw StepFailure("callback"); };
  // In "catch handler" the source fails with "first" and the handler then throws; the newer
  // exception is the one that must come out.
  const std::vector<Case> cases = {
      {"selector", Values({1}).Select([fail](int) { return fail(); })},
      {"predicate", Values({1}).Where([fail](const int&) { return fail() > 0; })},
      {"effect", Values({1}).Do([fail](const int&) { fail(); })},
      {"inner selector", Values({1}).SelectMany([fail](int) { return Observable<>::Return(fail()); })},
      {"catch handler",
       Observable<>::Throw<int>(std::make_exception_ptr(std::runtime_error("first"))).Catch([fail](std::exception_ptr) {
         return Observable<>::Return(fail());
       })},
      {"defer factory", Observable<>::Defer([fail] { return Observable<>::Return(fail()); })},
  };
  for (const auto& c : cases) {
    Events e;
    e.Record(c.stream);
    // The error must be the only item: no value before it and no completion after it. The
    // exception must also not leave Record, or the loop would end here.
    EXPECT_EQ(e.items, (Texts{"error: callback"})) << c.name;
  }
}

TEST(Streams, FirstOfAnEmptyStreamAndWhenAllOfAStreamWithoutValueFail) {
  Events first, all;
  first.Record(Observable<>::Empty<int>().First());
  // WhenAll needs a last value from each stream, and the second one completes without any. The
  // Select turns the vector into an int because TextOf has no text for a vector; other cases do
  // the same.
  all.Record(Observable<>::WhenAll(std::vector<Observable<int>>{Values({1}), Values({})}).Select([](const auto&) {
    return 0;
  }));
  EXPECT_EQ(first.items, (Texts{"error: sequence contains no elements"}));
  EXPECT_EQ(all.items, (Texts{"error: sequence contains no elements"}));
}

TEST(Streams, WhenAllGivesTheLastValuesOnceAllHaveCompleted) {
  Events values, units, none;
  // The last values are 2 and 3, so the result is 2 * 10 + 3 = 23; the earlier 1 leaves no trace.
  values.Record(Observable<>::WhenAll(std::vector<Observable<int>>{Values({1, 2}), Values({3})})
                    .Select([](const std::vector<int>& v) { return v[0] * 10 + v[1]; }));
  // For Unit streams a completion without a value is no failure, unlike the int case in the test
  // above, and both streams together give a single unit.
  units.Record(Observable<>::WhenAll(
      std::vector<Observable<Unit>>{Values({1}).AsUnitObservable(), Observable<>::Empty<Unit>()}));
  // With no streams to wait for, the result is an empty vector at once, of size 0, rather than an
  // error or a stream that never ends.
  none.Record(Observable<>::WhenAll(std::vector<Observable<int>>{}).Select([](const auto& v) {
    return static_cast<int>(v.size());
  }));
  EXPECT_EQ(values.items, (Texts{"23", "completed"}));
  EXPECT_EQ(units.items, (Texts{"unit", "completed"}));
  EXPECT_EQ(none.items, (Texts{"0", "completed"}));
}

TEST(Streams, RetrySubscribesAgainForTheGivenNumberOfAttempts) {
  int attempts = 0;
  // Attempts 1 and 2 emit their own number and fail; from the third on the stream emits 100 and
  // completes.
  auto flaky = Observable<>::Defer([&attempts] {
    ++attempts;
    if (attempts < 3) return ValuesThenFail({attempts}, std::make_exception_ptr(StepFailure("ReLogin")));
    return Values({100});
  });
  Events ok;
  ok.Record(flaky.Retry(3));
  EXPECT_EQ(ok.items, (Texts{"1", "2", "100", "completed"}));  // values of failed attempts stay delivered

  // Counting on from -10 gives the attempts -9, -8 and -7, all below 3, so each fails and the
  // error of the last one gets through.
  attempts = -10;
  Events exhausted;
  exhausted.Record(flaky.Retry(3));
  EXPECT_EQ(exhausted.items, (Texts{"-9", "-8", "-7", "error: ReLogin"}));
}

TEST(Streams, RetryWithDelayWaitsOnAMainThreadTimerBetweenAttempts) {
  HeadlessEngine h;
  std::vector<int64_t> attempt_frames;
  Engine* engine = &h.engine();
  auto failing = Observable<>::Defer([&attempt_frames, engine] {
    attempt_frames.push_back(engine->Time().frame);
    return Observable<>::Throw<int>(std::make_exception_ptr(StepFailure("Login/2")));
  });
  // Moves the clock to frame 1, so the first attempt, made inside Record, is logged with a frame
  // other than 0.
  h.RunFrames(1);
  Events e;
  e.Record(failing.RetryWithDelay(3, 3.0));
  // Ends at frame 192, one short of the second attempt at 1 + 192 = 193.
  h.RunFrames(191);
  EXPECT_EQ(attempt_frames, (std::vector<int64_t>{1}));
  h.RunFrames(1);  // 3.0 s is 192 frames of 1/64 s
  EXPECT_EQ(attempt_frames, (std::vector<int64_t>{1, 193}));
  h.RunFrames(192);
  EXPECT_EQ(attempt_frames, (std::vector<int64_t>{1, 193, 385}));
  // The errors of the first two attempts are held back; only the last one reaches the subscriber.
  EXPECT_EQ(e.items, (Texts{"error: Login/2"}));
  // Longer than another delay of 192 frames, so a fourth attempt would show.
  h.RunFrames(400);
  EXPECT_EQ(attempt_frames.size(), 3u);
}

TEST(Streams, DisposingARetryWithDelayStopsItsTimer) {
  HeadlessEngine h;
  int attempts = 0;
  auto failing = Observable<>::Defer([&attempts] {
    ++attempts;
    return Observable<>::Throw<int>(std::make_exception_ptr(StepFailure("x")));
  });
  Events e;
  // The first attempt fails inside Record, which leaves a timer of 64 frames pending. Disposing at
  // frame 10 must remove it; the 200 frames that follow would otherwise be enough for both
  // remaining attempts.
  Disposable d = e.Record(failing.RetryWithDelay(3, 1.0));
  h.RunFrames(10);
  d.Dispose();
  h.RunFrames(200);
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(e.items.empty());
}

TEST(Streams, RepeatUntilSubscribesAgainUntilTheFlagHolds) {
  int cycles = 0;
  bool done = false;
  // The flag is set while the third cycle is being made, and its 3 still arrives: the condition is
  // asked after a cycle has completed, not before its values.
  auto cycle = Observable<>::Defer([&] {
    ++cycles;
    if (cycles == 3) done = true;
    return Values({cycles});
  });
  Events e;
  e.Record(cycle.RepeatUntil([&] { return done; }));
  EXPECT_EQ(e.items, (Texts{"1", "2", "3", "completed"}));

  // Streams that complete at once repeat without growing the stack.
  int many = 0;
  Events long_run;
  // The condition is an equality, so it has to be asked after every repetition; one missed at
  // 10000 would let the stream repeat for ever.
  long_run.Record(Observable<>::Defer([&many] {
                    ++many;
                    return Observable<>::Empty<int>();
                  }).RepeatUntil([&many] { return many == 10000; }));
  EXPECT_EQ(long_run.items, (Texts{"completed"}));
}

TEST(Streams, ZipPairsByPositionAndEndsWithTheShortest) {
  Events e;
  // The rows are (1, 4) and (2, 5), giving 14 and 25. The 3 stays without a partner, and the
  // stream completes instead of waiting for one.
  e.Record(Observable<>::Zip(std::vector<Observable<int>>{Values({1, 2, 3}), Values({4, 5})})
               .Select([](const std::vector<int>& row) { return row[0] * 10 + row[1]; }));
  EXPECT_EQ(e.items, (Texts{"14", "25", "completed"}));
}

TEST(Streams, ASubscriberWithoutAnErrorCallbackReportsTheFailure) {
  HeadlessEngine h;
  // Neither call may throw out of Subscribe. A failure with no error callback, and an exception
  // from the value callback itself, both end up in the engine's log, which is why the engine is
  // created first.
  Observable<>::Throw<int>(std::make_exception_ptr(StepFailure("no handler"))).Subscribe([](const int&) {});
  Values({1}).Subscribe([](const int&) { throw StepFailure("thrown by a subscriber"); });
  EXPECT_TRUE(h.log().Contains("exception: no handler"));
  EXPECT_TRUE(h.log().Contains("exception: thrown by a subscriber"));
}

}  // namespace
}  // namespace platform::testing
