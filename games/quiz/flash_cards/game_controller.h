#pragma once
// The pinyin flash-card contest ("QEV_FLASH_CARD"): ten questions, each a word in Chinese characters that is spoken
// and offered with two tone-marked spellings, against a simulated opponent (the computer). Whoever is first with the
// right spelling wins the word's card: the child by picking it (the question panel, question_panel.h), the computer
// when its clock for the question runs out, sooner the further the contest has gone. Both sides earn points for
// speed. Won cards are added to the per-user "cards"; the stored question position "current_index" moves on by 5
// after each contest. After the tenth question an announcement and a result panel follow (end_panels.h); the back
// key, like the result panel's back button, returns to the selection screen with its card panel open.
//
// Timing: the computer's clock runs every frame; the dial's countdown, the moving-on watches and the end sequence's
// start run at fixed steps (50 a second); the rest are timers and routines on the controller, which end with it.
// The dial counts in single precision: "4" shows after 51 steps (1.02 s), "1" after 204 (4.08 s) and "0" one
// second after "1" first showed.
//
// The contest reads ten consecutive entries of the table from its start position; a stored position that is
// missing, not a number, negative or leaves fewer than ten entries starts at entry 0. A table without ten usable
// entries sends the child back to the selection screen.
//
// Main thread only. Reached by its panels through _instance.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "navigation/row_major_navi.h"
#include "platform/anim/animator.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/routine/routine.h"
#include "platform/rx/disposable.h"
#include "platform/scene/component.h"
#include "platform/scene/document.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/task/frame_scheduler.h"
#include "platform/ui/graphic.h"

namespace PY_Shequ {

class GameController : public platform::Component {
 public:
  static constexpr const char* kTable = "Json/data_shequ";
  static constexpr const char* kVoiceFolder = "common/Audios/pk/";
  static constexpr const char* kClass = "class_pk";
  static constexpr const char* kRootScene = "RootScene";
  static constexpr int kQuestions = 10;
  static constexpr float kStepFill = 0.1f;
  // What the dial adds per fixed step, over `seconds`: the single-precision value just below 0.1.
  static constexpr float kDialStep = 0.099999994f;

  // The scene's controller while it lives.
  static inline platform::Handle<GameController> _instance;

  // ---- editor-set
  platform::Handle<platform::Image> progress_FillImg, people_FillImg, computer_FillImg;
  platform::Handle<platform::GameObject> peopleHeadPortrait_Trans, computerHeadPortrait_Trans;
  platform::Handle<platform::GameObject> parentTrans;
  std::shared_ptr<platform::ObjectTemplate> questionPanelObj;
  std::vector<std::shared_ptr<platform::Sprite>> score_spr;  // the pictures of 3, 5 and 10 points
  platform::Handle<platform::Image> upPeople_Score, upComputer_Score;
  platform::Handle<platform::GameObject> yanhua_Obj;
  std::shared_ptr<platform::AudioClip> good_Clip, wroung_Clip;
  platform::Handle<platform::GameObject> OverPanel_Obj, OverPanel_Bg, PreOverPanel_Obj;
  platform::Handle<platform::GameObject> winImg_Obj, defeatImg_Obj, win_guangObj, win_effect, defeat_effect;
  platform::Handle<platform::GameObject> pointer;
  platform::Handle<platform::GameObject> anim_HeBin;
  platform::Handle<platform::Text> daojishi_Text;
  platform::Handle<platform::Text> people_te, computer_te;
  platform::Handle<platform::Animator> peolpe_cardAnim, computer_cardAnim;
  std::shared_ptr<platform::AudioClip> jiafen_clip, shuoming_clip, kaishi_clip, jiayou_clip, duifang_clip,
      getfirstcard_clip;
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMajorNavi;
  int seconds = 5;

  // ---- the table
  std::vector<std::string> currentCode_Lis, currentWord_Lis, right_lis, wroung_lis, audioClip_Lis;
  std::vector<std::shared_ptr<platform::AudioClip>> audioclips_Lis;
  int biao_count = 0;

  // ---- state
  std::vector<platform::Handle<platform::AudioSource>> audioSources;  // 0: voices and effects, 1: the jingle
  std::string result_str = "chi";
  bool peopleWin = false, computerWin = false;
  bool peopleIsInputTrue = false;
  bool PeopleIsWin = false;
  int peopleCard_Num = 0, computerCard_Num = 0;
  int people_score = 0, computer_score = 0;
  float daojishi_Time = 5;
  float temp_timer = 0;
  float daojishi_time = 5;
  bool isInit = false;
  int huihe = 1;
  bool IsOver = false;
  bool canInit = false;
  bool isFirst = true;
  std::vector<std::string> data_card{""};
  int current_index = 0;
  std::string tempStr_Index;
  platform::Disposable myCurrentStream;

