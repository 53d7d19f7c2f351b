#pragma once
// The answer part of the menu canvas (menu object "answer"): the answer picture of the current part with an
// opening sound, a speaking character and the answer voice, then three seconds, then the caller's callback.
// The menu action Navigator::Do("answer", cb) runs it through the object's dispatcher. Main thread only.
//
// Answer sequence (Do): the picture "answer" from the asset provider (none: the part's direct children are
// hidden and cb runs at once, in the same call); the opening sound `open` played to its end; the animator's
// integer "speek" 1 while the voice "answer" plays on the part's own audio source, then 0; three seconds
// (scaled time); cb. A failure (no animator, no opening source) is logged as an unhandled error and cb does
// not run. Hiding the part (every scene change hides it) stops the sequence without calling back, so an old
// part's Navigator::Next can never run in the next part; hiding shows the direct children again, and showing
// empties the own source's clip.

#include <functional>
#include <string>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/cancellation.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/task/task.h"
#include "platform/ui/graphic.h"

class GameAnswerPart : public platform::Component {
 public:
  platform::Handle<platform::AudioSource> open;
  platform::Handle<platform::Animator> anim;
  platform::Handle<platform::Image> image;

  template <typename V>
  void Describe(V& v) {
    v.Field("open", open);
    v.Field("anim", anim);
    v.Field("image", image);
  }
  std::string TypeName() const override { return "GameAnswerPart"; }

  static constexpr double kWaitAfterVoice = 3.0;  // seconds
  void Do(std::function<void()> cb);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  static platform::Task<void> AnswerSequence(platform::Handle<GameAnswerPart> self, std::function<void()> cb,
                                             platform::CancellationToken token);
  void ShowChildren(bool shown);
  platform::CancellationSource running_;
};
