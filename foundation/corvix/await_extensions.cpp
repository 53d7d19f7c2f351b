/*
 * Turns audio playback, scene loads, child processes and tweens into streams and tasks. The two
 * stream makers only wrap a routine, which polls its engine object once per frame and feeds the
 * observer. The process wait settles a task source instead, at once or from a worker thread, and
 * the tween wait suspends until the tween ends.
 */
#include "foundation/corvix/await_extensions.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

using platform::AudioSource;
using platform::NextFrame;
using platform::Observer;

platform::Observable<AwaitExtensions::AudioHandle> AwaitExtensions::WaitPlay(AudioSource& audio,
                                                                             ProgressReceiver progress) {
  // The routine outlives this call, so it holds a handle and not the reference: the handle turns
  // empty when the source is destroyed between frames.
  AudioHandle handle = audio.HandleAs<AudioSource>();
  return platform::Observable<>::FromCoroutine<AudioHandle>(
      [handle, progress](Observer<AudioHandle> observer, platform::CancellationToken) {
        return AudioSourceWaitPlay(handle, std::move(observer), progress);
      });
}

namespace {

// Stops the source before yielding it, so the observer receives it already silent; an empty handle
// is passed on as it is.
void Finish(const AwaitExtensions::AudioHandle& audio, const Observer<AwaitExtensions::AudioHandle>& observer) {
  if (audio) audio->Stop();
  observer.OnNext(audio);
  observer.OnCompleted();
}

}  // namespace

platform::Routine AwaitExtensions::AudioSourceWaitPlay(AudioHandle audio, Observer<AudioHandle> observer,
                                                       ProgressReceiver reportProgress) {
  if (audio && !audio->Clip()) {
    co_await NextFrame{};
    Finish(audio, observer);
    co_return;
  }
  if (audio) audio->Play();
  for (;;) {
    // Tested before progress is reported, so a source that has just ended gets no further report:
    // the last fraction delivered may be below 1.
    if (!audio || !audio->IsPlaying()) {
      Finish(audio, observer);
      co_return;
    }
    if (reportProgress) {
      const double length = audio->Clip()->Length();
      // 3 s into a 4 s clip gives 0.75; a clip of zero length counts as fully played, which avoids
      // a division by zero.
      const float fraction = length > 0 ? static_cast<float>(std::clamp(audio->Time() / length, 0.0, 1.0)) : 1.0f;
      try {
        reportProgress(fraction);
      } catch (...) {
        observer.OnError(std::current_exception());
        co_return;
      }
    }
    co_await NextFrame{};
  }
}

platform::Observable<float> AwaitExtensions::ToObservable(
    std::shared_ptr<platform::SceneLoadOperation> asyncOperation) {
  if (!asyncOperation) throw std::invalid_argument("asyncOperation");
  return platform::Observable<>::FromCoroutine<float>(
      [asyncOperation](Observer<float> observer, platform::CancellationToken token) {
        return RunAsyncOperation(asyncOperation, std::move(observer), std::move(token));
      });
}

platform::Routine AwaitExtensions::RunAsyncOperation(std::shared_ptr<platform::SceneLoadOperation> asyncOperation,
                                                     Observer<float> observer,
                                                     platform::CancellationToken cancellationToken) {
  while (!asyncOperation->IsDone() && !cancellationToken.IsCancellationRequested()) {
    observer.OnNext(asyncOperation->Progress());
    co_await NextFrame{};
  }
  // Cancellation wins even when the load finished in the same frame: the stream then ends without
  // a final value or completion.
  if (cancellationToken.IsCancellationRequested()) co_return;
  // The loop exits before reporting the finished state, so it is sent here; a load already done on
  // entry still yields this one value.
  observer.OnNext(asyncOperation->Progress());
  observer.OnCompleted();
}

namespace {

// waitpid through interruptions; false (errno set) when process cannot be waited for.
bool WaitFor(pid_t process, int options, pid_t& result, int& status) {
  do {
    result = ::waitpid(process, &status, options);
  } while (result < 0 && errno == EINTR);
  return result >= 0;
}

void Settle(const platform::TaskSource<int>& source, bool waited, int status) {
  if (!waited) {
    // errno belongs to the calling thread and later calls may overwrite it, so Settle must run
    // right after WaitFor, on the same thread.
    source.TrySetException(std::make_exception_ptr(std::system_error(errno, std::generic_category(), "waitpid")));
    return;
  }
  // An exit with code 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
  source.TrySetResult(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

platform::Task<int> AwaitExtensions::GetAwaiter(pid_t process) {
  platform::TaskSource<int> source;
  platform::Task<int> task = source.GetTask();
  pid_t result = 0;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs; result then differs from process
  // and the wait moves to the worker pool.
  const bool waited = WaitFor(process, WNOHANG, result, status);
  if (!waited || result == process) {
    Settle(source, waited, status);
    return task;
  }
  // The blocking wait occupies one pool worker until the child exits.
  platform::WorkerPool::Shared().Post([source, process] {
    pid_t ended = 0;
    int code = 0;
    const bool ok = WaitFor(process, 0, ended, code);
    Settle(source, ok, code);
  });
  return task;
}

namespace RootScene {

platform::Task<platform::Tween> AwaitExtensions::GetAwaiter(platform::Tween self) {
  const platform::TweenEnd end = co_await platform::WaitForCompletion(self);
  if (end == platform::TweenEnd::Killed) throw platform::OperationCancelled();
  co_return self;
}

}  // namespace RootScene
