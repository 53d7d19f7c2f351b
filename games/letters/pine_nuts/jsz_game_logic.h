#pragma once
// Pine-nut picking: three rounds of seven nuts, each showing a letter, hung in random slots of a tree. The mascot
// walks in, a letter is spoken, and the child presses the nut with that letter; a right nut flies to the mascot,
// a wrong one shakes and the letter is spoken again. After the third round the done flag is stored and the part
// ends with Navigator::Next.
//
// JSZ_GameLogic (one per scene) holds the rounds; JSZ_DoublePlayers holds the game's navigator and the menu's
// hear-again button; JSZ_Attribute marks each nut with its letter's voice name. Data come from the built-in table
// "Json/data_AllLetters" under the shell's unit id ("M3" without one); voices from "PY" + nn + "/Audios/AllLetters/".
// Data that break the game's rules (no such unit, fewer than seven letters or slots, a text over three characters,
// no nut template) end the part at once (logged).
//
// Main thread only. Every timed step is a tween sequence owned by the component; a pick kills the hear-again
// sequence still pending. The menu's button outlives the scene: its listener goes when the holder is destroyed.

#include <memory>
#include <string>
#include <vector>

#include "games/letters/letter_game.h"
#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_event.h"

namespace QEV_PICKPINENUTS_1_0 {

// On each nut: the voice name of its letter, which is also the letter's identity in the game.
class JSZ_Attribute : public platform::Component {
 public:
  std::string _name;
  template <typename V>
  void Describe(V& v) {
    v.Field("_name", _name);
  }
  std::string TypeName() const override { return "QEV_PICKPINENUTS_1_0.JSZ_Attribute"; }
};

// Holds the game's navigator and the menu's hear-again button.
class JSZ_DoublePlayers : public platform::Component {
 public:
  platform::UiEvent<> PlayAgain;  // the hear-again button was pressed
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMajorNavi;
  platform::Handle<QEVUtils_1_0::MultiInputHelper> multiInputHelper;
  platform::Handle<platform::Button> btn_AudioAgain;
  template <typename V>
  void Describe(V& v) {
    v.Field("rowMajorNavi", rowMajorNavi);
  }
  std::string TypeName() const override { return "QEV_PICKPINENUTS_1_0.JSZ_DoublePlayers"; }

  // btns and the hear-again button become the navigator's targets, laid out in rows; the focus goes to the first.
  void SetTargetGroup(std::vector<platform::Button*> btns, int rows);
  platform::Button* GetAgainBtn() const { return btn_AudioAgain.Get(); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  games::letters::ClickListener again_listener_;
};

class JSZ_GameLogic : public platform::Component {
 public:
  static constexpr int kRounds = 3;
  static constexpr const char* kTable = "Json/data_AllLetters";
  static constexpr const char* kFallbackKey = "M3";
  static constexpr const char* anim_Idle = "QEV_IP_pibbon_bance_bao_idle";
  static constexpr const char* anim_Walk = "QEV_IP_pibbon_bance_bao_zou";
  static constexpr const char* anim_Right = "QEV_IP_pibbon_bance_bao_dui";
  static constexpr const char* anim_NutInto = "QEV_IP_pibbon_bance_bao_jin";

  struct JsonData {
    std::string lesson;
    std::vector<std::string> list_Letter;
    std::vector<std::string> list_AudioName;
    template <typename V>
    void Describe(V& v) {
      v.Field("lesson", lesson);
      v.Field("list_Letter", list_Letter);
      v.Field("list_AudioName", list_AudioName);
    }
  };

  platform::Handle<JSZ_DoublePlayers> doublePlayer;
  platform::Handle<platform::GameObject> item;
  std::vector<platform::Handle<platform::GameObject>> itemParents;
  platform::Handle<platform::GameObject> pb;
  platform::Handle<platform::AudioSource> audioSource;
  std::shared_ptr<platform::AudioClip> clip_StartPickNuts, clip_Right, clip_Wrong, clip_PickAllNuts, clip_Walk,
      clip_NutInto, clip_ye;
  std::shared_ptr<platform::AudioClip> clip_Cur;
  std::vector<platform::Handle<platform::GameObject>> cloneNutList;
  std::vector<std::string> curLettersList;
  std::string curLetter;
  int prograss = 0;
  std::vector<platform::Vec3> pb_PosArr{{-11.5f, -3.8f, 0}, {-3.5f, -3.8f, 0}, {10.5f, -3.8f, 0}};
  int letterNumber = 7;
  std::vector<std::string> lettersList, lettersNameList;
  std::vector<platform::Vec2> arr_ImageSize{{128, 175}, {174, 238}, {215, 395}};
  std::string lessonNum;
  std::string m_AuPath, xuhao_str, param;
  float time_Clip = 0;
  bool isStartAnswer = false;
  JsonData jd;

  template <typename V>
  void Describe(V& v) {
    v.Field("doublePlayer", doublePlayer);
    v.Field("item", item);
    v.Field("itemParents", itemParents);
    v.Field("pb", pb);
    v.Field("audioSource", audioSource);
    v.Field("clip_StartPickNuts", clip_StartPickNuts);
    v.Field("clip_Right", clip_Right);
    v.Field("clip_Wrong", clip_Wrong);
    v.Field("clip_PickAllNuts", clip_PickAllNuts);
    v.Field("clip_Walk", clip_Walk);
    v.Field("clip_NutInto", clip_NutInto);
    v.Field("clip_ye", clip_ye);
  }
  std::string TypeName() const override { return "QEV_PICKPINENUTS_1_0.JSZ_GameLogic"; }
  static platform::MethodTable<JSZ_GameLogic> Methods();

  void ReadJson();
  void GetData();
  void UseData();
  void OnStart();
  void OnPlayGame();
  // Judges the nut pressed (the nut whose click this is).
  void OnClickLetter(platform::GameObject* nut);
  void OnComplete();
  void ClearGame();
  void SetGroup();
  void SetNutState(bool isCanClick);
  void SetFontSize(platform::GameObject& clone, int letterLength);
  void PB_SetState(const std::string& anim_Name);
  std::shared_ptr<platform::AudioClip> PlayAudio(std::shared_ptr<platform::AudioClip> clip, bool isLoop);
  void InitGame();
  void InitTime();

  // The shown text of a voice name (the letter at the name's first position), or "".
  std::string ShownText(const std::string& voice_name) const;
  // "PY_i" and "PY_u" stand for "PY_y" and "PY_w" when judging.
  static std::string Normalised(const std::string& voice_name);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::string DataProblem() const;
  void OnPlayAgain();
  platform::Button* ButtonOf(const platform::Handle<platform::GameObject>& nut) const;
  platform::Sequence NewSequence();

  bool ended_ = false;
  platform::Sequence again_;  // the hear-again button's sequence, until it ends or a pick cancels it
};

}  // namespace QEV_PICKPINENUTS_1_0
