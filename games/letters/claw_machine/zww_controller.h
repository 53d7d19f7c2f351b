#pragma once
// The claw machine: ten rounds, each asking a syllable by voice; the child picks the coin with its toned final, the
// machine takes it, then the child picks the doll with its initial (and medial) and character, and the claw
// delivers that doll. A wrong pick shakes and the same choice opens again. After the tenth doll the part ends
// with Navigator::Next.
//
// The whole game is this one scene component. Its round data come from the built-in table "Json/data_zhuawawa"
// under the shell's unit id; its voices from "PY" + nn + "/Audios/zhuawawaAudio/". Every pick and the hear-again
// button start a timed routine hosted by the component; one busy flag keeps a second one (key or pointer) from
// starting while one runs. Data that cannot make ten rounds end the part at once (logged).
//
// Main thread only. The scene owns every object referenced here; the menu's replay button outlives the scene and
// its listener is removed when the component is destroyed.

#include <memory>
#include <string>
#include <vector>

#include "games/letters/letter_game.h"
#include "navigation/multi_input_helper.h"
#include "navigation/row_major_navi.h"
#include "platform/anim/animator.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"

namespace PY_Zhuawawa_1_0 {

class ZWW_Controller : public platform::Component {
 public:
  static constexpr int kRounds = 10;
  static constexpr int kChoices = 4;  // coins and dolls per round
  static constexpr const char* kFallbackFolder = "06";
  static constexpr const char* kTable = "Json/data_zhuawawa";

  // ---- round state (the table's values, parallel lists in file order)
  std::vector<std::string> shengmu_str_list, yunmu_str_list, jiemu_str_list, yindiao_str_list, pinyin_str_list,
      hanzi_str_list, yinpin_str_list;
  std::vector<std::shared_ptr<platform::AudioClip>> yinpin_clip_list;  // an entry is empty when its file is missing
  std::vector<int> random_index_list;
  std::vector<std::shared_ptr<platform::Sprite>> wawa_sprite_list;  // editor-set, at least four
  std::vector<std::shared_ptr<platform::Sprite>> wawa_sprite_list_temp;
  int ti_index = 0;
  int true_index = -1;
  std::string xuhao_str;
  std::string param;
  std::vector<int> xuhao_index_list_temp, xuhao_index_list_temp1, xuhao_index_list_temp2, xuhao_index_list_temp3;

  // ---- play state and editor-set references
  std::shared_ptr<platform::Sprite> click_wawa_sprite;
  std::string click_jinbi_text;
  platform::Handle<platform::AudioSource> _audio, _audioAgain;
  std::shared_ptr<platform::AudioClip> _clip_good, _clip_bad, _clip_nizhenbang, _clip_zaishishi, _clip_jinbi,
      _clip_huadong, _clip_sou;
  platform::Handle<platform::GameObject> zhuashou_ui, wawa_group, jinbi_group, jinbi_kou_pos, zhuashou_up_pos,
      zhuashou_down_pos, jinbi_start_pos, toujinbi_obj, wawa_luoxia, wawa_luoxia_start_pos, wawa_luoxia_end_pos,
      moveParent, panzi_end_pos, wawazhezhaoPanel, jinbizhezhaoPanel, zhezhaoPanel;
  platform::Handle<platform::Animator> zhuashou_anim, pibbon_anim;
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMajorNavi;
  platform::Handle<QEVUtils_1_0::MultiInputHelper> multiInputHelper;  // looked up
  platform::Handle<platform::Button> audio_again_btn;                 // looked up

