#pragma once
// The letter hunt: a picture hides several letters drawn dim; a row of letter buttons offers the unit's letters.
// The game rings one hidden letter and speaks its prompt; the child presses the button of that letter. A right
// choice reveals it (explanation, large display, the child asked twice to say it); a wrong one shakes it and,
// after a pause, plays its sound with a flash, every third wrong choice in a row after a try-again voice. When
// every hidden letter is found, a review speaks each button's letter and pulses the letters that carry it, and
// the part ends with Navigator::Next.
//
// PYZT_GameSelect (in the scene) places the unit's template "PY" + nn + "/pinyinGame/PYZT_Parefabs/PYZT_" +
// Navigator::Param + ".prefab"; the template carries PYZT_GameLogic and a PYZT_Clip on every hidden letter. A
// template that does not load, or whose data break the game's rules (voice lists shorter than the letters, a
// panel without enough buttons, a hidden letter that no button names), ends the part at once (logged).
//
// Main thread only: tween sequences and every-frame steps. The menu's hear-again button outlives the scene: its
// listener goes when the controller is destroyed.

#include <memory>
#include <string>
#include <vector>

#include "games/letters/letter_game.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

namespace QEVpinyin_PinyinZhentan_1_0 {

// One hidden letter: child 0 its picture, child 1 its animator ("dong" found, "idle").
class PYZT_Clip : public platform::Component {
 public:
  static constexpr platform::Color kDim{0, 0, 0, 0.5f};
  std::string m_ID;
  platform::Handle<platform::GameObject> m_Zimu;
  platform::Handle<platform::Animator> m_ZimuAnima;
  platform::Handle<platform::Graphic> m_ZimuRender;
  platform::Sequence Td;  // the running pulse
  template <typename V>
  void Describe(V& v) {
    v.Field("m_ID", m_ID);
  }
  std::string TypeName() const override { return "QEVpinyin_PinyinZhentan_1_0.PYZT_Clip"; }

  // Found: the animator's "dong", and the picture white for good (a flash still running is stopped first).
  void DoPlayAniam();
  void DoEndAnima();
  void DoZimuLoopTandong();
  void DoEndZimuTandong();
  void FlashZimu();
  void FlashScr();
  void DoFalse();
  bool Found() const { return found_; }

 protected:
  void Awake() override;

 private:
  platform::Sequence flash_;
  bool found_ = false;
};

class PYZT_GameLogic : public platform::Component {
 public:
  std::vector<std::string> m_ButNames;
  std::vector<platform::Handle<platform::GameObject>> m_ButPanels;
  platform::Handle<platform::GameObject> m_ZimusPar;
  std::vector<platform::Handle<PYZT_Clip>> m_ZimuClips;
  std::vector<platform::Handle<platform::Button>> m_Buttons;
  platform::Handle<platform::Button> m_RePlayButton;
  platform::Handle<platform::AudioSource> m_Audio;
  std::vector<std::shared_ptr<platform::AudioClip>> m_Au_Zimus, m_Au_ZimuTars, m_Au_ZimuExplains;
  std::shared_ptr<platform::AudioClip> m_Au_Cuo, m_Au_Dui, m_Au_ReTry, m_Au_Speak, m_Au_ReSpeak;
  platform::Handle<QEVUtils_1_0::RowMajorNavi> m_RowMajorNavi;
  platform::Handle<platform::GameObject> m_SelectTip, m_BigZM;
  platform::Handle<platform::Text> m_BigZMText;
  platform::Handle<platform::GameObject> m_MicObj, m_MicBW, m_TruePar;
  std::vector<int> m_TarIndexs;
  int NowNum = 0;
  bool canButton = false;
  float STimer = 0;
  int m_ErrorCount = 0;

  template <typename V>
  void Describe(V& v) {
    v.Field("m_ButNames", m_ButNames);
    v.Field("m_ButPanels", m_ButPanels);
    v.Field("m_ZimusPar", m_ZimusPar);
    v.Field("m_Au_Zimus", m_Au_Zimus);
    v.Field("m_Au_ZimuTars", m_Au_ZimuTars);
    v.Field("m_Au_ZimuExplains", m_Au_ZimuExplains);
    v.Field("m_Au_Cuo", m_Au_Cuo);
    v.Field("m_Au_Dui", m_Au_Dui);
    v.Field("m_Au_ReTry", m_Au_ReTry);
    v.Field("m_Au_Speak", m_Au_Speak);
    v.Field("m_Au_ReSpeak", m_Au_ReSpeak);
    v.Field("m_RowMajorNavi", m_RowMajorNavi);
    v.Field("m_SelectTip", m_SelectTip);
    v.Field("m_BigZM", m_BigZM);
    v.Field("m_BigZMText", m_BigZMText);
    v.Field("m_MicObj", m_MicObj);
    v.Field("m_TruePar", m_TruePar);
  }
  std::string TypeName() const override { return "QEVpinyin_PinyinZhentan_1_0.PYZT_GameLogic"; }
  static platform::MethodTable<PYZT_GameLogic> Methods();

  void SetButs();
  void SetTarget();
  void ShowTarget();
  void ReplayAudio();
  // Bound in the template to each letter button's click, with the button's position.
  void DoPyButton(int _Index);
  void DoPD(const std::string& EntName);
  void DoTrue();
  void DoFalse();
  void DoNext(int i);
  PYZT_Clip* GetNowZimuClip() const;
  int GetNowZimuNameIndex() const;
  void SelectTipAnima();
  void DoBigZMJump();
  void DoMicJump();
  bool CanButton() const { return canButton; }
  void SetCanButton(bool value);
  // The panel index for n button letters: 4, 5, 6 and 8 letters have panels 1 to 4, any other count panel 0.
  static int PanelFor(size_t n);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::string DataProblem() const;
  platform::Sequence After(double seconds, std::function<void()> then);
  // Plays clip once over whatever plays; its length (0 for none).
  double PlayShot(const std::shared_ptr<platform::AudioClip>& clip);
  std::shared_ptr<platform::AudioClip> At(const std::vector<std::shared_ptr<platform::AudioClip>>& clips, int k) const;

  bool ended_ = false;
  games::letters::ClickListener replay_listener_;
};

// In the scene: places the unit's template.
class PYZT_GameSelect : public platform::Component {
 public:
  static constexpr const char* kFallbackFolder = "18";
  std::string TypeName() const override { return "QEVpinyin_PinyinZhentan_1_0.PYZT_GameSelect"; }
  // The template's path for the shell's unit id and this part's unit.
  static std::string TemplatePath();

 protected:
  void Start() override;
};

}  // namespace QEVpinyin_PinyinZhentan_1_0
