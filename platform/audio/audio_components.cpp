/*
 * Registers the audio source for scene documents and lists the methods callable by name; documents
 * refer to these strings, so changing one breaks those that use it.
 */
#include "platform/audio/audio_components.h"

#include "platform/audio/audio_source.h"
#include "platform/scene/component_registry.h"

namespace platform {

MethodTable<AudioSource> AudioSource::Methods() {
  return {MakeMethod<AudioSource>("Play", &AudioSource::Play), MakeMethod<AudioSource>("Stop", &AudioSource::Stop),
          MakeMethod<AudioSource>("Pause", &AudioSource::Pause),
          MakeMethod<AudioSource>("UnPause", &AudioSource::UnPause)};
}

void RegisterAudioComponents() { ComponentRegistry::Shared().Register<AudioSource>("AudioSource"); }

}  // namespace platform
