#pragma once
// The gold-mine claw: a claw swings on a rope from a pivot over five labelled nuggets; each round a voice (and a
// part of a syllable, or nothing) asks for the missing part, and the child shoots the claw at the nugget that
// carries it. A right nugget rides up and flies to the basket; a wrong one or a miss sends the claw back empty.
// Six rounds make a play, then the part ends with Navigator::Next.
//
// WJK_GameLogic holds the rounds and the claw's three every-frame behaviours (swing, descent, return); the claw
// carries MJK_Zhuagou, which hears the 2D trigger notices of the claw's collider after each physics step; every
// nugget carries MJK_Gold. Data: the built-in table "Json/Data_QEVPY_WJK.json" under Navigator::Param (the
// scene's m_JsonName without it); voices from "PY" + nn + "/Audios/WJK_Audio/". Data that break the game's rules
// (no such unit, fewer questions than rounds, lists of unequal length, no nugget template or layout) end the part
// at once (logged).
//
// Units: world units and seconds; angles in degrees about the screen axis. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "games/letters/letter_game.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/animator.h"
#include "platform/anim/renderers.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/component.h"
#include "platform/scene/document.h"
#include "platform/tween/tween.h"

namespace QEVpinyin_Wajinkuang_1_0 {

class WJK_GameLogic;

// One question set of a unit: comma-separated lists, entry i of each belonging to question i.
struct Data_WJK {
  std::string ID;
  std::string NameArray;
  std::string AudioArray;
  std::string QuaArray;  // " " alone: no question text
  std::string AnsArray;
  int Count = 0;
  std::string AudioPath;
  template <typename V>
  void Describe(V& v) {
    v.Field("ID", ID);
    v.Field("NameArray", NameArray);
    v.Field("AudioArray", AudioArray);
    v.Field("QuaArray", QuaArray);
    v.Field("AnsArray", AnsArray);
    v.Field("Count", Count);
    v.Field("AudioPath", AudioPath);
  }
};

// A nugget: its label, the text that shows it, the container it was made in and its collider.
class MJK_Gold : public platform::Component {
 public:
  std::string m_IDName;
  platform::Handle<platform::Text> m_ShowText;
  platform::Handle<platform::GameObject> m_StarTrans;
  platform::Handle<platform::Collider2D> m_Collider;
  template <typename V>
  void Describe(V& v) {
    v.Field("m_ShowText", m_ShowText);
  }
  std::string TypeName() const override { return "QEVpinyin_Wajinkuang_1_0.MJK_Gold"; }

  void SetIDName(const std::string& _name);
  // A wrong hook: four small moves left and right, ending where it began.
  void DoSway();
  // A right catch at home: back under its container, then to the basket, shrinking, and gone.
  void DoGoBasket();

  static constexpr platform::Vec3 kBasket{-4.5f, 4, 0};

 protected:
  void Awake() override;
};

// The claw's hook: the contact handler of the claw's trigger.
class MJK_Zhuagou : public platform::Component, public platform::TriggerListener2D {
 public:
  platform::Handle<WJK_GameLogic> m_Controller;
  std::string m_NeedStr;
  std::string TypeName() const override { return "QEVpinyin_Wajinkuang_1_0.MJK_Zhuagou"; }
  void OnTriggerEnter2D(platform::Collider2D& other) override;
  void OnTriggerExit2D(platform::Collider2D&) override {}

 protected:
  void Awake() override;
};

class WJK_GameLogic : public platform::Component {
 public:
  static constexpr const char* kTable = "Json/Data_QEVPY_WJK.json";
  static constexpr int kNuggets = 5;
  static constexpr float kMissDepth = -10;

