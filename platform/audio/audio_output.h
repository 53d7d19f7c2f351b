#pragma once
// Where sound goes. Audio sources describe what plays as voices (one per play or one-shot) and tell the output when
// a voice starts, stops, pauses, resumes, or changes volume or looping; the output plays them (the window backend's
// mixer) or only records them (the null output of tests and headless runs). A voice that is not looping ends by
// itself at the end of its clip. Calls come from the main thread; an output that plays on its own thread locks.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/assets/audio_clip.h"

namespace platform {

using VoiceId = uint64_t;

struct VoiceStart {
  VoiceId id = 0;
  std::shared_ptr<const AudioClip> clip;
  double offset = 0;  // seconds into the clip
  float volume = 1;
  bool loop = false;
  bool one_shot = false;
  std::string source;  // the playing object's name, for logs
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void Start(const VoiceStart& voice) = 0;
  virtual void Stop(VoiceId id) = 0;
  virtual void Pause(VoiceId id) = 0;
  virtual void Resume(VoiceId id) = 0;
  virtual void SetVolume(VoiceId id, float volume) = 0;
  virtual void SetLoop(VoiceId id, bool loop) = 0;
};

struct AudioLogEntry {
  double time = 0;     // audio clock seconds
  std::string action;  // "play", "play once", "stop", "pause", "resume"
  std::string source;  // object name
  std::string clip;    // clip name ("" for actions on a voice)
  bool operator==(const AudioLogEntry&) const = default;
};

// Plays nothing and keeps a log of everything that would have played (for tests and short headless runs).
class NullAudioOutput final : public AudioOutput {
 public:
  void Start(const VoiceStart& voice) override;
  void Stop(VoiceId id) override;
  void Pause(VoiceId id) override;
  void Resume(VoiceId id) override;
  void SetVolume(VoiceId, float) override {}
  void SetLoop(VoiceId, bool) override {}

  std::vector<AudioLogEntry> Entries() const;
  // "play hello on Dialog", "stop hello on Dialog", ... in order.
  std::vector<std::string> Lines() const;
  void Clear();

 private:
  struct Known {
    VoiceId id;
    std::string source, clip;
  };
  void Add(const std::string& action, VoiceId id);
  mutable std::mutex mutex_;
  std::vector<Known> voices_;
  std::vector<AudioLogEntry> entries_;
};

// The process's output. A null output until one is installed.
class Audio {
 public:
  static AudioOutput& Output();
  // nullptr restores a fresh null output. Returns the previous output.
  static std::shared_ptr<AudioOutput> SetOutput(std::shared_ptr<AudioOutput> output);
  static VoiceId NextVoiceId();
};

}  // namespace platform
