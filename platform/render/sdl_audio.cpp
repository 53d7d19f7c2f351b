/*
 * Plays voices by mixing them in software into a stereo float stream for SDL. Open starts the
 * audio subsystem, opens a device and lets it run; from then on SDL calls Callback, which passes
 * the buffer to Mix on the audio thread. The control methods edit the same voice list from the
 * caller's thread, so both sides take the mutex. Voices are looked up by id, and one that has
 * played to its end is removed by Mix, after which calls for its id do nothing.
 */
#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/render/sdl_audio.h"

namespace platform {

struct SdlAudioOutput::Impl {
  struct Voice {
    VoiceStart start;
    double position = 0;  // clip frames
    bool paused = false;
  };
  SDL_AudioDeviceID device = 0;
  int rate = 44100;
  std::mutex mutex;
  std::vector<Voice> voices;

  // The device closes first, while the voices and the mutex that the callback uses still exist.
  // Quitting the subsystem balances the init in Open, also when no device opened.
  ~Impl() {
    if (device) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  // Call with the mutex held, and drop the pointer before unlocking: changes to the vector can
  // invalidate it.
  Voice* Find(VoiceId id) {
    for (Voice& v : voices)
      if (v.start.id == id) return &v;
    return nullptr;
  }

  // Runs on SDL's audio thread.
  void Mix(float* out, int frames) {
    // Voices are added onto the buffer, so it must start as silence.
    std::fill(out, out + static_cast<ptrdiff_t>(frames) * 2, 0.0f);
    std::lock_guard lock(mutex);
    for (Voice& v : voices) {
      const AudioClip& clip = *v.start.clip;
      const int channels = std::max(clip.Channels(), 1);
      const size_t clip_frames = clip.Samples().size() / static_cast<size_t>(channels);
      if (v.paused || clip_frames == 0) continue;
      // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz device steps by 0.5, so each
      // clip frame is used twice.
      const double step = static_cast<double>(clip.SampleRate()) / rate;
      for (int i = 0; i < frames; ++i) {
        auto index = static_cast<size_t>(v.position);
        if (index >= clip_frames) {
          // The position stays at or past the end, which is how the sweep below recognises a
          // finished voice.
          if (!v.start.loop) break;
          v.position = 0;
          index = 0;
        }
        const float left = clip.Samples()[index * static_cast<size_t>(channels)];
        const float right = channels > 1 ? clip.Samples()[index * static_cast<size_t>(channels) + 1] : left;
        out[2 * i] += left * v.start.volume;
        out[2 * i + 1] += right * v.start.volume;
        v.position += step;
      }
    }
    std::erase_if(voices, [](const Voice& v) {
      const int channels = std::max(v.start.clip->Channels(), 1);
      return !v.start.loop && v.position >= static_cast<double>(v.start.clip->Samples().size() / channels);
    });
    // Voices can add up past full scale: 0.8 + 0.7 = 1.5 becomes 1.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }

  static void Callback(void* self, Uint8* stream, int bytes) {
    static_cast<Impl*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * 2));
  }
};

SdlAudioOutput::SdlAudioOutput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlAudioOutput::~SdlAudioOutput() = default;

std::shared_ptr<SdlAudioOutput> SdlAudioOutput::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Impl::Callback;
  want.userdata = impl.get();
  SDL_AudioSpec have{};
  impl->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!impl->device) {
    error = std::string("cannot open an audio device: ") + SDL_GetError();
    return nullptr;
  }
  // The device opens paused, so the rate is in place before the first callback reads it.
  impl->rate = have.freq;
  SDL_PauseAudioDevice(impl->device, 0);
  return std::shared_ptr<SdlAudioOutput>(new SdlAudioOutput(std::move(impl)));
}

void SdlAudioOutput::Start(const VoiceStart& voice) {
  if (!voice.clip) return;
  std::lock_guard lock(impl_->mutex);
  // The offset in seconds becomes clip frames: 0.5 at 44100 Hz starts at frame 22050.
  impl_->voices.push_back({voice, voice.offset * voice.clip->SampleRate(), false});
}

void SdlAudioOutput::Stop(VoiceId id) {
  std::lock_guard lock(impl_->mutex);
  std::erase_if(impl_->voices, [id](const Impl::Voice& v) { return v.start.id == id; });
}

void SdlAudioOutput::Pause(VoiceId id) {
  std::lock_guard lock(impl_->mutex);
  if (auto* v = impl_->Find(id)) v->paused = true;
}

void SdlAudioOutput::Resume(VoiceId id) {
  std::lock_guard lock(impl_->mutex);
  if (auto* v = impl_->Find(id)) v->paused = false;
}

void SdlAudioOutput::SetVolume(VoiceId id, float volume) {
  std::lock_guard lock(impl_->mutex);
  if (auto* v = impl_->Find(id)) v->start.volume = volume;
}

void SdlAudioOutput::SetLoop(VoiceId id, bool loop) {
  std::lock_guard lock(impl_->mutex);
  if (auto* v = impl_->Find(id)) v->start.loop = loop;
}

}  // namespace platform
