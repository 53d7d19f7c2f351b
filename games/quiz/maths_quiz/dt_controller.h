#pragma once
// The maths picture quiz, one lesson part: each question is read aloud and shown as a text with two pictures, and
// the child presses the right picture with the remote. Round 1 asks every question of the unit against a clock and
// earns one to three stars; round 2 asks again, without a clock, what was wrong or too late; round 3 goes through
// what is still wrong category by category, after a spoken reflection, each question until it is answered right.
// Every finished quiz earns the unit's diamond; then the part ends with Navigator::Next. Round 1's answers are
// stored as the unit's answer record (answer_record.h), read again by round 2, the retry page and the summary page.
//
// The quiz starts by itself when its scene starts, or at the intro dialog's OK when the shell shows the dialog
// (which holds the keys until then). A unit whose table entry breaks the table's rules ends the part at once.
//
// A question is decided once: by the first press on an option while the options are open, or by its time running
// out; a press is judged by the side the right picture was dealt to, never by comparing pictures (two pictures
// that failed to load are both nothing).
//
// Main thread only. Units: seconds of scaled engine time. Every sequence is a routine on the controller and ends
// with it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "games/quiz/maths_quiz/answer_record.h"
#include "games/quiz/maths_quiz/quiz_table.h"
#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/animator.h"
#include "platform/anim/renderers.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"

namespace QEV_Math_Dati_1_0 {

// The still-wrong questions of one category for round 3, parallel lists in quiz order.
struct LeiBieGroup {
  int leibie_index_now = 0;  // the category, from 0
  std::vector<std::string> tigan_str_list_leibie;
  std::vector<std::shared_ptr<platform::AudioClip>> tigan_clip_list_leibie;
  std::vector<std::shared_ptr<platform::Sprite>> true_sprite_list_leibie;
  std::vector<std::shared_ptr<platform::Sprite>> left_sprite_list_leibie;
  std::vector<std::shared_ptr<platform::Sprite>> right_sprite_list_leibie;
  std::vector<int> _cuoti_xuhao_leibie;
  std::vector<bool> right_is_left_leibie;  // the right picture is on the left

  size_t Count() const { return tigan_str_list_leibie.size(); }
};

class DT_Controller : public platform::Component {
 public:
  enum class DaTiNumber { First = 0, Second = 1, Thirt = 2 };

  static constexpr const char* kTable = "Json/data_chuangguan";
  static constexpr const char* kGame = "maths quiz";
  static constexpr int kOverviewRows = 9;
  static constexpr float kAlarmVolume = 0.6f;

  // ---- editor-set
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMajorNavi;  // over the two options
  platform::Handle<platform::AudioSource> _audio;
  std::shared_ptr<platform::AudioClip> _clip_tiaozhan, _clip_du, _clip_bu, _clip_da;
  platform::Handle<platform::GameObject> daojishi_Panel, daojishi;
  platform::Handle<platform::Animator> daojishi_anim;
  platform::Handle<platform::Text> tibiao_text, tigan_text;
  // child 0 the left option, child 1 the right one; an option's child 0 shows its picture, child 1 is a marker,
  // child 2 round 3's tick, child 3 holds the wrong-answer (0) and right-answer (1) frames
  platform::Handle<platform::GameObject> xuanxiang_Panel;
  platform::Handle<platform::GameObject> zhezhaoPanel;  // while shown no option can be pressed
  platform::Handle<platform::GameObject> naozhong;      // the clock; child 0 shows the seconds
  std::vector<std::string> kecheng_name_list;           // unit ids, parallel to zuanshi_name_list
  std::vector<std::shared_ptr<platform::Sprite>> zuanshi_name_list;
  platform::Handle<platform::SpriteRenderer> zuanshi;                 // its parent is the diamond display
  std::vector<platform::Handle<platform::GameObject>> shou_pos_list;  // entry 0: the focus of rounds 2 and 3
  std::shared_ptr<platform::AudioClip> _clip_tishi01, _clip_tishi02, _clip_xingxing, _clip_bad, _clip_baoshi;
  std::vector<std::shared_ptr<platform::AudioClip>> _zuanshi_clip_list;  // 0: a device's first diamond
  platform::Handle<platform::GameObject> zhanshi_Panel;
  platform::Handle<platform::GameObject> shuzi_group;  // child n: the number n
  platform::Handle<platform::GameObject> mengban_Panel;
  platform::Handle<platform::GameObject> reqiqiu;  // children 2 to 4 carry the three stars' sprite renderers
  platform::Handle<platform::GameObject> bgPanel3;
  // row r: child 0/0/0 number, 0/0/1 question text, 0/1/0/0 left image, 0/1/1/0 right image
  platform::Handle<platform::GameObject> cuo_show_group;

