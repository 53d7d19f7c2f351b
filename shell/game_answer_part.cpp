/*
 * Runs the answer presentation as a coroutine whose life is tied to the part being enabled. Do
 * starts AnswerSequence with a handle to the part and the current token of running_; OnDisable
 * cancels that token. Errors thrown inside the coroutine go to AwaitExtensions::WrapErrors.
 */
#include "shell/game_answer_part.h"

#include <stdexcept>

#include "foundation/corvix/await_extensions.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "shell/navigator.h"

void GameAnswerPart::Do(std::function<void()> cb) {
  AwaitExtensions::WrapErrors(AnswerSequence(HandleAs<GameAnswerPart>(), std::move(cb), running_.Token()));
}

void GameAnswerPart::OnEnable() {
  if (auto* own = GetComponent<platform::AudioSource>()) own->SetClip(nullptr);
}

void GameAnswerPart::OnDisable() {
  // Cancel comes before the replacement: a running sequence holds a token of the old source, and
  // keeping the cancelled source would stop the next Do short of its callback.
  running_.Cancel();
  running_ = platform::CancellationSource();
  ShowChildren(true);
}

void GameAnswerPart::ShowChildren(bool shown) {
  for (platform::GameObject* child : gameObject().Children()) child->SetActive(shown);
}

// Static, with a handle instead of this, because the part may be gone after a wait; self is tested
// after each co_await.
platform::Task<void> GameAnswerPart::AnswerSequence(platform::Handle<GameAnswerPart> self, std::function<void()> cb,
                                                    platform::CancellationToken token) {
  std::shared_ptr<platform::Sprite> picture = Navigator::RegisterAsset<platform::Sprite>("answer");
  if (!picture) {
    self->ShowChildren(false);
    if (cb) cb();
    co_return;
  }
  if (!self->open || !self->anim || !self->image)
    throw std::runtime_error("GameAnswerPart: the opening sound, the animator or the picture is not set");
  self->image->sprite = picture;
  auto opened = AwaitExtensions::WaitPlay(*self->open).ToTask(token);
  co_await std::move(opened);
  if (!self) co_return;
  self->anim->SetInteger("speek", 1);
  auto* voice = self->GetComponent<platform::AudioSource>();
  if (!voice) throw std::runtime_error("GameAnswerPart: no audio source for the answer voice");
  voice->SetClip(Navigator::RegisterAsset<platform::AudioClip>("answer"));
  auto spoken = AwaitExtensions::WaitPlay(*voice).ToTask(token);
  co_await std::move(spoken);
  if (!self) co_return;
  self->anim->SetInteger("speek", 0);
  co_await platform::Task<>::Delay(kWaitAfterVoice, platform::TimeKind::Scaled, token);
  // A hidden part can still have a live handle, so the token is tested too.
  if (!self || token.IsCancellationRequested()) co_return;
  if (cb) cb();
}
