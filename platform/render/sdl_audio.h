#pragma once
// The real audio output of the window backend, on SDL2 (the null output serves tests and headless runs). Opened
// on the main thread and handed to Audio::SetOutput; the device closes when the last owner lets go.

#include <memory>
#include <string>

#include "platform/audio/audio_output.h"

namespace platform {

// Mixes the voices of every audio source into the default audio device. Voice calls lock; the mixing runs on SDL's
// audio thread.
class SdlAudioOutput final : public AudioOutput {
 public:
  // nullptr with `error` when no audio device opens.
  static std::shared_ptr<SdlAudioOutput> Open(std::string& error);
  ~SdlAudioOutput() override;

  void Start(const VoiceStart& voice) override;
  void Stop(VoiceId id) override;
  void Pause(VoiceId id) override;
  void Resume(VoiceId id) override;
  void SetVolume(VoiceId id, float volume) override;
  void SetLoop(VoiceId id, bool loop) override;

  struct Impl;

 private:
  explicit SdlAudioOutput(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
