/*
 * Checks when waits on audio playback, scene loads, tweens and child processes complete, fail or
 * end as cancelled. Watch writes what a WaitPlay stream sends into a PlayLog, while AwaitTween and
 * AwaitExit are coroutines that push a text when their wait ends. The tests start a wait, act on
 * its subject, let the headless host run frames and then read the record. The callbacks and
 * coroutines refer to records on the test's stack, so a record has to outlive its wait.
 */
#include "foundation/corvix/await_extensions.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/testing/headless_engine.h"

namespace {

using platform::AudioClip;
using platform::AudioSource;
using platform::Tween;
using Strings = std::vector<std::string>;

// Completions are counted rather than flagged, so a second one would show; a frame of -1 means
// that none has come.
struct PlayLog {
  std::vector<float> fractions;
  std::vector<AwaitExtensions::AudioHandle> values;
  int completed = 0;
  std::exception_ptr error;
  int64_t completed_frame = -1;
};

class AwaitTest : public ::testing::Test {
 protected:
  AudioSource* Source(double clip_seconds) {
    auto* source = host_.engine().CreateObject("voice")->AddComponent<AudioSource>();
    // A length of zero leaves the source without a clip, which is a case of its own for WaitPlay.
    if (clip_seconds > 0) source->SetClip(AudioClip::Silent("voice", clip_seconds));
    return source;
  }
  // Callers may drop the returned Disposable: the stream runs on, and only an explicit Dispose
  // ends it early.
  platform::Disposable Watch(AudioSource& source, PlayLog& log, bool with_progress = true) {
    AwaitExtensions::ProgressReceiver progress;
    // Without progress the receiver stays an empty function, and WaitPlay has to accept that.
    if (with_progress) progress = [&log](float f) { log.fractions.push_back(f); };
    return AwaitExtensions::WaitPlay(source, progress)
        .Subscribe([&log](const AwaitExtensions::AudioHandle& h) { log.values.push_back(h); },
                   [&log](std::exception_ptr e) { log.error = e; },
                   [&log, this] {
                     ++log.completed;
                     log.completed_frame = host_.Frame();
                   });
  }

