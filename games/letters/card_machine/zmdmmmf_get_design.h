#pragma once
// What surrounds the card machine's play: the game's one sound player, the focus groups of its navigator, and the
// choice between own play (the machine picks the initial card) and play together (a parent picks it on a phone
// through the menu's play-mode part). It tells the play controller what happened through four events and holds no
// reference to it.
//
// Phone requests come from any device on the local network: a join ("/" loaded) is taken only after the child
// chose play together (a reload then restarts the game in play together, as a join does), a choice only while one
// is awaited and the quit question is not open, and a choice is only ever compared with the question's initials.
// The text pushed to the phone is a JSON array written by the JSON writer.
//
// Main thread only; phone requests arrive through the server's per-frame poll. The menu's buttons and server
// outlive the scene: the listeners added here go when the component is destroyed, and the play-mode part's
// wiring is cleared.

#include <memory>
#include <string>
#include <vector>

#include "games/letters/letter_game.h"
#include "navigation/embedded_web_server.h"
#include "navigation/qr_code_panel.h"
#include "navigation/row_major_navi.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/ui/ui_event.h"
#include "shell/play_mode.h"

namespace QEV_ZNDMMMF_1_0 {

enum class PlayType { Own = 0, Together = 1 };

class ZMDMMMF_GetDesign : public platform::Component, public PlayMode::DoubleMode {
 public:
  using OnBtnDel_S = platform::UiEvent<const std::string&>;
  platform::UiEvent<> OnBtnOwn;       // own play was chosen
  platform::UiEvent<> OnBtnTogether;  // play together has begun (the phone joined)
  platform::UiEvent<> OnClearTweens;  // play together was chosen: the game freezes
  OnBtnDel_S OnBtn_S;                 // the parent chose an initial on the phone

  // Editor-set.
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMagorNavi;
  platform::Handle<platform::GameObject> btns_Y;
  platform::Handle<platform::AudioSource> audioSource;
  std::shared_ptr<platform::AudioClip> clip_Right, clip_ParSelectCard, clip_ChildSelectCard, clip_LetterHasShow,
      clip_Rotate, clip_ShowCard, clip_LetterWrong, clip_CardInto, clip_CardOut, clip_CardIntoPragrass;
  std::vector<std::shared_ptr<platform::AudioClip>> clip_Explain;

  // Menu objects taken when the scene starts.
  platform::Handle<platform::Button> btn_AudioAgain;
  platform::Handle<QEVUtils_1_0::EmbeddedWebServer> _ews;
  platform::Handle<platform::Button> single_Toggle, double_Toggle;
  platform::Handle<QEVUtils_1_0::QRCodePanel> erWeiMa_Panel;
  platform::Handle<QEVUtils_1_0::ParentPanel> parent_Panel;
  platform::Handle<platform::Button> panelOK, panelNO;

  // State.
  std::vector<std::string> data_List;
  std::vector<platform::Handle<platform::Button>> _btns_Y;
  std::vector<platform::Handle<platform::Button>> btns_List;
  bool isParCanClick = false;
  bool isUseErWeiMa = false;
  bool isChild = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("rowMagorNavi", rowMagorNavi);
    v.Field("btns_Y", btns_Y);
    v.Field("audioSource", audioSource);
    v.Field("clip_Right", clip_Right);
    v.Field("clip_ParSelectCard", clip_ParSelectCard);
    v.Field("clip_ChildSelectCard", clip_ChildSelectCard);
    v.Field("clip_LetterHasShow", clip_LetterHasShow);
    v.Field("clip_Rotate", clip_Rotate);
    v.Field("clip_ShowCard", clip_ShowCard);
    v.Field("clip_LetterWrong", clip_LetterWrong);
    v.Field("clip_CardInto", clip_CardInto);
    v.Field("clip_CardOut", clip_CardOut);
    v.Field("clip_CardIntoPragrass", clip_CardIntoPragrass);
    v.Field("clip_Explain", clip_Explain);
  }
  std::string TypeName() const override { return "QEV_ZNDMMMF_1_0.ZMDMMMF_GetDesign"; }

  void PlayAudio(std::shared_ptr<platform::AudioClip> clip, bool isLoop);
  void ShowOrHideHand(bool isShow);
  void GetBtns_Y();
  void ButtonGroupPar();
  void ButtonGroupChild();
  void SetPhoneData();
  // The text SetPhoneData pushes for data_List: a JSON array of strings.
  std::string PhoneData() const;

  // PlayMode::DoubleMode
  void OnModeChanged(int v) override;
  void OnMessaged(std::string v) override;
  void OnScanSucceed() override;

  void OnClickDoubleBtn();
  void OnClickSingleBtn();
  void OnClickPanelOK();
  void OnClickPanelNO();

  // Whether the child chose play together (and did not leave it since): a phone may join.
  bool DoubleChosen() const { return double_chosen_; }
  bool QuitQuestionOpen() const { return quit_question_open_; }

 protected:
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SetTargetGroup(const std::vector<platform::Handle<platform::Button>>& btns, int rows);
  void OnServerEvent(const std::optional<std::string>& value);
  platform::GameObject* QuitPanel() const;

  bool double_chosen_ = false;
  bool quit_question_open_ = false;
  bool resume_sound_ = false;  // the sound played when the quit question paused it
  std::vector<games::letters::ClickListener> listeners_;
  bool server_listener_ = false;
};

}  // namespace QEV_ZNDMMMF_1_0
