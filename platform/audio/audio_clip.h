#pragma once
// STAND-IN for the assets layer's sound clip, kept minimal so audio can be built and tested before that layer lands.
// When it does, this gives way to its AudioClip (same meanings: name, length in seconds, decoded float samples
// interleaved by channel, channels, sample rate). A clip is immutable once made; share it by shared_ptr<const>.
// Any thread may read it.

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioClip {
  std::string name;
  double length = 0;  // seconds
  int channels = 1;
  int sample_rate = 22050;
  std::vector<float> samples;  // interleaved, -1 to 1

  // Silence of the given length (what tests and placeholder voices need: a name and a real length).
  static std::shared_ptr<const AudioClip> Silent(std::string name, double seconds, int sample_rate = 22050);
  // A sine tone with short fades at both ends.
  static std::shared_ptr<const AudioClip> Tone(std::string name, double seconds, double hertz,
                                               int sample_rate = 22050, float amplitude = 0.3f);
};

}  // namespace platform
