/*
 * Holds the process's current output and implements the null one, which logs instead of playing.
 * Start remembers each voice's source and clip names under its id, since later calls carry just
 * the id. A mutex guards the voices and the log; swapping the output takes no lock.
 */
#include "platform/audio/audio_output.h"

#include <atomic>

#include "platform/core/clock.h"

namespace platform {

namespace {
std::shared_ptr<AudioOutput>& Current() {
  static std::shared_ptr<AudioOutput> output = std::make_shared<NullAudioOutput>();
  return output;
}
}  // namespace

AudioOutput& Audio::Output() { return *Current(); }

// The caller receives the old output and can install it again later. A reference from Output()
// does not keep its object alive.
std::shared_ptr<AudioOutput> Audio::SetOutput(std::shared_ptr<AudioOutput> output) {
  auto previous = Current();
  Current() = output ? std::move(output) : std::make_shared<NullAudioOutput>();
  return previous;
}

// Ids start at 1, which leaves 0 free to mean "no voice".
VoiceId Audio::NextVoiceId() {
  static std::atomic<VoiceId> next{1};
  return next++;
}

void NullAudioOutput::Start(const VoiceStart& voice) {
  std::lock_guard lock(mutex_);
  const std::string clip = voice.clip ? voice.clip->Name() : std::string();
  voices_.push_back({voice.id, voice.source, clip});
  entries_.push_back({AudioClock::Now(), voice.one_shot ? "play once" : "play", voice.source, clip});
}

// An id that Start has not seen adds no entry.
void NullAudioOutput::Add(const std::string& action, VoiceId id) {
  std::lock_guard lock(mutex_);
  for (const Known& k : voices_)
    if (k.id == id) {
      entries_.push_back({AudioClock::Now(), action, k.source, k.clip});
      return;
    }
}

void NullAudioOutput::Stop(VoiceId id) { Add("stop", id); }
void NullAudioOutput::Pause(VoiceId id) { Add("pause", id); }
void NullAudioOutput::Resume(VoiceId id) { Add("resume", id); }

std::vector<AudioLogEntry> NullAudioOutput::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> NullAudioOutput::Lines() const {
  std::vector<std::string> out;
  for (const auto& e : Entries()) out.push_back(e.action + " " + e.clip + " on " + e.source);
  return out;
}

// The known voices stay, so stopping one after Clear is still logged with its names.
void NullAudioOutput::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace platform
