#pragma once
// The flash-card contest's two end displays. PreOverPanel, on the announcement, plays the win or the defeat sound
// once each time it is shown (the win sound when both images show). OverPanel, on the result panel, shows the
// winner's and the loser's figures with both points and card counts when it is shown (a winning child never shows
// the smaller score), and carries the three button actions: back to the selection screen with the card panel,
// restart, next (each a new contest).
//
// Main thread only. Both read the scene's PY_Shequ::GameController.

#include <memory>
#include <string>

#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"

namespace PY_Shequ {

class PreOverPanel : public platform::Component {
 public:
  std::shared_ptr<platform::AudioClip> win_Clip, defeat_Clip;
  platform::Handle<platform::AudioSource> audio;  // the panel's own, taken when it is shown
  platform::Handle<platform::GameObject> winObj, defeatObj;
  bool isOver = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("win_Clip", win_Clip);
    v.Field("defeat_Clip", defeat_Clip);
    v.Field("winObj", winObj);
    v.Field("defeatObj", defeatObj);
  }
  std::string TypeName() const override { return "PY_Shequ.PreOverPanel"; }

 protected:
  void OnEnable() override;
  void Update() override;
};

class OverPanel : public platform::Component {
 public:
  static constexpr const char* kContestScene = "QEV_FLASH_CARD";

  platform::Handle<platform::GameObject> peopleWin_Obj, peopleLose_Obj, computerWin_Obj, computerLose_Obj;
  platform::Handle<platform::GameObject> guang1, guang2, particle_01, particle_02;
  platform::Handle<platform::GameObject> peopleCard_Trans, computerCard_Trans;

  template <typename V>
  void Describe(V& v) {
    v.Field("peopleWin_Obj", peopleWin_Obj);
    v.Field("peopleLose_Obj", peopleLose_Obj);
    v.Field("computerWin_Obj", computerWin_Obj);
    v.Field("computerLose_Obj", computerLose_Obj);
    v.Field("guang1", guang1);
    v.Field("guang2", guang2);
    v.Field("particle_01", particle_01);
    v.Field("particle_02", particle_02);
    v.Field("peopleCard_Trans", peopleCard_Trans);
    v.Field("computerCard_Trans", computerCard_Trans);
  }
  std::string TypeName() const override { return "PY_Shequ.OverPanel"; }
  // What the buttons bind: "BackBtn", "RestartBtn", "NextBtn".
  static platform::MethodTable<OverPanel> Methods();

  void BackBtn();
  void RestartBtn();
  void NextBtn();

 protected:
  void OnEnable() override;
};

}  // namespace PY_Shequ
