/*
 * Plays a list of clips in turn on one source: Play picks the start, Update notices a clip's end,
 * and Next moves on until End runs the callback.
 */
#include "shell/sound_queue.h"

#include <algorithm>

void SoundQueue::Play(int _index) {
  canplay = true;
  if (audioClips.empty()) {
    index = 0;
    End();
    return;
  }
  // With three clips, -1 starts at 0 and 7 at 2; an empty list would make the upper bound -1,
  // which std::clamp does not allow.
  PlayFrom(std::clamp(_index, 0, static_cast<int>(audioClips.size()) - 1));
}

void SoundQueue::Next() {
  if (platform::AudioSource* source = audioSource.Get()) source->Pause();
  PlayFrom(index + 1);
}

void SoundQueue::Pause() {
  if (platform::AudioSource* source = audioSource.Get()) source->Pause();
}

void SoundQueue::Clear() {
  Pause();
  audioClips.clear();
  cb = nullptr;
  canplay = false;
  index = 0;
}

void SoundQueue::PlayFrom(int start) {
  platform::AudioSource* source = audioSource.Get();
  for (index = start; index < static_cast<int>(audioClips.size()); ++index) {
    const std::shared_ptr<platform::AudioClip>& clip = audioClips[index];
    // Without a source every clip is skipped, so the end action runs at once.
    if (!clip || !source) continue;
    source->SetClip(clip);
    source->Play();
    return;
  }
  End();
}

void SoundQueue::End() {
  canplay = false;  // the end action runs once per pass past the end
  // Calls a copy, so the action may itself call Clear or replace `cb` while it runs.
  if (std::function<void()> action = cb) action();
}

void SoundQueue::Update() {
  if (!canplay) return;
  platform::AudioSource* source = audioSource.Get();
  if (!source || !source->Clip() || source->IsPlaying()) return;
  // A source paused partway has not reached the clip's length, so a pause does not advance the
  // queue.
  if (source->Time() >= source->Clip()->Length()) Next();
}
