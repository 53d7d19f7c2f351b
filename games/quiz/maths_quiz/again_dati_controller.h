#pragma once
// The quiz retry page, one lesson part: it asks again the questions that the unit's stored answer record marks
// wrong, with eight question voices and picture pairs of its own ("SX" + unit folder), each question until it is
// answered right, then shows a summary with the character tiko and ends the part with Navigator::Next. A record
// without a wrong answer it can ask goes straight to the summary.
//
// A wrong entry is asked only when the page has its voice (entries 0 to 7) and finds its right, left and right-hand
// pictures among its own by name; any other is skipped with a log line. A press is judged by the side the right
// picture is on. The page attaches its navigator to the input hub, so the remote's keys reach it. It begins when its
// scene starts, or at the intro dialog's OK when the shell shows the dialog.
//
// Main thread only. Units: seconds of scaled engine time.

#include <memory>
#include <string>
#include <vector>

#include "games/quiz/maths_quiz/answer_record.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/animator.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"

namespace CommonGame_2_0 {

class AgainDaTi_Controller : public platform::Component {
 public:
  static constexpr int kQuestions = 8;
  static constexpr int kSummaryPictures = 3;

  // ---- editor-set
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMajorNavi;
  std::vector<platform::Handle<platform::GameObject>> shou_pos_list;  // entry 0: the focus before each question
  platform::Handle<platform::AudioSource> _audio;
  std::shared_ptr<platform::AudioClip> _clip_da, _clip_bad, _clip_zongjieshibai, _clip_zongjiechenggong;
  platform::Handle<platform::Text> tibiao_text, tigan_text;
  // child 0 the left option, child 1 the right one; an option's child 0 shows its picture, child 1 the tick
  platform::Handle<platform::GameObject> xuanxiang_Panel;
  platform::Handle<platform::GameObject> zhezhaoPanel;
  platform::Handle<platform::GameObject> zongjie_Panel;  // child 0/0/(j-1)/0 shows summary picture j
  platform::Handle<platform::GameObject> tiko;
  platform::Handle<platform::Animator> tiko_anim;  // integer parameter "speek"

  // ---- state
  std::string param;
  std::string xuhao_str;
  std::vector<std::shared_ptr<platform::AudioClip>> tigan_clip_list;
  std::vector<std::shared_ptr<platform::Sprite>> xuanxiang_sprite_list;  // wrong, then right, per question
  std::vector<std::shared_ptr<platform::Sprite>> zongjie_pic_list;
  AnswerRecord answer_Record;
  std::vector<std::string> tigan_str_list;
  std::vector<std::shared_ptr<platform::AudioClip>> tigan_clip_list_Now;
  std::vector<std::shared_ptr<platform::Sprite>> true_sprite_list, left_sprite_list, right_sprite_list;
  int _ti_index = 0;
  int true_index = 0;
  float clip_time = 0;
  bool is_number_one = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("rowMajorNavi", rowMajorNavi);
    v.Field("shou_pos_list", shou_pos_list);
    v.Field("_audio", _audio);
    v.Field("_clip_da", _clip_da);
    v.Field("_clip_bad", _clip_bad);
    v.Field("_clip_zongjieshibai", _clip_zongjieshibai);
    v.Field("_clip_zongjiechenggong", _clip_zongjiechenggong);
    v.Field("tibiao_text", tibiao_text);
    v.Field("tigan_text", tigan_text);
    v.Field("xuanxiang_Panel", xuanxiang_Panel);
    v.Field("zhezhaoPanel", zhezhaoPanel);
    v.Field("zongjie_Panel", zongjie_Panel);
    v.Field("tiko", tiko);
    v.Field("tiko_anim", tiko_anim);
  }
  std::string TypeName() const override { return "CommonGame_2_0.AgainDaTi_Controller"; }
  // What the option buttons bind: "LeftBtnClick", "Right_BtnClick" (the pressed option as the argument).
  static platform::MethodTable<AgainDaTi_Controller> Methods();

  void InitData();
  void InitView();
  void LeftBtnClick(platform::GameObject* obj);
  void Right_BtnClick(platform::GameObject* obj);

  platform::GameObject* Option(int side) const;
  bool AnswersOpen() const { return answers_open_; }
  // The record entries (from 0) being asked, in order.
  const std::vector<int>& AskedEntries() const { return asked_; }

 protected:
  void Start() override;

 private:
  platform::Routine DelayShiBaiChuTi();
  platform::Routine DelayChuTiAudio();
  platform::Routine DoTrue(platform::GameObject* obj);
  platform::Routine DoFalse(platform::GameObject* obj);
  platform::Routine DelayChengGong();
  platform::Routine DelayNext();
  void Answer(platform::GameObject* obj);
  std::shared_ptr<platform::Sprite> PictureNamed(const std::string& name) const;

  std::vector<int> asked_;
  std::vector<bool> right_is_left_;
  bool answers_open_ = false;
};

}  // namespace CommonGame_2_0
