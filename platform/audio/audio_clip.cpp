/*
 * Builds mono clips in code: Tone starts from Silent's zeroed frames and writes a faded sine over
 * them.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<const AudioClip> AudioClip::Silent(std::string name, double seconds, int sample_rate) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sample_rate = std::max(sample_rate, 1);
  // A fraction of a frame is dropped, while length keeps the seconds asked for; 0.5 s at 22050
  // gives 11025 frames.
  const auto frames = static_cast<size_t>(std::max(seconds, 0.0) * clip->sample_rate);
  clip->samples.assign(frames, 0.0f);
  clip->length = std::max(seconds, 0.0);
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Tone(std::string name, double seconds, double hertz, int sample_rate,
                                                 float amplitude) {
  // Silent returns a const clip, so the tone is written into a copy.
  auto clip = std::make_shared<AudioClip>(*Silent(std::move(name), seconds, sample_rate));
  // A fade lasts 10 ms, or a quarter of a short clip: 0.02 s fades over 0.005 s at each end.
  const double fade = std::min(0.01, seconds / 4);
  for (size_t i = 0; i < clip->samples.size(); ++i) {
    const double t = static_cast<double>(i) / clip->sample_rate;
    const double envelope = fade > 0 ? std::min({1.0, t / fade, (seconds - t) / fade}) : 1.0;
    clip->samples[i] = static_cast<float>(amplitude * envelope * std::sin(2 * 3.14159265358979 * hertz * t));
  }
  return clip;
}

}  // namespace platform
