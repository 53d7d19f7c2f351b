#pragma once
// The letter runner's game: the mascot runs along the two-tile track; each tile carries an obstacle and an upper
// and a lower sign with a letter. A letter is spoken twice; the child answers with Up or Down (or presses a sign).
// A right answer lets the runner jump the obstacle, a wrong one plays a sound and the same question stays, and
// reaching the obstacle without a right answer crashes the runner and starts the run again. After the tenth right
// answer the finish tile comes, the done flag is stored and the part ends with Navigator::Next.
//
// Data: the built-in table "Json/data_PB_PQ" under the shell's unit id ("M9" without one); voices from "PY" + nn +
// "/Audios/PQ/". Data that break the game's rules (no such unit, fewer than four letters, lists of unequal
// length, a letter twice) end the part at once (logged). A missing letter voice lasts 0 s.
//
// Main thread only. A question's timed steps (the prompt's second play, the wrong sound's reopening) are tween
// sequences kept by the game: a crash kills them, and the restart keeps the answers closed until the new prompt's
// second play.

#include <memory>
#include <string>
#include <vector>

#include "games/letters/letter_game.h"
#include "games/letters/letter_runner/pq_track.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"
#include "platform/ui/slider.h"

namespace QEV_PQ_1_0 {

class PQ_GameLogic : public platform::Component {
 public:
  static constexpr int kQuestions = 10;
  static constexpr const char* kTable = "Json/data_PB_PQ";
  static constexpr const char* kFallbackKey = "M9";

  struct JsonData {
    std::string lesson;
    std::vector<std::string> list_Letter;
    std::vector<std::string> list_AudioName;
    int fontSize = 0;
    template <typename V>
    void Describe(V& v) {
      v.Field("lesson", lesson);
      v.Field("list_Letter", list_Letter);
      v.Field("list_AudioName", list_AudioName);
      v.Field("fontSize", fontSize);
    }
  };

  platform::Handle<PQ_MoveBG> moveSub1, moveSub2;
  std::vector<platform::Handle<PQ_MoveBG1>> moveBG1;
  std::vector<platform::Handle<platform::Button>> btn_Arrows;
  std::vector<platform::Handle<platform::GameObject>> tran_Grounds;
  platform::Handle<PQ_Player> player;
  platform::Handle<platform::GameObject> end, end1;
  platform::Handle<platform::Slider> slider;
  platform::Handle<platform::AudioSource> audioSource;
  std::shared_ptr<platform::AudioClip> clip_Right, clip_Wrong, clip_Jump, clip_Obstacle, clip_Sad, clip_Celebrate;
  int index_Ground = 0;
  platform::Handle<platform::GameObject> tran_CurGround, tran_CurObs;
  std::string str_Cur;
  std::shared_ptr<platform::AudioClip> clip_Cur;
  bool isOnObstacke = false;
  bool isCanClickKey = false;
  std::vector<std::string> list_Letter, list_Audio;
  std::string lessonNum, xuhao_str, m_AuPath, param;
  JsonData jd;

  template <typename V>
  void Describe(V& v) {
    v.Field("moveSub1", moveSub1);
    v.Field("moveSub2", moveSub2);
    v.Field("moveBG1", moveBG1);
    v.Field("btn_Arrows", btn_Arrows);
    v.Field("tran_Grounds", tran_Grounds);
    v.Field("player", player);
    v.Field("end", end);
    v.Field("end1", end1);
    v.Field("slider", slider);
    v.Field("audioSource", audioSource);
    v.Field("clip_Right", clip_Right);
    v.Field("clip_Wrong", clip_Wrong);
    v.Field("clip_Jump", clip_Jump);
    v.Field("clip_Obstacle", clip_Obstacle);
    v.Field("clip_Sad", clip_Sad);
    v.Field("clip_Celebrate", clip_Celebrate);
  }
  std::string TypeName() const override { return "QEV_PQ_1_0.PQ_GameLogic"; }

  void ReadJson();
  void GetData();
  void InitGame();
  void BGState(bool isMove);
  void SetGBNumber(float num);
  void OnSubject();
  std::shared_ptr<platform::AudioClip> GetAudioClip(const std::string& letter);
  void PlayLetterClip(std::shared_ptr<platform::AudioClip> clip, bool isLoop);
  std::shared_ptr<platform::AudioClip> PlayClip(std::shared_ptr<platform::AudioClip> clip, bool isLoop);
  void CurBtnsState(bool isCanClick);
  void OnClickArrow(platform::GameObject* click);
  void OnRight();
  void OnWrong();
  void ChangeLetter(platform::GameObject& t);
  void OnJump(const std::string& o);
  void OnRushObstacle(const std::string& o);
  void OnSucceed();
  void ReStart();

  // The sign of a tile: 0 upper, 1 lower; nullptr when the tile has none.
  static platform::GameObject* Sign(platform::GameObject* tile, int which);
  static std::string SignText(platform::GameObject* sign);

 protected:
  void Start() override;
  void Update() override;

 private:
  std::string DataProblem() const;
  void ShowOneObstacle(platform::GameObject* tile);
  platform::Sequence QuestionSequence();
  void KillQuestion();

  bool ended_ = false;
  std::vector<platform::Sequence> question_;  // the running question's timed steps
};

}  // namespace QEV_PQ_1_0
