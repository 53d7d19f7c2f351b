/*
 * Decodes sound files from memory with libsndfile into interleaved float samples, and generates
 * silence and tones. Decode wraps the bytes in a MemoryReader, whose position the callbacks share,
 * and collects blocks until the sound ends, fails or grows too long. Everything ends in the
 * AudioClip constructor, which makes channels and rate at least 1 and keeps whole frames only, so
 * FrameCount and Length can divide freely.
 */
#include "platform/assets/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// Decoded clips are kept in memory whole; anything longer than this is refused rather than exhausting memory.
constexpr int64_t kMaxSamples = int64_t{1} << 26;  // 256 MiB of floats

// libsndfile reads through these callbacks from a byte buffer.
struct MemoryReader {
  const Bytes* bytes;
  // Stays between 0 and the buffer size; Seek and Read both clamp it.
  sf_count_t position = 0;
};

sf_count_t BufferLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes->size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  const sf_count_t size = static_cast<sf_count_t>(r->bytes->size());
  sf_count_t base = whence == SEEK_CUR ? r->position : whence == SEEK_END ? size : 0;
  // In a 100-byte buffer, -10 from the end gives 90, and +10 from the end stops at 100.
  r->position = std::clamp<sf_count_t>(base + offset, 0, size);
  return r->position;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* r = static_cast<MemoryReader*>(user);
  const sf_count_t size = static_cast<sf_count_t>(r->bytes->size());
  // Gives fewer bytes near the end: at position 90 of 100, a request for 64 gets 10 and the next
  // gets 0.
  const sf_count_t n = std::clamp<sf_count_t>(size - r->position, 0, count);
  if (n > 0) std::memcpy(out, r->bytes->data() + r->position, static_cast<size_t>(n));
  r->position += n;
  return n;
}

// Fills the callback table; sounds are opened for reading only.
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<MemoryReader*>(user)->position; }

std::shared_ptr<Asset> DecodeClipAsset(AssetSource source, std::string& error) {
  return AudioClip::Decode(std::move(source.name), source.bytes, error);
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int sample_rate, std::vector<float> samples)
    : Asset(std::move(name)), channels_(channels), sample_rate_(sample_rate), samples_(std::move(samples)) {
  // Samples with an impossible layout are dropped, leaving an empty clip.
  if (channels_ < 1 || sample_rate_ < 1) {
    channels_ = std::max(channels_, 1);
    sample_rate_ = std::max(sample_rate_, 1);
    samples_.clear();
  }
  // Cuts an incomplete last frame: 7 samples in 2 channels become 6.
  samples_.resize(samples_.size() - samples_.size() % channels_);
}

const AssetKind& AudioClip::Kind() {
  static const AssetKind kind{"audio clip", {".mp3", ".wav", ".ogg"}, DecodeClipAsset};
  return kind;
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, const Bytes& bytes, std::string& error) {
  // The open file keeps a pointer to this local, so it must be closed before the method returns.
  MemoryReader reader{&bytes};
  SF_VIRTUAL_IO io{BufferLength, Seek, Read, Write, Tell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
  if (!file) {
    error = std::string("not a readable WAV, OGG or MP3 sound (") + sf_strerror(nullptr) + ")";
    return nullptr;
  }
  std::vector<float> samples;
  if (info.channels < 1 || info.samplerate < 1) {
    error = "sound without channels or rate";
  } else if (info.frames > 0 && info.frames * info.channels > kMaxSamples) {
    error = "sound too long";
  } else {
    // The frame count is not known before decoding for every format (MP3 may report none); read in blocks.
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    for (;;) {
      const sf_count_t frames = sf_readf_float(file, block.data(), 4096);
      if (frames <= 0) break;
      samples.insert(samples.end(), block.begin(), block.begin() + frames * info.channels);
      // Checked after every block because the reported frame count may be missing; the excess is
      // one block at most.
      if (static_cast<int64_t>(samples.size()) > kMaxSamples) {
        error = "sound too long";
        break;
      }
    }
    // A read of 0 frames can mean the end or a failure, and only sf_error tells them apart. A
    // sound damaged midway is refused whole.
    if (error.empty() && sf_error(file) != SF_ERR_NO_ERROR)
      error = std::string("sound damaged (") + sf_strerror(file) + ")";
  }
  sf_close(file);
  // The error text decides the result, so callers must pass it in empty.
  if (!error.empty()) return nullptr;
  return std::make_shared<AudioClip>(std::move(name), info.channels, info.samplerate, std::move(samples));
}

int64_t AudioClip::FrameCount() const { return static_cast<int64_t>(samples_.size()) / channels_; }

double AudioClip::Length() const { return static_cast<double>(FrameCount()) / sample_rate_; }

// Channels and rate stay, so a released clip reports 0 frames and length 0.
void AudioClip::ReleaseData() { std::vector<float>().swap(samples_); }

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name, double seconds, int sample_rate) {
  sample_rate = std::max(sample_rate, 1);
  // Half a second at 44100 gives 22050 frames; negative lengths give none.
  const auto frames = static_cast<size_t>(std::llround(std::max(seconds, 0.0) * sample_rate));
  return std::make_shared<AudioClip>(std::move(name), 1, sample_rate, std::vector<float>(frames, 0.0f));
}

std::shared_ptr<AudioClip> AudioClip::Tone(std::string name, double seconds, double hertz, int sample_rate,
                                           float amplitude) {
  sample_rate = std::max(sample_rate, 1);
  seconds = std::max(seconds, 0.0);
  std::vector<float> samples(static_cast<size_t>(std::llround(seconds * sample_rate)));
  // Fades in and out over 10 ms, or a quarter of a short tone: 0.02 s gets 5 ms at each end. This
  // avoids clicks.
  const double fade = std::min(0.01, seconds / 4);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // In a 1 s tone the envelope is 0.5 at 5 ms, 1 from 10 ms on, and falls again over the last 10
    // ms.
    const double envelope = fade > 0 ? std::min({1.0, t / fade, (seconds - t) / fade}) : 1.0;
    samples[i] = static_cast<float>(amplitude * envelope * std::sin(2 * 3.14159265358979 * hertz * t));
  }
  return std::make_shared<AudioClip>(std::move(name), 1, sample_rate, std::move(samples));
}

}  // namespace platform
