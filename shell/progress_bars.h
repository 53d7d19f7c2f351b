#pragma once
// The two progress bars the menu object "progressbar" may carry, both called by name through its dispatcher
// ("DoShowStar"). Main thread only.
//
// JinDuTiao_Controller: a row of five dots; dot d shows its filled mark (child 0) for d < index and its
// current mark (child 1) for d = index.
//
// JindutiaoController: a bar of stars that grows star by star (StartJianju canvas units a star, height 41.03)
// and ends in a celebration: the stars fly in jumps into the big star, which then pulses. DoShowStar(n) marks
// stars 0 to n and pulses star n; the last star starts the celebration (DoWin) instead of the star sound. An
// n outside 0 to StarCount - 1 only clears the bar. DoSetStartCount rebuilds the star row from its first
// star.

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"

class JinDuTiao_Controller : public platform::Component {
 public:
  static constexpr int kDots = 5;
  platform::Handle<platform::GameObject> jindu_dian;  // the row of dots
  int32_t index = 0;                                  // the current dot

  template <typename V>
  void Describe(V& v) {
    v.Field("jindu_dian", jindu_dian);
    v.Field("index", index);
  }
  std::string TypeName() const override { return "JinDuTiao_Controller"; }
  static platform::MethodTable<JinDuTiao_Controller> Methods();

  void DoShowStar(int i);
  void DoAddStar();
  void DoClearAll();
};

class JindutiaoController : public platform::Component {
 public:
  static constexpr float kBarHeight = 41.03f;

  int32_t StarCount = 3;
  platform::Handle<platform::GameObject> StarObj;  // the star template, first child of the star row
  platform::Handle<platform::GameObject> Bar;
  platform::Handle<platform::GameObject> BigStar;
  platform::Handle<platform::GameObject> EndBar;
  platform::Handle<platform::AudioSource> m_audio;
  std::shared_ptr<platform::AudioClip> m_Audio_ShowStartClip;  // one star, and the big star
  std::shared_ptr<platform::AudioClip> m_Audio_WinStarFly;
  platform::Handle<platform::GameObject> WinStart;               // template of a flying star
  platform::Handle<platform::GameObject> AllStartParent;         // what shows while the stars show
  float StartJianju = 50;                                        // star spacing and bar growth per star (canvas units)
  float StartSpeed = 0.5f;                                       // jump power of a flying star
  std::vector<platform::Handle<platform::GameObject>> StarList;  // a star's mark is its child 0
  platform::Handle<platform::GameObject> WinStartParent;

  template <typename V>
  void Describe(V& v) {
    v.Field("StarCount", StarCount);
    v.Field("StarObj", StarObj);
    v.Field("Bar", Bar);
    v.Field("BigStar", BigStar);
    v.Field("EndBar", EndBar);
    v.Field("m_audio", m_audio);
    v.Field("m_Audio_ShowStartClip", m_Audio_ShowStartClip);
    v.Field("m_Audio_WinStarFly", m_Audio_WinStarFly);
    v.Field("WinStart", WinStart);
    v.Field("AllStartParent", AllStartParent);
    v.Field("StartJianju", StartJianju);
    v.Field("StartSpeed", StartSpeed);
    v.Field("StarList", StarList);
    v.Field("WinStartParent", WinStartParent);
  }
  std::string TypeName() const override { return "JindutiaoController"; }
  static platform::MethodTable<JindutiaoController> Methods();

  void DoShowStar(int Num);
  void DoClearAll();
  void DoWin();
  void DoSetStartCount(int count);

 private:
  void SetBarWidth(float width);
  void ShowAllOfParent(bool shown);
  void PlayOnce(const std::shared_ptr<platform::AudioClip>& clip);
  void FlyStars();
  void ShowBigStar();
};
