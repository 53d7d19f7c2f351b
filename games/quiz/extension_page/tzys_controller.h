#pragma once
// The lesson extension page, one lesson part of two pages. The story page shows the unit's title, a cover picture
// and a tall story picture that scrolls slowly upward while the story is narrated (from 7 s into the narration until
// its end or the story's lower end); the child can scroll it by hand and hear it again with the menu's "replay"
// button. The menu's "another" button opens the extension page of the unit's kind: the pictures of its letters, the
// hand shapes of its letters, a nursery rhyme, or a riddle whose answer the child can reveal. A second "another" ends
// the part (unit M18 returns to the selection screen instead).
//
// A unit missing from the table ends the part at once; a kind the page does not know ends it at the first "another".
// The listeners the page adds to the menu's buttons are removed when the page is destroyed.
//
// Main thread only. Units: seconds of scaled engine time; the story's anchored position in canvas units, its window
// 685 units high.

#include <memory>
#include <string>
#include <vector>

#include "games/common/game_kit.h"
#include "navigation/row_major_navi.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace ExpandingPart {

class TZYS_Controller : public platform::Component {
 public:
  static constexpr const char* kTable = "Json/data_xianxiatuozhan";
  static constexpr const char* kGame = "extension page";
  static constexpr float kWindow = 685;
  static constexpr float kScrollStep = 200;
  static constexpr const char* kMirrorAnswer = "镜子";
  static constexpr const char* kSelectionUnit = "M18";
  enum Kind { kLetterPictures = 0, kHandShapes = 1, kRhyme = 2, kRiddle = 3 };

  // ---- editor-set
  platform::Handle<platform::GameObject> bgPanel_1;  // child 1/0/0: the title text
  platform::Handle<platform::Image> story_image;
  platform::Handle<platform::Image> story_tu;
  platform::Handle<platform::Button> up_btn, down_btn;
  platform::Handle<platform::GameObject> bgPanel_2;   // child 2 holds the four letter slots
  platform::Handle<platform::GameObject> zimu_group;  // child i/0: the image of letter slot i
  std::vector<std::shared_ptr<platform::Sprite>> zimu_xiangxing_list;
  std::vector<std::string> zimu_xiangxing_str_list;
  platform::Handle<platform::GameObject> bgPanel_3;  // child 1/0: the rhyme picture
  platform::Handle<platform::GameObject> bgPanel_4;  // child 1/0 the riddle picture; child 2/2 covered, 2/3 answer
  platform::Handle<platform::Button> midi_btn;
  platform::Handle<platform::GameObject> bgPanel_5;  // child 2: the grid of slots (0 image, 2 text)
  std::vector<std::shared_ptr<platform::Sprite>> zimu_shouxing_list;
  std::vector<std::string> zimu_shouxing_str_list;
  std::shared_ptr<platform::AudioClip> _clip_title, _clip_kaichangbai;
  platform::Handle<platform::AudioSource> _audio, _bgm_audio;
  std::vector<std::shared_ptr<platform::Sprite>> midi_sprite_list;  // 0: the answer "镜子", 1: any other
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMajorNavi;
  float speed = 0.01f;

  // ---- state
  float story_tu_hight = 0;
  platform::Handle<platform::Button> next_btn_1, audio_again_btn;
  std::vector<std::shared_ptr<platform::Sprite>> zimu_xiangxing_list_temp, zimu_shouxing_list_temp;
  std::vector<std::string> zimu_read_str_list;
  std::string midi_str;
  std::shared_ptr<platform::AudioClip> _clip_gushi, _clip_yindao;
  std::string ke_index;
  int leixing_index = -1;
  std::string mingcheng, pangbai, miyu_pic, erge_pic, gushi_adu, gushi_pic;
  std::string param, xuhao_str;
  bool iszouzi = false;
  bool isgo = false;
  bool isyiye = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("bgPanel_1", bgPanel_1);
    v.Field("story_image", story_image);
    v.Field("story_tu", story_tu);
    v.Field("up_btn", up_btn);
    v.Field("down_btn", down_btn);
    v.Field("bgPanel_2", bgPanel_2);
    v.Field("zimu_group", zimu_group);
    v.Field("zimu_xiangxing_list", zimu_xiangxing_list);
    v.Field("zimu_xiangxing_str_list", zimu_xiangxing_str_list);
    v.Field("bgPanel_3", bgPanel_3);
    v.Field("bgPanel_4", bgPanel_4);
    v.Field("midi_btn", midi_btn);
    v.Field("bgPanel_5", bgPanel_5);
    v.Field("zimu_shouxing_list", zimu_shouxing_list);
    v.Field("zimu_shouxing_str_list", zimu_shouxing_str_list);
    v.Field("_clip_title", _clip_title);
    v.Field("_clip_kaichangbai", _clip_kaichangbai);
    v.Field("_audio", _audio);
    v.Field("_bgm_audio", _bgm_audio);
    v.Field("midi_sprite_list", midi_sprite_list);
    v.Field("rowMajorNavi", rowMajorNavi);
    v.Field("speed", speed);
  }
  std::string TypeName() const override { return "ExpandingPart.TZYS_Controller"; }
  // What the scene's buttons bind: "UpBtnClick", "DownBtnClick", "MiDiBtnClick".
  static platform::MethodTable<TZYS_Controller> Methods();

  void RegisterEvent();
  // Reads the unit's record and loads the story page's media; false (logged) without a record.
  bool ReadJson();
  void UpBtnClick();
  void DownBtnClick();
  void AudioAgainBtnClick();
  void NextBtn1Click();
  void NextBtn2Click();
  void MiDiBtnClick();

  // The story picture's anchored y and its lower limit (height - 685).
  float StoryY() const;
  float Limit() const { return story_tu_hight - kWindow; }
  // Whether the extension page is open (after the first "another").
  bool OnExtensionPage() const { return extension_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  platform::Routine DelayInit();
  platform::Routine DelayMoveUp();
  platform::Routine DelayDown();
  platform::Routine DelayAudioAgain();
  platform::Routine DelayNext();
  void SetStoryY(float y);
  void SetButton(platform::Button* button, bool enabled);
  void SetAgainInteractable(bool interactable);
  void ShowLetterPictures();
  void ShowHandShapes();
  void ShowPicture(platform::GameObject* holder, const std::string& path);
  void FocusOn(const std::vector<platform::GameObject*>& targets, int rows);

  games::ClickListener again_listener_, another_listener_;
  bool extension_ = false;
};

}  // namespace ExpandingPart
