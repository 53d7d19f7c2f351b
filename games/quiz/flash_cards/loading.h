#pragma once
// The matching scene "Loading" between the selection screen and the flash-card contest: it plays one of its two
// opening sounds and the matching sound while its matching animation runs, and loads the contest scene in the
// background. The bar and its percentage follow the load up to 90 %; the contest takes over only once the load has
// reached that and the animation has played through once. A contest scene that cannot be loaded sends the child
// back to the selection screen, with a log line.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"

class Loading : public platform::Component {
 public:
  static constexpr const char* kRootScene = "RootScene";
  static constexpr float kHeldBack = 0.9f;

  platform::Handle<platform::Text> progress;  // the component's own text, taken when the scene starts
  float progressValue = 0;
  platform::Handle<platform::Image> slider_img;
  std::string nextSceneName = "QEV_FLASH_CARD";
  std::vector<std::shared_ptr<platform::AudioClip>> clips;  // two opening sounds
  std::vector<platform::Handle<platform::AudioSource>> audios;
  std::shared_ptr<platform::SceneLoadOperation> async;
  std::shared_ptr<platform::AudioClip> pipei_clip;
  platform::Handle<platform::Animator> animator;

  template <typename V>
  void Describe(V& v) {
    v.Field("slider_img", slider_img);
    v.Field("nextSceneName", nextSceneName);
    v.Field("clips", clips);
    v.Field("pipei_clip", pipei_clip);
    v.Field("animator", animator);
  }
  std::string TypeName() const override { return "Loading"; }

 protected:
  void Start() override;

 private:
  platform::Routine LoadScene();
  platform::Routine PlayPiPei();
  platform::AudioSource* Source(size_t index) const;
};