  platform::testing::HeadlessEngine host_;
};

TEST_F(AwaitTest, ASourceWithoutAClipCompletesAfterOneFrame) {
  AudioSource* source = Source(0);
  PlayLog log;
  Watch(*source, log);
  // Subscribing alone must not complete the stream, even with nothing to play.
  EXPECT_EQ(log.completed, 0);
  host_.RunFrames(1);
  EXPECT_EQ(log.completed, 1);
  ASSERT_EQ(log.values.size(), 1u);
  EXPECT_EQ(log.values[0].Get(), source);
}

TEST_F(AwaitTest, ProgressRisesBelowOneUntilTheClipEnds) {
  AudioSource* source = Source(0.25);
  PlayLog log;
  Watch(*source, log);
  EXPECT_TRUE(source->IsPlaying());
  ASSERT_TRUE(host_.RunUntil([&] { return log.completed == 1; }, 200));
  ASSERT_GE(log.fractions.size(), 3u);
  EXPECT_TRUE(std::is_sorted(log.fractions.begin(), log.fractions.end()));
  // The end is told by completion, not by a last fraction of 1.
  EXPECT_LT(log.fractions.back(), 1.0f);
  EXPECT_EQ(log.values.size(), 1u);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AwaitTest, StoppingFromOutsideCompletesAtTheNextFrame) {
  AudioSource* source = Source(10);
  PlayLog log;
  Watch(*source, log, false);
  host_.RunFrames(3);
  source->Stop();
  const int64_t stopped_at = host_.Frame();
  // A stop in frame N must complete in N + 1. The second frame lets a late completion at N + 2
  // happen, so that the frame check can catch it.
  host_.RunFrames(2);
  EXPECT_EQ(log.completed, 1);
  EXPECT_EQ(log.completed_frame, stopped_at + 1);
}

TEST_F(AwaitTest, ADestroyedSourceEndsTheStreamNormally) {
  AudioSource* source = Source(10);
  PlayLog log;
  Watch(*source, log, false);
  host_.engine().Destroy(&source->gameObject());
  host_.RunFrames(3);
  EXPECT_EQ(log.completed, 1);
  ASSERT_EQ(log.values.size(), 1u);
  // The value still arrives, but its handle tests false because the source is gone.
  EXPECT_FALSE(log.values[0]);
  EXPECT_EQ(log.error, nullptr);
}

TEST_F(AwaitTest, AFailingProgressReceiverFailsTheStream) {
  AudioSource* source = Source(10);
  PlayLog log;
  // The exception leaves the receiver during a frame step and must come out at the error callback,
  // in place of a completion.
  AwaitExtensions::WaitPlay(*source, [](float) { throw std::runtime_error("receiver broke"); })
      .Subscribe(
          {}, [&log](std::exception_ptr e) { log.error = e; }, [&log] { ++log.completed; });
  host_.RunFrames(1);
  ASSERT_NE(log.error, nullptr);
  EXPECT_THROW(std::rethrow_exception(log.error), std::runtime_error);
  EXPECT_EQ(log.completed, 0);
}

TEST_F(AwaitTest, DisposingStopsTheStepping) {
  AudioSource* source = Source(0.25);
  PlayLog log;
  platform::Disposable subscription = Watch(*source, log);
  host_.RunFrames(2);
  // The count after two frames is the baseline; any later report would raise it.
  const size_t reported = log.fractions.size();
  subscription.Dispose();
  host_.RunFrames(40);
  EXPECT_EQ(log.fractions.size(), reported);
  EXPECT_EQ(log.completed, 0);
}

TEST_F(AwaitTest, SceneLoadProgressIsStreamedUntilDone) {
  host_.engine().RegisterScene("Next", [](platform::Scene&) {});
  // A null operation is refused by the call itself, before anyone subscribes.
  EXPECT_THROW(AwaitExtensions::ToObservable(nullptr), std::invalid_argument);
  auto operation = host_.engine().LoadScene("Next");
  std::vector<float> progress;
  int completed = 0;
  AwaitExtensions::ToObservable(operation).Subscribe([&](const float& p) { progress.push_back(p); }, {},
                                                     [&] { ++completed; });
  ASSERT_TRUE(host_.RunUntil([&] { return completed == 1; }, 20));
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  // an operation already done: its progress once, completion in the first step
  progress.clear();
  AwaitExtensions::ToObservable(operation).Subscribe([&](const float& p) { progress.push_back(p); }, {},
                                                     [&] { ++completed; });
  EXPECT_EQ(progress, std::vector<float>{1.0f});
  // The count goes from 1 to 2 with no frame run in between.
  EXPECT_EQ(completed, 2);
}

platform::Task<> Fails() {
  // Waiting one frame makes the throw happen after WrapErrors has returned, so no caller is left
  // to catch it.
  co_await platform::Task<>::NextFrame();
  throw std::runtime_error("login step failed");
}

TEST_F(AwaitTest, WrappedFailuresReachTheUnhandledErrorSink) {
  std::vector<std::exception_ptr> reported;
  platform::UnhandledErrors::SetHandler([&reported](std::exception_ptr e) { reported.push_back(e); });
  AwaitExtensions::WrapErrors(Fails());
  host_.RunFrames(3);
  // The handler refers to the local `reported`, so it is taken out before that list goes away.
  platform::UnhandledErrors::SetHandler({});
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_TRUE(host_.log().Contains("login step failed"));
}

// The tween is taken by value, so the coroutine keeps its own handle while suspended. The event
// list is a plain pointer and stays with the caller.
platform::Task<> AwaitTween(Tween tween, Strings* events) {
  try {
    const Tween finished = co_await RootScene::AwaitExtensions::GetAwaiter(tween);
    events->push_back(finished == tween ? "awaiter completed" : "awaiter got another tween");
  } catch (const platform::OperationCancelled&) {
    events->push_back("awaiter cancelled");
  }
}

class TweenAwaitTest : public AwaitTest {
 protected:
  Tween Grow() { return platform::DOScale(*host_.engine().CreateObject("card"), 2.0f, 0.25); }
};

TEST_F(TweenAwaitTest, TheAwaiterFinishesAfterTheCallbacksTheTweenHad) {
  Strings events;
  Tween tween = Grow().OnComplete([&events] { events.push_back("own callback"); });
  AwaitTween(tween, &events).Forget();
  ASSERT_TRUE(host_.RunUntil([&] { return events.size() == 2; }, 100));
  // The awaiter joins the callback already set instead of replacing it, and runs after it.
  EXPECT_EQ(events, (Strings{"own callback", "awaiter completed"}));
}

TEST_F(TweenAwaitTest, AKilledTweenEndsItsAwaiterAsCancelled) {
  Strings events;
  Tween tween = Grow();
  AwaitTween(tween, &events).Forget();
  host_.RunFrames(2);
  tween.Kill();
  host_.RunFrames(1);
  EXPECT_EQ(events, Strings{"awaiter cancelled"});
}

TEST_F(TweenAwaitTest, ATweenWhoseOwnerDiesEndsItsAwaiterAsCancelled) {
  Strings events;
  platform::GameObject* card = host_.engine().CreateObject("card");
  AwaitTween(platform::DOScale(*card, 2.0f, 0.25), &events).Forget();
  host_.engine().Destroy(card);
  host_.RunFrames(3);
  EXPECT_EQ(events, Strings{"awaiter cancelled"});
}

TEST_F(TweenAwaitTest, KillingWithCompletionCompletesTheAwaiter) {
  Strings events;
  Tween tween = Grow();
  AwaitTween(tween, &events).Forget();
  // Passing true completes the tween as it is killed, so the awaiter resumes normally; the plain
  // Kill above cancels it.
  tween.Kill(true);
  host_.RunFrames(1);
  EXPECT_EQ(events, Strings{"awaiter completed"});
}

pid_t Child(int exit_code, bool wait_for_signal = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The waiting child sleeps until a signal ends it, so its exit code is not used. _exit leaves
    // without running the exit handlers copied from the test process.
    if (wait_for_signal) ::pause();
    ::_exit(exit_code);
  }
  return pid;
}