  template <typename V>
  void Describe(V& v) {
    v.Field("wawa_sprite_list", wawa_sprite_list);
    v.Field("_audio", _audio);
    v.Field("_audioAgain", _audioAgain);
    v.Field("_clip_good", _clip_good);
    v.Field("_clip_bad", _clip_bad);
    v.Field("_clip_nizhenbang", _clip_nizhenbang);
    v.Field("_clip_zaishishi", _clip_zaishishi);
    v.Field("_clip_jinbi", _clip_jinbi);
    v.Field("_clip_huadong", _clip_huadong);
    v.Field("_clip_sou", _clip_sou);
    v.Field("zhuashou_ui", zhuashou_ui);
    v.Field("wawa_group", wawa_group);
    v.Field("jinbi_group", jinbi_group);
    v.Field("jinbi_kou_pos", jinbi_kou_pos);
    v.Field("zhuashou_up_pos", zhuashou_up_pos);
    v.Field("zhuashou_down_pos", zhuashou_down_pos);
    v.Field("jinbi_start_pos", jinbi_start_pos);
    v.Field("toujinbi_obj", toujinbi_obj);
    v.Field("zhuashou_anim", zhuashou_anim);
    v.Field("wawa_luoxia", wawa_luoxia);
    v.Field("wawa_luoxia_start_pos", wawa_luoxia_start_pos);
    v.Field("wawa_luoxia_end_pos", wawa_luoxia_end_pos);
    v.Field("moveParent", moveParent);
    v.Field("panzi_end_pos", panzi_end_pos);
    v.Field("pibbon_anim", pibbon_anim);
    v.Field("wawazhezhaoPanel", wawazhezhaoPanel);
    v.Field("jinbizhezhaoPanel", jinbizhezhaoPanel);
    v.Field("rowMajorNavi", rowMajorNavi);
    v.Field("zhezhaoPanel", zhezhaoPanel);
  }
  std::string TypeName() const override { return "PY_Zhuawawa_1_0.ZWW_Controller"; }
  static platform::MethodTable<ZWW_Controller> Methods();

  void InitReadJson();
  void InitRegster();
  void InitData();
  void InitView();
  // Bound to the click of every coin and doll control, with the control itself.
  void JinBinBtnClick(platform::GameObject* _obj);
  void WaWaBtnClick(platform::GameObject* _obj);
  void AudioAgainBtnClick();
  void ReloadJinBi();
  void ReloadWaWa();
  // Moves object to the world position over duration seconds, slow at first.
  static void TweenMove(platform::GameObject* object, platform::Vec3 target, double duration);

  // Whether a pick or a replay runs (nothing else may start).
  bool Busy() const { return busy_; }
  // The controls of a round, slot by slot.
  platform::GameObject* Coin(int slot) const;
  platform::GameObject* Doll(int slot) const;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  static platform::Routine DelayChuti(ZWW_Controller* self);
  static platform::Routine DelayPanZi(ZWW_Controller* self);
  static platform::Routine DoTrueJinBi(ZWW_Controller* self, platform::Handle<platform::GameObject> obj);
  static platform::Routine DoFalsePick(ZWW_Controller* self, platform::Handle<platform::GameObject> obj);
  static platform::Routine DoTrueWaWa(ZWW_Controller* self, platform::Handle<platform::GameObject> obj);
  static platform::Routine DelayAudioAgain(ZWW_Controller* self);
  static platform::Routine DelayNext();

  // Why the table cannot make the rounds, or "" when it can.
  std::string RoundsProblem() const;
  // The accepted distractors of the answer at record index answer, walking candidates in the given order; log
  // writes the count line of each candidate examined after the first acceptance.
  std::vector<int> Distractors(int answer, const std::vector<int>& candidates, bool log) const;
  bool IsRight(const platform::GameObject* obj) const;
  void Navi(bool on);
  void Play(const std::shared_ptr<platform::AudioClip>& clip);
  void FillTargets(const std::vector<platform::GameObject*>& controls);
  platform::GameObject* Slot(platform::GameObject* group, int slot) const;
  platform::Image* CarriedDoll() const;
  platform::Text* Display() const;

  bool busy_ = true;  // until the first question has been asked
  bool ended_ = false;
  games::letters::ClickListener replay_listener_;
};

}  // namespace PY_Zhuawawa_1_0