  template <typename V>
  void Describe(V& v) {
    v.Field("progress_FillImg", progress_FillImg);
    v.Field("people_FillImg", people_FillImg);
    v.Field("computer_FillImg", computer_FillImg);
    v.Field("peopleHeadPortrait_Trans", peopleHeadPortrait_Trans);
    v.Field("computerHeadPortrait_Trans", computerHeadPortrait_Trans);
    v.Field("parentTrans", parentTrans);
    v.Field("questionPanelObj", questionPanelObj);
    v.Field("score_spr", score_spr);
    v.Field("upPeople_Score", upPeople_Score);
    v.Field("upComputer_Score", upComputer_Score);
    v.Field("yanhua_Obj", yanhua_Obj);
    v.Field("good_Clip", good_Clip);
    v.Field("wroung_Clip", wroung_Clip);
    v.Field("OverPanel_Obj", OverPanel_Obj);
    v.Field("OverPanel_Bg", OverPanel_Bg);
    v.Field("PreOverPanel_Obj", PreOverPanel_Obj);
    v.Field("winImg_Obj", winImg_Obj);
    v.Field("defeatImg_Obj", defeatImg_Obj);
    v.Field("win_guangObj", win_guangObj);
    v.Field("win_effect", win_effect);
    v.Field("defeat_effect", defeat_effect);
    v.Field("pointer", pointer);
    v.Field("anim_HeBin", anim_HeBin);
    v.Field("daojishi_Text", daojishi_Text);
    v.Field("people_te", people_te);
    v.Field("computer_te", computer_te);
    v.Field("peolpe_cardAnim", peolpe_cardAnim);
    v.Field("computer_cardAnim", computer_cardAnim);
    v.Field("jiafen_clip", jiafen_clip);
    v.Field("shuoming_clip", shuoming_clip);
    v.Field("kaishi_clip", kaishi_clip);
    v.Field("jiayou_clip", jiayou_clip);
    v.Field("duifang_clip", duifang_clip);
    v.Field("getfirstcard_clip", getfirstcard_clip);
    v.Field("rowMajorNavi", rowMajorNavi);
    v.Field("seconds", seconds);
  }
  std::string TypeName() const override { return "PY_Shequ.GameController"; }
  // What the scene may bind: "AgainGame".
  static platform::MethodTable<GameController> Methods();

  // Reads the table's entries into the column lists and loads their voices; false (logged) without a usable table.
  bool ReadData();
  void Register();
  void PreInit();
  // Shows the next question.
  void Init();
  void ComputerWin(const std::string& num);
  void PeopleWin();
  static int GetScore(const std::string& num);
  void ShowJiaFen(const std::string& who, int score);
  void ShowScore(platform::GameObject* trans, float delayTimer, float showTime);
  void ShowFireworks();
  void FuncWin();
  void PlaySound(std::shared_ptr<platform::AudioClip> cur_clip);
  void DelayTime(float timer, std::function<void()> func);
  void TweenPosition(platform::GameObject& trans, platform::Vec3 target, float duration);
  void AgainGame();

  // The bar fill that a points key adds (0 for a key worth nothing).
  static float FillOf(const std::string& num);
  // The start position that a stored position text gives for a table of `entries` entries: the text read as a
  // number v, then v for v < 9 and v - 5 otherwise (with_wrap: the contest's own start) or v - 5 for v > 8 (the
  // intro dialog's action); 0 when there is no usable number or fewer than ten entries would follow it.
  static int StartPosition(const std::string& stored, int entries, bool from_dialog);
  // Whether the contest has left for the selection screen.
  bool Leaving() const { return leaving_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  platform::Routine PreInitRoutine();
  platform::Routine PlayJiaFen();
  platform::Routine CardAnim(platform::Handle<platform::Text> counter, platform::Handle<platform::Animator> animator);
  platform::Routine ShowScoreRoutine(platform::Handle<platform::GameObject> flash, float delayTimer, float showTime);
  platform::Routine Later(double seconds, std::function<void()> then);

  void StartCountdown();
  void CountdownStep(float& angle);
  void ComputerClock();
  void ArmPeopleWatch();
  void ArmComputerWatches();
  void Watch(std::function<bool()> condition, bool fireworks);
  void CancelWatches();
  void FocusResultButtons(bool enable);
  void StartEndSequence();
  void AdvanceStoredPosition();
  void ReadStoredPosition(std::function<void(const std::string&)> then);
  void LeaveForSelection();
  void DialogOk();
  void Shown(platform::GameObject* object, bool shown);
  platform::AudioSource* Source(size_t index) const;
  std::string CountdownText() const;

  bool position_loaded_ = false;
  bool leaving_ = false;
  bool end_armed_ = false;
  platform::ScheduledWork zero_timer_;  // the dial's "0", one per question
  std::vector<platform::ScheduledWork> watches_;
  std::vector<platform::ScheduledWork> fixed_work_;
};

}  // namespace PY_Shequ
