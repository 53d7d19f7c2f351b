#pragma once
// A list of sound clips played one after another on one audio source, then an end action. Entries without a
// clip are skipped, so a missing voice never stops the sequence. Main thread only.
//
// The end action runs once each time the queue moves past its last entry (an empty list, or one with no
// playable entry, ends at once); the queue then stays ended until Play is called again. Pause freezes the
// current entry: a paused clip is short of its end, so the per-frame check leaves it. Clear (every scene
// change) pauses the queue, empties its list and forgets its end action, so an old scene's callback never
// runs in the next one.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

class SoundQueue : public platform::Component {
 public:
  platform::Handle<platform::AudioSource> audioSource;
  std::vector<std::shared_ptr<platform::AudioClip>> audioClips;  // entries may be nullptr
  std::function<void()> cb;                                      // the end action, or none
  int32_t index = 0;                                             // the entry being played
  bool canplay = false;  // set by Play; until the end, the per-frame check may move the queue on

  template <typename V>
  void Describe(V& v) {
    v.Field("audioSource", audioSource);
    v.Field("audioClips", audioClips);
  }
  std::string TypeName() const override { return "SoundQueue"; }

  // Plays from entry _index, held within the list (-1 plays the first, past the end the last).
  void Play(int _index);
  // Moves on to the next entry that has a clip, or ends.
  void Next();
  // Pauses the source; the queue stays at its entry.
  void Pause();
  // Pauses, empties the list and drops the end action.
  void Clear();

 protected:
  // Moves on when the current clip has played to its end.
  void Update() override;

 private:
  // Plays the entry at index, or moves on when it has no clip; ends past the last one.
  void PlayFrom(int start);
  void End();
};