  // ---- state of round 1
  DaTiNumber dati_number = DaTiNumber::First;
  std::string param;
  std::string xuhao_str;
  std::string lesson_index;
  int ti_all_index = 10;
  std::vector<std::string> tigan_str_list;
  std::vector<std::shared_ptr<platform::AudioClip>> tigan_clip_list;
  std::vector<std::shared_ptr<platform::Sprite>> true_sprite_list;
  std::vector<std::shared_ptr<platform::Sprite>> xuanxiang_sprite_list;  // wrong, then right, per question
  std::vector<std::shared_ptr<platform::Sprite>> left_sprite_list, right_sprite_list;
  std::vector<float> jishi_time_list;
  std::vector<int> shijian_duan_list;
  int jishi_index = 0;
  std::vector<int> _leibie_index_list;
  int fansi_fenge_index = 1;
  std::vector<std::shared_ptr<platform::AudioClip>> fansi_clip_list;  // entry c for category c + 1
  std::vector<std::shared_ptr<platform::AudioClip>> fange_clip_list;
  std::vector<int> fenge_index_list;
  int _ti_index = 0;
  int true_index = 0;
  std::vector<bool> _true_list;
  AnswerRecord answer_Record;
  bool is_jishi = false;
  float jishi_time = 0;
  float clip_time = 0;
  bool is_naozhong = false;
  platform::Handle<QEVUtils_1_0::MultiInputHelper> multiInputHelper;

  // ---- state of rounds 2 and 3
  std::vector<std::shared_ptr<platform::AudioClip>> tigan_clip_list_Now;
  std::vector<int> second_cuoti_xuhao_list;
  std::vector<std::string> tigan_str_list_thirt;
  std::vector<std::shared_ptr<platform::AudioClip>> tigan_clip_list_thirt;
  std::vector<std::shared_ptr<platform::Sprite>> true_sprite_list_thirt, left_sprite_list_thirt,
      right_sprite_list_thirt;
  std::vector<int> thirt_cuoti_xuhao_list;
  int leibie_index = 0;
  int leibie_index_now = 0;
  std::vector<LeiBieGroup> leibie_group_list_list;
  std::vector<int> fenge_cuowu_xuhao_list;
  std::vector<int> fenge_cuowu_xiabiao_list;

  template <typename V>
  void Describe(V& v) {
    v.Field("rowMajorNavi", rowMajorNavi);
    v.Field("_audio", _audio);
    v.Field("_clip_tiaozhan", _clip_tiaozhan);
    v.Field("_clip_du", _clip_du);
    v.Field("_clip_bu", _clip_bu);
    v.Field("_clip_da", _clip_da);
    v.Field("daojishi_Panel", daojishi_Panel);
    v.Field("daojishi", daojishi);
    v.Field("daojishi_anim", daojishi_anim);
    v.Field("tibiao_text", tibiao_text);
    v.Field("tigan_text", tigan_text);
    v.Field("xuanxiang_Panel", xuanxiang_Panel);
    v.Field("zhezhaoPanel", zhezhaoPanel);
    v.Field("naozhong", naozhong);
    v.Field("kecheng_name_list", kecheng_name_list);
    v.Field("zuanshi_name_list", zuanshi_name_list);
    v.Field("zuanshi", zuanshi);
    v.Field("shou_pos_list", shou_pos_list);
    v.Field("_clip_tishi01", _clip_tishi01);
    v.Field("_clip_tishi02", _clip_tishi02);
    v.Field("_clip_xingxing", _clip_xingxing);
    v.Field("_clip_bad", _clip_bad);
    v.Field("_clip_baoshi", _clip_baoshi);
    v.Field("_zuanshi_clip_list", _zuanshi_clip_list);
    v.Field("zhanshi_Panel", zhanshi_Panel);
    v.Field("shuzi_group", shuzi_group);
    v.Field("mengban_Panel", mengban_Panel);
    v.Field("reqiqiu", reqiqiu);
    v.Field("bgPanel3", bgPanel3);
    v.Field("cuo_show_group", cuo_show_group);
  }
  std::string TypeName() const override { return "QEV_Math_Dati_1_0.DT_Controller"; }
  // What the option buttons bind: "LeftBtnClick", "Right_BtnClick" (the pressed option as the argument).
  static platform::MethodTable<DT_Controller> Methods();

