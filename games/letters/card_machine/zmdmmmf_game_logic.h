#pragma once
// The syllable card machine's play: each question deals up to four initial cards and up to four final cards; an
// initial card (the machine's pick in own play, the parent's on the phone in play together) and then the child's
// final card fly into their slots, a tone wheel spins for two seconds and stops on a tone (or, in the tone-button
// layout, the child picks the tone). A syllable of the unit's table that was not found before earns its picture
// card; after the fifth card the done flag is stored and the part ends with Navigator::Next.
//
// Data come from ZMDMMMF_ReadJson; sounds, focus groups and mode changes go through ZMDMMMF_GetDesign. Syllables
// are compared by the pinyin parser's fields (initial, shown medial, shown final, tone), never by key text; table
// keys the parser cannot split or that carry no tone take no part. Data that break the game's rules (a unit missing
// from a table, no initial cards, no medials for the medial layout, finals in the tone-button layout, an unknown
// layout) end the part when play would start (logged).
//
// Main thread only. The question's steps are tween sequences owned by this component (a mode change stops only
// these, never the menu's), the wheel turns on the fixed step, the one-frame turn and the last second's wait are
// routines of this component, stopped by a restart too.

#include <memory>
#include <string>
#include <vector>

#include "games/letters/card_machine/zmdmmmf_get_design.h"
#include "games/letters/card_machine/zmdmmmf_read_json.h"
#include "platform/assets/texture.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

namespace QEV_ZNDMMMF_1_0 {

class ZMDMMMF_GameLogic : public platform::Component {
 public:
  static constexpr int kCards = 5;
  static constexpr int kDealt = 4;
  static constexpr double kSpin = 2;
  static constexpr double kFaceChange = 0.05;

  // Editor-set.
  platform::Handle<platform::GameObject> item, btns_S_Par, btns_Y_Par;
  std::vector<platform::Handle<platform::GameObject>> prograssArr, answerTypeArr, animTypeArr1, animTypeArr2;
  platform::Handle<platform::GameObject> clonePar;
  platform::Handle<ZMDMMMF_GetDesign> getDesign;
  platform::Handle<platform::GameObject> card, mask;
  platform::Handle<ZMDMMMF_ReadJson> readJson;

  // Fixed values.
  float cardMoveTime = 0.5f;
  platform::Color pressColor{200.0f / 255, 200.0f / 255, 200.0f / 255, 1};
  std::vector<std::string> voiceTextList{"voice_1", "voice_2", "voice_3", "voice_4", "voice_mark"};
  std::vector<std::string> arr_Letter_S{"j", "q", "x", "y"};
  std::vector<std::string> arr_ExplainPY{"i", "ü"};
  std::vector<std::string> arr_Explain{"explain_0", "explain_1", "explain_2"};
  int num_Start = 2;

  // State.
  std::vector<std::string> list_S, list_Y, list_MiddleLetter;
  AnswerType answerType = AnswerType::One;
  ZMDMMMF_ReadJson::Letters dic_Letter;
  std::string xuhao_str;
  PlayType playType = PlayType::Own;
  int num_AnimType = 0;
  std::string middleLetter;
  std::vector<platform::Handle<platform::Button>> btns_S, btns_Y;
  std::vector<platform::Handle<platform::GameObject>> cloneBtnList;
  std::string jointStr;
  std::string letter_Press_S, letter_Press;
  platform::Handle<platform::GameObject> cur_Ans_S, cur_Ans_Y;
  platform::Handle<platform::Image> cur_Voice_Image;
  std::vector<std::shared_ptr<platform::Sprite>> voiceSpriteList;
  bool isShowVoice = false;
  float time = 0;
  std::vector<int> sp_Index;
  std::vector<std::string> appearLetterList;
  int prograss = 0;

  template <typename V>
  void Describe(V& v) {
    v.Field("item", item);
    v.Field("btns_S_Par", btns_S_Par);
    v.Field("btns_Y_Par", btns_Y_Par);
    v.Field("prograssArr", prograssArr);
    v.Field("answerTypeArr", answerTypeArr);
    v.Field("clonePar", clonePar);
    v.Field("getDesign", getDesign);
    v.Field("animTypeArr1", animTypeArr1);
    v.Field("animTypeArr2", animTypeArr2);
    v.Field("card", card);
    v.Field("mask", mask);
    v.Field("readJson", readJson);
  }
  std::string TypeName() const override { return "QEV_ZNDMMMF_1_0.ZMDMMMF_GameLogic"; }

  void OnBtn_Y(platform::GameObject* pressed);
  void OnBtn_S(const std::string& s);
  void OnOwn();
  void ResetGame();
  // The tone indexes (0 to 3) the wheel may show for a syllable base (initial, shown medial, shown final): those
  // whose table entry has a picture, or that the table does not hold.
  std::vector<int> WheelTones(const std::string& base) const;
  // The first table entry whose parsed syllable with its tone digit is key ("hao3"), or nullptr.
  const ZMDMMMF_ReadJson::Letter* Entry(const std::string& key) const;
  // The face the wheel shows: 0 to 3 a tone's face, 4 the rest face.
  int ShownFace() const { return shown_face_; }
  bool Started() const { return started_; }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  std::string DataProblem() const;
  void Begin();
  void Init();
  void SetAnswerAreaType();
  void UseData();
  platform::GameObject* CloneObj(platform::GameObject& original, platform::GameObject* parent);
  platform::Button* NewCard(platform::GameObject* parent, const std::string& text);
  static platform::Routine Turn(ZMDMMMF_GameLogic* self, std::vector<std::string> initials);
  void InitialIntoPlace(platform::Button& picked, bool wait);
  void Fly(platform::Sequence& s, platform::GameObject* copy, platform::GameObject* slot, int layer);
  void WheelStart();
  void WheelStopAndJudge();
  void ToneJudge(platform::GameObject* pressed);
  void Judge(const std::string& key);
  void Right(std::shared_ptr<platform::AudioClip> voice, const std::string& picture);
  void Explanation();
  void OnVictory();
  void FlyAway(bool found_before);
  void NextAnswer();
  void ResetCard();
  void Highlights(bool initial, bool final);
  void ShowFace(int face);
  std::string Base() const;
  platform::Sequence NewSequence();
  void KillTheGamesTweens();
  static platform::Routine DelayNext();
  static std::string SyllableKey(const std::string& table_key, bool with_tone);

  bool started_ = false;
  bool ended_ = false;
  int shown_face_ = 4;
  platform::Vec3 card_home_;
};

}  // namespace QEV_ZNDMMMF_1_0
