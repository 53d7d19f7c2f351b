#pragma once
// The photo completion game: each question shows a word in characters and its pinyin with one part replaced by
// "_" (the initial, the final or a medial); three buttons offer the missing part and two others, and the word is
// heard. A right answer completes the pinyin and a camera takes the word's photo (shutter, flash, the photo fading
// in, the pinyin spoken); a wrong one shakes the button and lets the child try again. After the last word the part
// ends with Navigator::Next.
//
// OYCAMERA_GameSelect (in the scene) places the unit's template "PY" + nn + "/" + m_ParfabPath + m_ParfabNameTip +
// Navigator::Param + ".prefab"; the template carries OYCAMERA_GameLogic with the unit's words and the feedback
// component (OYCAMERA_Fankui1) reached through IFankui. A template that does not load, or words that break the
// game's rules (fewer words than questions, a pinyin without two parts, pools without two names besides an
// answer), end the part at once (logged). Answers are judged by their texts; each word advances once.
//
// Main thread only: tween sequences. The menu's hear-again button outlives the scene: its listener goes when the
// controller is destroyed.

#include <memory>
#include <string>
#include <vector>

#include "games/letters/letter_game.h"
#include "navigation/row_major_navi.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"

namespace QEVpinyin_PinyinCamera_1_0 {

class OYCAMERA_GameLogic;

// The feedback of an answer; the argument is the word's m_ID.
class IFankui {
 public:
  virtual ~IFankui() = default;
  virtual void DoTrue(int _index) = 0;
  virtual void DoFalse(int _index) = 0;
};

class OYCAMERA_Fankui : public platform::Component, public IFankui {
 public:
  platform::Handle<OYCAMERA_GameLogic> m_Controller;
  platform::Handle<platform::AudioSource> m_Audio;
  std::string TypeName() const override { return "QEVpinyin_PinyinCamera_1_0.OYCAMERA_Fankui"; }
  static platform::MethodTable<OYCAMERA_Fankui> Methods();
  void DoTrue(int) override {}
  void DoFalse(int) override {}
  // Forwards to the controller (for template bindings).
  void DoNext();

 protected:
  void Awake() override;
};

// The photo: shutter, flash, the word's photo fading in and its pinyin spoken, then the controller's DoNext.
class OYCAMERA_Fankui1 : public OYCAMERA_Fankui {
 public:
  platform::Handle<platform::GameObject> ZaopianAnima, ZaopianObj;
  std::vector<std::shared_ptr<platform::Sprite>> m_ZaopianSprite;
  platform::Handle<platform::Image> m_SPRender;
  platform::Handle<platform::GameObject> m_CameraTouch;
  std::shared_ptr<platform::AudioClip> m_KuaimenClip;
  std::vector<std::shared_ptr<platform::AudioClip>> m_PinyinClips;
  template <typename V>
  void Describe(V& v) {
    v.Field("ZaopianAnima", ZaopianAnima);
    v.Field("ZaopianObj", ZaopianObj);
    v.Field("m_ZaopianSprite", m_ZaopianSprite);
    v.Field("m_SPRender", m_SPRender);
    v.Field("m_CameraTouch", m_CameraTouch);
    v.Field("m_KuaimenClip", m_KuaimenClip);
    v.Field("m_PinyinClips", m_PinyinClips);
  }
  std::string TypeName() const override { return "QEVpinyin_PinyinCamera_1_0.OYCAMERA_Fankui1"; }
  static platform::MethodTable<OYCAMERA_Fankui1> Methods();
  void DoTrue(int _index) override;
  void DoFalse(int) override {}
};

class OYCAMERA_GameLogic : public platform::Component {
 public:
  // One word of the game.
  struct Targets {
    int m_ID = 0;
    std::string m_TargetName;
    std::vector<int> m_TargetIndexs;  // computed: [position of part 0 in m_Tar1Names, of part 1 in m_Tar2Names]
    std::string m_PinyinName;         // part 0 "," part 1; a space in part 0 marks a medial, then part 1
    std::shared_ptr<platform::AudioClip> m_PinyinAudio;
    template <typename V>
    void Describe(V& v) {
      v.Field("m_ID", m_ID);
      v.Field("m_TargetName", m_TargetName);
      v.Field("m_PinyinName", m_PinyinName);
      v.Field("m_PinyinAudio", m_PinyinAudio);
    }
  };

