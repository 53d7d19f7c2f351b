#pragma once
// The maths summary and reflection page, one lesson part: it reads a quiz answer record, groups its questions into
// the categories the scene lists, and tells the categories one after the other. Each category's summary line shows
// with a right or a wrong mark and its sound; for a category with a wrong answer a review panel slides in listing
// each wrong question with its text and its two pictures (the right one marked), and the category's explanation is
// spoken; the child presses Right to slide it away and go on. After the last category the part ends with
// Navigator::Next.
//
// The record is the one stored under "shuxue_1_1" when there is one, else the unit's own quiz record; with neither
// the page ends once its opening voice has played. Right is taken only while a review shows. The page starts by
// itself, or at the intro dialog's OK when the shell shows the dialog. It reads the arrow keys itself and attaches
// no navigator.
//
// Main thread only. Units: seconds of scaled engine time; positions in world units.

#include <memory>
#include <string>
#include <vector>

#include "games/quiz/maths_quiz/answer_record.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/slider.h"

class ZJYFS_Controller : public platform::Component {
 public:
  static constexpr const char* kRecordKey = "shuxue_1_1";

  // ---- editor-set
  std::vector<std::shared_ptr<platform::Sprite>> xuanxiang_sprite_list;  // every option picture a record may name
  platform::Handle<platform::AudioSource> _audio;
  std::shared_ptr<platform::AudioClip> _clip_dui, _clip_cuo, _clip_fansi, _clip_ber;
  std::vector<std::string> fenlei_zongjie_list;                        // summary text per category, in telling order
  std::vector<std::string> fenlei_str_list;                            // question numbers per category, "1,2,3"
  std::vector<std::shared_ptr<platform::AudioClip>> fenlei_clip_list;  // explanation voice per category
  platform::Handle<platform::GameObject> zongjie_Parent;               // child 0 holds one summary item per category
  platform::Handle<platform::GameObject> zhanshi_Panel;
  platform::Handle<platform::GameObject> zhanshi_Parent;  // the review rows
  platform::Handle<platform::GameObject> zhanshi_start_pos, zhanshi_end_pos;
  platform::Handle<platform::Scrollbar> scrollbar;

  // ---- state
  std::vector<std::string> tigan_str_list;
  std::vector<std::shared_ptr<platform::Sprite>> true_sprite_list, left_sprite_list, right_sprite_list;
  int lei_index = 0;
  std::vector<std::vector<int>> fenlei_index_list;
  std::vector<bool> true_or_false_list;
  std::vector<int> false_index_list;
  AnswerRecord answer_Record;
  bool is_hua = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("xuanxiang_sprite_list", xuanxiang_sprite_list);
    v.Field("_audio", _audio);
    v.Field("_clip_dui", _clip_dui);
    v.Field("_clip_cuo", _clip_cuo);
    v.Field("_clip_fansi", _clip_fansi);
    v.Field("_clip_ber", _clip_ber);
    v.Field("fenlei_zongjie_list", fenlei_zongjie_list);
    v.Field("fenlei_str_list", fenlei_str_list);
    v.Field("fenlei_clip_list", fenlei_clip_list);
    v.Field("zongjie_Parent", zongjie_Parent);
    v.Field("zhanshi_Panel", zhanshi_Panel);
    v.Field("zhanshi_Parent", zhanshi_Parent);
    v.Field("zhanshi_start_pos", zhanshi_start_pos);
    v.Field("zhanshi_end_pos", zhanshi_end_pos);
    v.Field("scrollbar", scrollbar);
  }
  std::string TypeName() const override { return "ZJYFS_Controller"; }

  // Moves trans to the world position in seconds with an in-quad ease.
  void TweenMove(platform::GameObject& trans, platform::Vec3 target, float seconds);
  // Whether a review is shown and waits for Right.
  bool Reviewing() const { return reviewing_; }
  // Whether the page has reached its end (Navigator::Next follows 5 s later).
  bool Ended() const { return ended_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void Begin();
  AnswerRecord ReadRecord() const;
  int CategoryCount() const;
  void BuildReview();
  void EndPage();
  platform::GameObject* SummaryItem(int i) const;
  platform::Routine DelayAudioFanSi(bool has_record);
  platform::Routine DelayShowZongJie();
  platform::Routine DelayLeiTiaoTrue();
  platform::Routine DelayLeiTiaoFalse();
  platform::Routine DelayZhanShiHuiQu();
  platform::Routine DelayNext();

  bool reviewing_ = false;
  bool ended_ = false;
};