platform::Task<> AwaitExit(pid_t process, Strings* events) {
  try {
    const int code = co_await AwaitExtensions::GetAwaiter(process);
    events->push_back("exit " + std::to_string(code));
  } catch (const std::system_error&) {
    events->push_back("not a child");
  }
}

TEST_F(AwaitTest, ProcessAwaitersFinishWithTheExitCode) {
  Strings events;
  const pid_t quick = Child(3);
  AwaitExit(quick, &events).Forget();
  const pid_t waiting = Child(0, true);
  AwaitExit(waiting, &events).Forget();
  ::kill(waiting, SIGTERM);
  // The children end in real time while frames may pass much faster, hence the high frame limit.
  ASSERT_TRUE(host_.RunUntil([&] { return events.size() == 2; }, 100000));
  std::sort(events.begin(), events.end());
  // An end by signal counts as 128 plus the signal number, so SIGTERM, 15, gives 143. Either child
  // may finish first; sorting puts "exit 143" before "exit 3".
  EXPECT_EQ(events, (Strings{"exit 143", "exit 3"}));
  AwaitExit(::getpid(), &events).Forget();  // not a child of itself
  // No frame is run here, so the failure has to arrive within the call.
  EXPECT_EQ(events.back(), "not a child");
}

}  // namespace
