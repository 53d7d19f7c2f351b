/*
 * Plays a clip as one main voice beside any number of one-shots, and works out position and end
 * from the audio clock, since the output reports nothing back. While playing, the position is
 * offset_ plus the time since started_at_, so resuming or seeking sets both anew. state_ stays
 * Playing after a clip runs out, which is why callers also ask MainVoiceEnded. Disabling stops
 * everything, and Play and PlayOneShot are refused while disabled.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace platform {

// Resumed at 3 s when the clock read 20, this gives 5 at clock 22.
double AudioSource::Elapsed() const { return offset_ + (AudioClock::Now() - started_at_); }

// A looping voice does not end, unless its clip has no length: that counts as ended at once.
bool AudioSource::MainVoiceEnded() const {
  return state_ == State::Playing && !(loop_ && ClipLength() > 0) && Elapsed() >= ClipLength();
}

bool AudioSource::Refuse(const char* what) const {
  if (IsActiveAndEnabled()) return false;
  Log::Warning(std::string("AudioSource: ") + what + " refused: the source on \"" + gameObject().Name() +
               "\" is disabled");
  return true;
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  if (clip == clip_) return;
  if (state_ != State::Stopped) StopMainVoice(0);
  clip_ = std::move(clip);
}

void AudioSource::StopMainVoice(double position) {
  // A voice past its end has finished by itself, so the output is not told. The test reads state_
  // and offset_, so it must come before they are reset.
  if (state_ != State::Stopped && voice_ != 0 && !MainVoiceEnded()) Audio::Output().Stop(voice_);
  state_ = State::Stopped;
  voice_ = 0;
  offset_ = position;
}

void AudioSource::Play() {
  if (Refuse("Play") || !clip_) return;
  // Playing again, even from a pause, starts over at 0 under a new voice id.
  if (state_ != State::Stopped) StopMainVoice(0);
  state_ = State::Playing;
  started_at_ = AudioClock::Now();
  offset_ = 0;
  voice_ = Audio::NextVoiceId();
  Audio::Output().Start({voice_, clip_, 0, volume_, loop_, false, gameObject().Name()});
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> one_shot, float volume_scale) {
  if (Refuse("PlayOneShot")) return;
  if (!one_shot) {
    Log::Warning("AudioSource: PlayOneShot without a clip on \"" + gameObject().Name() + "\"");
    return;
  }
  const double now = AudioClock::Now();
  // Finished one-shots are dropped here, so the list does not grow with every call.
  std::erase_if(one_shots_, [now](const OneShot& s) { return s.ends_at <= now; });
  const VoiceId id = Audio::NextVoiceId();
  // The length is read before the clip is moved into the voice below.
  one_shots_.push_back({id, now + one_shot->Length()});
  Audio::Output().Start(
      {id, std::move(one_shot), 0, volume_ * std::max(volume_scale, 0.0f), false, true, gameObject().Name()});
}

void AudioSource::Stop() {
  const double now = AudioClock::Now();
  for (const OneShot& s : one_shots_)
    if (s.ends_at > now) Audio::Output().Stop(s.id);
  one_shots_.clear();
  StopMainVoice(0);
}

void AudioSource::Pause() {
  if (state_ != State::Playing || MainVoiceEnded()) return;
  // Time() depends on state_, so the position is taken before the state changes to Paused.
  paused_at_ = Time();
  state_ = State::Paused;
  Audio::Output().Pause(voice_);
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  state_ = State::Playing;
  offset_ = paused_at_;
  started_at_ = AudioClock::Now();
  Audio::Output().Resume(voice_);
}

bool AudioSource::IsPlaying() const {
  if (state_ == State::Playing && !MainVoiceEnded()) return true;
  const double now = AudioClock::Now();
  return std::any_of(one_shots_.begin(), one_shots_.end(), [now](const OneShot& s) { return s.ends_at > now; });
}

double AudioSource::Time() const {
  const double length = ClipLength();
  switch (state_) {
    case State::Stopped: return offset_;
    case State::Paused: return paused_at_;
    case State::Playing:
      if (loop_ && length > 0) return std::fmod(Elapsed(), length);
      return std::min(Elapsed(), length);
  }
  return 0;
}

void AudioSource::SetTime(double seconds) {
  const double t = std::clamp(seconds, 0.0, ClipLength());
  if (state_ == State::Paused) {
    paused_at_ = t;
  } else if (state_ == State::Playing && !MainVoiceEnded()) {
    offset_ = t;
    started_at_ = AudioClock::Now();
  }
}

// With a 4 s clip looping for 10 s, Time() is 2, so turning the loop off leaves 2 s to play.
// Without the new anchor, the elapsed 10 s would count as past the end at once.
void AudioSource::SetLoop(bool loop) {
  if (loop == loop_) return;
  if (state_ == State::Playing && !MainVoiceEnded()) {
    // Re-anchor at the position within the current cycle, so ending the loop finishes this cycle.
    offset_ = Time();
    started_at_ = AudioClock::Now();
  } else if (MainVoiceEnded()) {
    // The finished voice is closed before loop_ changes; otherwise turning the loop on would make
    // MainVoiceEnded false and the source would seem to play again.
    StopMainVoice(ClipLength());
  }
  loop_ = loop;
  if (voice_ != 0) Audio::Output().SetLoop(voice_, loop);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  // This reaches the main voice; one-shots keep the volume they started with.
  if (voice_ != 0 && state_ != State::Stopped) Audio::Output().SetVolume(voice_, volume_);
}

void AudioSource::OnEnable() {
  if (play_on_awake && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace platform
