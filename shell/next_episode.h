#pragma once
// The next-episode preview, a common lesson part (scene "NextEpisode"): the mascot announces what comes next with
// a narration voice and a preview picture of the chosen unit, and the application returns to the lesson-selection
// scene. Main thread only.
//
// When it starts: the unit id the unit card stored (RootScene::MenuManager::unitID, "M5") gives the unit folder
// ("PY05"; "PY01" without an id or when the rest is not a decimal number); the narration
// "PY05/PY_YuGao_Adu/PY05_yugao.mp3" and the picture "PY05/PY_YuGao_Pic/M5.png" (the id as received) load through
// the resource loader; the narration plays with the mascot's "speek" at 1, then 0; two seconds later the shell
// returns to "RootScene" with the loading view. A missing narration makes a silent preview of the two seconds; a
// missing picture leaves the image empty (the loader logs both). The part leaves by a scene jump, not as the end
// of the part: the class timing that entering it opened stays open.

#include <memory>
#include <string>
#include <string_view>

#include "platform/anim/animator.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"

namespace NextEpisode {

class PBYG_Controller : public platform::Component {
 public:
  static constexpr double kPauseAfter = 2.0;  // seconds between the narration's end and the return

  platform::Handle<platform::Image> yugao_image;
  platform::Handle<platform::AudioSource> _audio;
  platform::Handle<platform::Animator> anim_pibbon;  // the mascot, integer "speek"
  std::shared_ptr<platform::AudioClip> _clip_pangbai;
  float pangbai_time = 0;  // seconds of the narration; 0 when it is missing
  std::string xuhao_str;   // the unit's two-digit number in asset folders, "01" to "21"
  std::string param;       // the unit id as received, then without its leading "M"
  std::string ke_index;    // the unit id as received

  template <typename V>
  void Describe(V& v) {
    v.Field("yugao_image", yugao_image);
    v.Field("_audio", _audio);
    v.Field("anim_pibbon", anim_pibbon);
  }
  std::string TypeName() const override { return "NextEpisode.PBYG_Controller"; }

  // The two-digit folder number of a unit id without its leading "M"s ("5" gives "05", "12" gives "12"); "01"
  // when it is not a decimal number.
  static std::string UnitFolderNumber(std::string_view number);

 protected:
  void Start() override;

 private:
  static platform::Routine Preview(platform::Handle<PBYG_Controller> self);
};

}  // namespace NextEpisode