  platform::Handle<QEVUtils_1_0::RowMajorNavi> m_RowMajorNavi;
  std::vector<platform::Handle<platform::GameObject>> ButtonsObjs;
  platform::Handle<platform::Slider> m_JinduSlider;
  std::vector<std::string> m_Tar1Names, m_Tar2Names;
  int TargetCount = 3;
  std::vector<Targets> m_TargetKU;
  platform::Handle<platform::Text> m_Text, m_HzText;
  std::vector<platform::Handle<platform::Text>> m_ButtonTexts;
  std::shared_ptr<platform::AudioClip> m_Au_Good, m_Au_Bad, m_Au_NpcBad;
  platform::Handle<platform::GameObject> m_FankuiOBJ;

  platform::Handle<platform::Button> m_ReButton;
  std::vector<Targets> m_Targets;
  int NowNum = 0;
  std::vector<platform::Handle<platform::GameObject>> m_ButtonTrans;
  platform::Handle<platform::AudioSource> m_Audio;
  IFankui* m_Fankui = nullptr;
  int m_TrueAns = 0;
  int NowTR = 0;
  std::vector<std::string> ButtonsName;
  bool IsJiemu = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("m_RowMajorNavi", m_RowMajorNavi);
    v.Field("ButtonsObjs", ButtonsObjs);
    v.Field("m_JinduSlider", m_JinduSlider);
    v.Field("m_Tar1Names", m_Tar1Names);
    v.Field("m_Tar2Names", m_Tar2Names);
    v.Field("TargetCount", TargetCount);
    v.Field("m_TargetKU", m_TargetKU);
    v.Field("m_Text", m_Text);
    v.Field("m_HzText", m_HzText);
    v.Field("m_ButtonTexts", m_ButtonTexts);
    v.Field("m_Au_Good", m_Au_Good);
    v.Field("m_Au_Bad", m_Au_Bad);
    v.Field("m_Au_NpcBad", m_Au_NpcBad);
    v.Field("m_FankuiOBJ", m_FankuiOBJ);
  }
  std::string TypeName() const override { return "QEVpinyin_PinyinCamera_1_0.OYCAMERA_GameLogic"; }
  static platform::MethodTable<OYCAMERA_GameLogic> Methods();

  // An answer button was pressed (bound in the template).
  void DoButton(int _Index);
  // The current word is done (the feedback's sequence ends here); taken once per word.
  void DoNext();
  void playTargetAudio();
  bool CanTouch() const { return canTouch_; }
  void SetCanTouch(bool value);
  // Shows the word m_Targets[NowNum]: its gap, its three buttons, its voice.
  void ShowTarget();
  // The answer of the current word.
  const std::string& Answer() const { return answer_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::string DataProblem() const;
  void Begin();
  void Replay();
  void Right(int i);
  void Wrong(int i);
  platform::Sequence After(double seconds, std::function<void()> then);
  static int LastPosition(const std::vector<std::string>& pool, const std::string& name);

  bool canTouch_ = false;
  bool ended_ = false;
  bool awaiting_next_ = false;  // the current word was answered right and waits for its DoNext
  std::string answer_;
  games::letters::ClickListener replay_listener_;
};

}  // namespace QEVpinyin_PinyinCamera_1_0

namespace QEV_GameSelect_1_0 {

// In the scene: places the unit's template of the photo game.
class OYCAMERA_GameSelect : public platform::Component {
 public:
  static constexpr const char* kFallbackFolder = "18";
  std::string m_ParfabPath;
  std::string m_ParfabNameTip;
  template <typename V>
  void Describe(V& v) {
    v.Field("m_ParfabPath", m_ParfabPath);
    v.Field("m_ParfabNameTip", m_ParfabNameTip);
  }
  std::string TypeName() const override { return "QEV_GameSelect_1_0.OYCAMERA_GameSelect"; }
  std::string TemplatePath() const;

 protected:
  void Start() override;
};

}  // namespace QEV_GameSelect_1_0