  // ---- rounds
  std::string m_AuPath;
  std::string m_TargetAstring;
  std::vector<std::optional<std::string>> m_TargetAs;  // absent: no question text
  std::string m_TargetBstring;
  std::vector<std::string> m_TargetBs;
  std::string m_TargetPYstring;
  std::vector<std::string> m_TargetPYs;
  std::string m_TargetAustring;
  std::vector<std::shared_ptr<platform::AudioClip>> m_TargetAudioClips;
  std::vector<platform::Handle<platform::GameObject>> m_ZSTips;
  platform::Handle<platform::AudioSource> m_Audio;
  std::vector<std::string> m_AddSMKu{"b", "p", "m", "f", "d", "t", "n", "l"};
  std::vector<std::string> m_AddYMKu{"ā", "á", "ǎ", "ō", "ó", "ǒ", "ò",  "ē",  "é",  "ě",  "è",  "ī",  "í",
                                     "ǐ", "ì", "ū", "ú", "ǔ", "ù", "üē", "üé", "üě", "üè", "āo", "áo", "ǎo"};
  int m_TarCount = 6;
  std::vector<platform::Handle<MJK_Gold>> m_Golds;
  std::vector<int> m_TarIndexs;
  int NowNum = 0;
  std::vector<std::string> m_TarKU_SM, m_TarKu_YM;
  std::vector<platform::Handle<platform::GameObject>> GoldPoss;
  platform::Handle<platform::GameObject> m_GoldPar;
  std::shared_ptr<platform::ObjectTemplate> m_GoldObj;
  platform::Handle<platform::Text> m_TarText;
  float m_rePlayTimer = 0;
  bool m_CanPlayAudio = false;
  platform::Handle<QEVUtils_1_0::RowMajorNavi> m_RowMajorNavi;
  std::string xuhao_str;
  std::string param;
  std::string m_JsonName;
  bool IsCanTouch = true;

  // ---- claw
  platform::Handle<platform::GameObject> m_ZhuaGouLizi, m_ZhuaGouLiziKaca;
  platform::Handle<platform::Animator> m_AnimaZhua, m_AnimaNPC;
  platform::Handle<platform::AudioSource> m_NPCAudio;
  std::shared_ptr<platform::AudioClip> m_Au_GoodNPC, m_Au_BadNPC;
  platform::Handle<platform::GameObject> m_RotPos;
  float m_RotSP = 1;
  float m_MoveSP = 1;
  platform::Handle<platform::GameObject> m_ZhuagouTar;
  platform::Handle<MJK_Zhuagou> m_Zhuagou;
  platform::Handle<platform::LineRenderer> m_LineRen;
  bool Rot_R = true;
  bool isTrue = false;
  bool IsZhua = false;
  bool IsGoBack = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("m_ZSTips", m_ZSTips);
    v.Field("m_Audio", m_Audio);
    v.Field("m_TarCount", m_TarCount);
    v.Field("GoldPoss", GoldPoss);
    v.Field("m_GoldPar", m_GoldPar);
    v.Field("m_GoldObj", m_GoldObj);
    v.Field("m_TarText", m_TarText);
    v.Field("m_RowMajorNavi", m_RowMajorNavi);
    v.Field("m_JsonName", m_JsonName);
    v.Field("m_ZhuaGouLizi", m_ZhuaGouLizi);
    v.Field("m_ZhuaGouLiziKaca", m_ZhuaGouLiziKaca);
    v.Field("m_AnimaZhua", m_AnimaZhua);
    v.Field("m_AnimaNPC", m_AnimaNPC);
    v.Field("m_NPCAudio", m_NPCAudio);
    v.Field("m_Au_GoodNPC", m_Au_GoodNPC);
    v.Field("m_Au_BadNPC", m_Au_BadNPC);
    v.Field("m_RotPos", m_RotPos);
    v.Field("m_RotSP", m_RotSP);
    v.Field("m_MoveSP", m_MoveSP);
    v.Field("m_ZhuagouTar", m_ZhuagouTar);
    v.Field("m_LineRen", m_LineRen);
  }
  std::string TypeName() const override { return "QEVpinyin_Wajinkuang_1_0.WJK_GameLogic"; }
  static platform::MethodTable<WJK_GameLogic> Methods();

  void DoGetJson();
  void SetTarget();
  void ShowTarget();
  static bool EstIsShengmu(const std::optional<std::string>& _Zimu);
  int GetNowNum() const;
  void DoRePlayAudio();
  void replay() { DoRePlayAudio(); }
  void DoShot();
  void DoTrue();
  void DoFalse();
  void DoGoBackTrue();
  void DoGoBackFalse();
  void DoNPCIdle();
  void DoNPCKaixin();
  void DoNPCShangxin();
  // The pivot's angle about the screen axis, 0 to 360.
  float PivotAngle() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  std::string DataProblem() const;
  void DoZhuagouRot(double dt);
  void DoZhua(double dt);
  void DoGoBack(double dt);
  void RoundAdvance();
  void SetRope(bool out);
  void PlayReaction(bool right);

  bool ended_ = false;
  bool data_ok_ = false;
  Data_WJK data_;
};

}  // namespace QEVpinyin_Wajinkuang_1_0