  // ---- round 1
  // Loads the unit's table entry and media; false (logged) when the entry breaks the table's rules.
  bool ReadInit();
  // Deals the side of the right picture of every question (kept for all rounds).
  void InitData();
  // Shows round 1's current question (hidden until ShowTan(1)) and adds its text to the record.
  void InitView();
  void ShowTan(int istrue);
  void ShowKuang(platform::GameObject* obj, int istrue);
  void HideKuang();
  // An answer with the pressed option (either handler: they behave alike).
  void LeftBtnClick(platform::GameObject* obj);
  void Right_BtnClick(platform::GameObject* obj);

  // ---- rounds 2 and 3
  void SecondData();
  void SecongInitView();
  void ThirtData();
  void ThirtInitView();
  void CuoInitView();

  // The stars that `right` right answers out of `questions` earn: under 60 % (rounded down) one, up to 85 % two,
  // above that three.
  static int StarsFor(int right, int questions);

  // The two options, left then right (nullptr when the scene lacks one).
  platform::GameObject* Option(int side) const;
  // Whether the options take a press now (from the end of a question's voice to its decision).
  bool AnswersOpen() const { return answers_open_; }
  // Whether the quiz has begun (the opening countdown started).
  bool Begun() const { return begun_; }
  // The side of the right picture of quiz question q (from 0): true for the left.
  bool RightIsLeft(int q) const;
  // The option (0 left, 1 right) holding the right picture of the question now asked, in any round.
  int RightSide() const;

 protected:
  void Start() override;
  void Update() override;

 private:
  // The frame-stepped routines of the quiz.
  platform::Routine DelayDaoJiShi();
  platform::Routine DelayChuTiAudio();
  platform::Routine DelayNaoZhong(int _index);
  platform::Routine DelayXiaoYuLing();
  platform::Routine DoFanKui();
  platform::Routine EndOfFirstRound();
  platform::Routine DelayXing(int stars);
  platform::Routine DelaySecondInit();
  platform::Routine SecondDelayChuTiAudio();
  platform::Routine EndOfSecondRound();
  platform::Routine DelayThirtInit();
  platform::Routine ThirtDelayChuTiAudio();
  platform::Routine CuoDelayChuTiAudio();
  platform::Routine DoTrue(platform::GameObject* obj);
  platform::Routine DoFalse(platform::GameObject* obj);
  platform::Routine DiamondSequence();

  void Begin();
  void Answer(platform::GameObject* obj);
  void AnswerFirst(bool right, platform::GameObject* obj);
  void AnswerSecond(bool right, platform::GameObject* obj);
  void TimeUp();
  void RecordNames(int q);
  void OpenAnswers(platform::GameObject* focus);
  void CloseAnswers();
  void SetMask(bool shown);
  void SetNavi(bool enabled);
  void ShowClock(const std::string& text);
  void ShowQuestion(int number, const std::string& text, const std::shared_ptr<platform::Sprite>& left,
                    const std::shared_ptr<platform::Sprite>& right);
  void HideOptionChildren(std::initializer_list<size_t> children);
  float CurrentLimit() const;
  void ShowStars(int stars);
  void FinishWithDiamond();
  std::shared_ptr<platform::Sprite> WrongPicture(int q) const;
  std::shared_ptr<platform::Sprite> RightPicture(int q) const;

  std::optional<QuizUnit> unit_;
  std::vector<bool> right_is_left_;         // per quiz question
  std::vector<bool> second_right_is_left_;  // per round-2 question
  bool answers_open_ = false;
  bool begun_ = false;
};

}  // namespace QEV_Math_Dati_1_0
