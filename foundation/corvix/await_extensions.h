#pragma once
// Engine operations as awaitable tasks and reactive streams, for straight-line sequences on the main thread: play
// a voice, then go on; load a scene while reporting progress; start a task chain whose failure must not vanish;
// await a tween. The streams start when subscribed; their routines step once per frame on the main thread, and
// disposing a subscription stops the stepping (nothing more is delivered).

#include <sys/types.h>

#include <functional>
#include <memory>

#include "platform/audio/audio_source.h"
#include "platform/core/cancellation.h"
#include "platform/routine/routine.h"
#include "platform/rx/observable.h"
#include "platform/scene/engine.h"
#include "platform/scene/handle.h"
#include "platform/task/task.h"
#include "platform/tween/tween.h"

class AwaitExtensions {
 public:
  using AudioHandle = platform::Handle<platform::AudioSource>;
  // Receives the play position as a fraction of the clip (0 to 1); a receiver that throws fails the stream.
  using ProgressReceiver = std::function<void(float fraction)>;

  // Plays the source and yields it once, then completes, when it stops (ended, stopped from outside, destroyed:
  // a destroyed source is yielded as an empty handle). A source without a clip is stopped and yielded after one
  // frame.
  static platform::Observable<AudioHandle> WaitPlay(platform::AudioSource& audio, ProgressReceiver progress = {});
  static platform::Routine AudioSourceWaitPlay(AudioHandle audio, platform::Observer<AudioHandle> observer,
                                               ProgressReceiver reportProgress);

  // The load's progress every frame until it is done, then the final progress and completion. nullptr is
  // refused at once with std::invalid_argument("asyncOperation").
  static platform::Observable<float> ToObservable(std::shared_ptr<platform::SceneLoadOperation> asyncOperation);
  static platform::Routine RunAsyncOperation(std::shared_ptr<platform::SceneLoadOperation> asyncOperation,
                                             platform::Observer<float> observer,
                                             platform::CancellationToken cancellationToken);

  // Lets the task run on without the caller; a failure is raised on the main loop as an unhandled error (logged),
  // a cancellation is not a failure.
  template <typename T>
  static void WrapErrors(platform::Task<T> task) {
    std::move(task).Forget();
  }

  // The exit code of a child process of this one (128 + the signal number when a signal ended it): at once when
  // it has exited already, else once it exits (a worker thread waits for it). Fails with std::system_error when
  // process is not a child that can be waited for. Await it once: the exit status is collected by this wait.
  static platform::Task<int> GetAwaiter(pid_t process);
};

namespace RootScene {

class AwaitExtensions {
 public:
  // Finishes with the tween when it completes, after the completion callbacks it already had. A tween killed
  // before it completes (by code or with its owner) ends the task as cancelled: platform::OperationCancelled.
  static platform::Task<platform::Tween> GetAwaiter(platform::Tween self);
};

}  // namespace RootScene
