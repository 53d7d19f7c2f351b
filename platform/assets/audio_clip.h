#pragma once
// An audio clip: decoded samples with their channel count and rate. Made from .mp3, .wav and .ogg files. The audio
// layer plays them; code may also make clips directly (tone generators, tests). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset.h"

namespace platform {

class AudioClip final : public Asset {
 public:
  // samples: interleaved, one float in [-1, 1] per channel per frame. A channel count or rate below 1 makes an
  // empty clip.
  AudioClip(std::string name, int channels, int sample_rate, std::vector<float> samples);
  static const AssetKind& Kind();
  // Decodes WAV, OGG (Vorbis) or MP3 bytes; nullptr with a reason in error.
  static std::shared_ptr<AudioClip> Decode(std::string name, const Bytes& bytes, std::string& error);
  // Mono silence of the given length (placeholder voices and tests need a name and a real length).
  static std::shared_ptr<AudioClip> Silent(std::string name, double seconds, int sample_rate = 22050);
  // A mono sine tone with short fades at both ends.
  static std::shared_ptr<AudioClip> Tone(std::string name, double seconds, double hertz, int sample_rate = 22050,
                                         float amplitude = 0.3f);

  int Channels() const { return channels_; }
  int SampleRate() const { return sample_rate_; }  // frames per second
  const std::vector<float>& Samples() const { return samples_; }
  int64_t FrameCount() const;
  double Length() const;  // seconds

 private:
  void ReleaseData() override;
  int channels_;
  int sample_rate_;
  std::vector<float> samples_;
};

}  // namespace platform
