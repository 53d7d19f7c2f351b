/*
 * Plays sounds and an animation while the next scene loads in the background, then lets that scene
 * take over. Start gathers the audio sources first, because the opening sound and PlayPiPei reach
 * them by index through Source. LoadScene keeps the load operation and its progress in members and
 * updates the bar frame by frame.
 */
#include "games/quiz/flash_cards/loading.h"

#include <algorithm>

#include <fmt/format.h>

#include "games/common/game_kit.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

platform::AudioSource* Loading::Source(size_t index) const {
  return index < audios.size() ? audios[index].Get() : nullptr;
}

void Loading::Start() {
  audios.clear();
  for (platform::AudioSource* source : gameObject().GetComponents<platform::AudioSource>())
    audios.push_back(source->HandleAs<platform::AudioSource>());
  if (auto* text = GetComponent<platform::Text>()) progress = text->HandleAs<platform::Text>();
  StartRoutine(LoadScene());
  if (animator) animator->SetEnabled(true);
  const int r = platform::Random::Global().UniformInt(0, 1);
  // The size check keeps the index in range: with a single clip in the list, a draw of 1 plays
  // nothing.
  if (r < static_cast<int>(clips.size())) games::PlayEffect(Source(0), clips[r]);
  StartRoutine(PlayPiPei());
}

platform::Routine Loading::PlayPiPei() {
  co_await platform::WaitSeconds{0.2};
  games::PlayEffect(Source(1), pipei_clip);
}

platform::Routine Loading::LoadScene() {
  async = engine().LoadScene(nextSceneName);
  if (!async) {
    platform::Log::Error(fmt::format("scene \"{}\" cannot be loaded: back to \"{}\"", nextSceneName, kRootScene));
    engine().LoadSceneImmediate(kRootScene);
    co_return;
  }
  async->SetAllowSceneActivation(false);
  while (!async->IsDone()) {
    // Capped so that a load at 0.5 shows 50 % and a load that is ahead of the animation waits at
    // 90 %.
    progressValue = std::min(async->Progress(), kHeldBack);
    if (progressValue >= kHeldBack && animator && animator->NormalizedTime() >= 1) {
      progressValue = 1;
      async->SetAllowSceneActivation(true);
    }
    if (slider_img) slider_img->SetFillAmount(progressValue);
    if (progress) progress->SetText(fmt::format("{} %", static_cast<int>(progressValue * 100)));
    co_await platform::NextFrame{};
  }
}
