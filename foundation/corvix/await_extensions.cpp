#include "foundation/corvix/await_extensions.h"

#include <algorithm>
#include <stdexcept>

using platform::AudioSource;
using platform::NextFrame;
using platform::Observer;

platform::Observable<AwaitExtensions::AudioHandle> AwaitExtensions::WaitPlay(AudioSource& audio,
                                                                             ProgressReceiver progress) {
  AudioHandle handle = audio.HandleAs<AudioSource>();
  return platform::Observable<>::FromCoroutine<AudioHandle>(
      [handle, progress](Observer<AudioHandle> observer, platform::CancellationToken) {
        return AudioSourceWaitPlay(handle, std::move(observer), progress);
      });
}

namespace {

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
    if (!audio || !audio->IsPlaying()) {
      Finish(audio, observer);
      co_return;
    }
    if (reportProgress) {
      const double length = audio->Clip()->Length();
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
  if (cancellationToken.IsCancellationRequested()) co_return;
  observer.OnNext(asyncOperation->Progress());
  observer.OnCompleted();
}

namespace RootScene {

platform::Task<platform::Tween> AwaitExtensions::GetAwaiter(platform::Tween self) {
  const platform::TweenEnd end = co_await platform::WaitForCompletion(self);
  if (end == platform::TweenEnd::Killed) throw platform::OperationCancelled();
  co_return self;
}

}  // namespace RootScene
