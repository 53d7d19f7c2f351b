#pragma once
// A sound source on a scene object (an object may carry several). Positions are audio-clock seconds (unscaled;
// the engine advances the clock with every frame), so waits for a voice by its length line up with the frames.
//   Play        starts the clip from the beginning (restarting it when it plays); IsPlaying is true at once and
//               stays true until the clip ends (never, while looping) or Stop.
//   PlayOneShot plays a clip over whatever plays, without changing `clip`; IsPlaying is also true while one plays.
//   Stop        silences the source and its one-shots; Time() goes back to 0.
//   Pause/UnPause keep and resume the position.
// After a clip ends by itself Time() stays at its length. Turning looping off while a loop plays lets the current
// cycle finish. A disabled source (or one on an inactive object) is silent: disabling stops it, and Play is refused
// with a warning. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_output.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"

namespace platform {

class AudioSource : public Component {
 public:
  bool play_on_awake = false;  // plays `clip` whenever the source becomes enabled

  template <typename V>
  void Describe(V& v) {
    v.Field("clip", clip_);
    v.Field("loop", loop_);
    v.Field("volume", volume_);
    v.Field("play_on_awake", play_on_awake);
  }
  std::string TypeName() const override { return "AudioSource"; }
  static MethodTable<AudioSource> Methods();

  const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
  // A different clip stops what the source plays (its one-shots go on).
  void SetClip(std::shared_ptr<const AudioClip> clip);

  void Play();
  void PlayOneShot(std::shared_ptr<const AudioClip> one_shot, float volume_scale = 1.0f);
  void Stop();
  void Pause();
  void UnPause();

  bool IsPlaying() const;
  // Seconds into the clip.
  double Time() const;
  void SetTime(double seconds);

  bool Loop() const { return loop_; }
  void SetLoop(bool loop);
  float Volume() const { return volume_; }
  void SetVolume(float volume);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  enum class State { Stopped, Playing, Paused };
  double ClipLength() const { return clip_ ? clip_->Length() : 0.0; }
  void StopMainVoice(double position);
  bool MainVoiceEnded() const;  // a non-looping play has reached the clip's end
  double Elapsed() const;
  bool Refuse(const char* what) const;

  bool loop_ = false;
  float volume_ = 1.0f;
  State state_ = State::Stopped;
  double started_at_ = 0;  // audio clock when the position was last set while playing
  double offset_ = 0;      // position at started_at_
  double paused_at_ = 0;   // position while paused
  VoiceId voice_ = 0;
  std::shared_ptr<const AudioClip> clip_;
  struct OneShot {
    VoiceId id;
    double ends_at;
  };
  std::vector<OneShot> one_shots_;
};

}  // namespace platform
