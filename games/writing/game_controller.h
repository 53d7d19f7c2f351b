#pragma once
// The writing game's round controller, the one controller of its scene. Each round ("huihe") takes one entry of
// the unit's list in "Json/data_write": the model animation draws the key stroke by stroke while a voice names
// each stroke, the key's own voice plays, and the child then picks with the remote the answer buttons that show
// its strokes (for a multi-letter key: its letters) in writing order (the buttons judge the picks themselves:
// ButtonController). A completed key is replayed in blue to an energy sound and the next round follows; after the
// last one the game hands control back to the shell with Navigator::Next. A phone may join as a handwriting pad
// (phone mode): its drawings are shown beside the model and the written letter's model can be replayed.
//
// Main thread only. The controller reaches the menu only through the navigator facade. Everything it adds to
// objects that outlive its scene (the menu's buttons, the phone-link server's events, the animator's static
// events) is removed when it is destroyed, and every listener checks that the controller still lives. Pending
// round work (the steps of a round and of its win sequence) belongs to the round: a new round, entering phone mode
// and leaving it stop what the last one left running.
//
// Units: seconds of scaled engine time; phone drawings in page units (kPageWidth x kPageHeight, y down).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json_mapper/json_data.h"
#include "games/writing/linerender_animation.h"
#include "games/writing/stroke_table.h"
#include "games/writing/write_data.h"
#include "navigation/embedded_web_server.h"
#include "navigation/qr_code_panel.h"
#include "navigation/row_major_navi.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/core/signal.h"
#include "platform/net/http_listener.h"
#include "platform/scene/component.h"
#include "platform/scene/document.h"
#include "platform/scene/handle.h"
#include "platform/ui/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "shell/navigator.h"
#include "shell/play_mode.h"

namespace PY_Jiayouzhan {

class GameController : public platform::Component, public PlayMode::DoubleMode {
 public:
  using Pathdata = PY_Jiayouzhan::Pathdata;
  using WriteData = PY_Jiayouzhan::WriteData;

  // The scene's controller: the last one created that still lives.
  static inline platform::Handle<GameController> _instance;

  // ---- editor-set references
  platform::Handle<platform::GameObject> AnswerPanel;        // child i is answer button i
  std::vector<std::shared_ptr<platform::Sprite>> shuzi_Img;  // badge k on the (k+1)-th right pick
  platform::Handle<platform::GameObject> maskPanel;
  platform::Handle<platform::GameObject> LetterObj;  // child 2 the outlines, child 3 the stroke drawers
  platform::Handle<platform::GameObject> win_ParticleObj;
  platform::Handle<platform::Button> Video_Btn;
  platform::Handle<platform::GameObject> Panel_One, Panel_Two;
  platform::Handle<QEVUtils_1_0::RowMajorNavi> rowMajorNavi;
  std::shared_ptr<platform::AudioClip> nengliang_Clip;
  std::shared_ptr<platform::AudioClip> diyibi_Clip, dierbi_Clip, disanbi_Clip, disibi_Clip;
  std::shared_ptr<platform::AudioClip> yibiEnd_Clip;
  std::shared_ptr<platform::AudioClip> good_Clip, wroungsort_Clip, bad_Clip;
  // phone mode
  platform::Handle<platform::Button> Video_Btn2;
  platform::Handle<platform::Image> zimu_Img;
  platform::Handle<platform::Image> phone4x3;
  platform::Handle<platform::GameObject> lineObjParentTran;  // maps page units (y down) onto the screen
  std::shared_ptr<platform::ObjectTemplate> PhoneLineObj;    // one phone stroke
  platform::Handle<platform::Camera> shotCam;
  std::vector<platform::Handle<platform::RawImage>> rawImage;  // previous drawings, element 0 the newest

  // ---- raised for the answer buttons
  platform::Signal<void()> IsDrawing;   // the key is complete: every button stops reacting
  platform::Signal<void()> NotDrawing;  // a round starts: every button reacts again

  // ---- state
  std::vector<platform::Handle<platform::AudioSource>> audioSources;  // source 0 plays every sound
  std::string param;                                                  // the unit id as read
  std::string xuhao_str;                                              // the unit's two-digit folder
  std::string m_AuPath;                                               // "PY" + folder
  std::vector<std::string> currentUnit_Zimu;
  std::vector<std::string> currentUnit_Bihua;
  std::vector<std::string> audio_name;
  std::vector<std::vector<std::string>> xuanxiang_ImgLis;
  std::vector<std::string> question_Lis;
  std::vector<std::vector<std::shared_ptr<platform::Sprite>>> AllQuestionImg_Lis;
  std::vector<std::shared_ptr<platform::AudioClip>> letter_Clip;
  std::string tigan_str = "[]";
  const PathdataTable& cut = LetterTable();
  const StepTable& moreCut = MoreCutTable();
  int huihe = 0;
  std::string currentZimu;
  std::vector<std::string> answer_Lis;
  int currentBihua_Count = 0;
  int temp = 1;
  bool isPlaying = false;
  bool isBlue = false;
  // phone mode
  platform::Handle<QEVUtils_1_0::EmbeddedWebServer> _ews;
  platform::Handle<platform::Button> single_toggle, double_toggle;
  platform::Handle<QEVUtils_1_0::QRCodePanel> erweima_Panel;
  std::string letterPhone;
  int jibi_Count = 0;
  int timer_Num = 0;
  std::vector<std::shared_ptr<platform::Texture>> texLis;  // kept snapshots, oldest first, at most 4

  template <typename V>
  void Describe(V& v) {
    v.Field("AnswerPanel", AnswerPanel);
    v.Field("shuzi_Img", shuzi_Img);
    v.Field("maskPanel", maskPanel);
    v.Field("LetterObj", LetterObj);
    v.Field("win_ParticleObj", win_ParticleObj);
    v.Field("Video_Btn", Video_Btn);
    v.Field("Panel_One", Panel_One);
    v.Field("Panel_Two", Panel_Two);
    v.Field("rowMajorNavi", rowMajorNavi);
    v.Field("nengliang_Clip", nengliang_Clip);
    v.Field("diyibi_Clip", diyibi_Clip);
    v.Field("dierbi_Clip", dierbi_Clip);
    v.Field("disanbi_Clip", disanbi_Clip);
    v.Field("disibi_Clip", disibi_Clip);
    v.Field("yibiEnd_Clip", yibiEnd_Clip);
    v.Field("good_Clip", good_Clip);
    v.Field("wroungsort_Clip", wroungsort_Clip);
    v.Field("bad_Clip", bad_Clip);
    v.Field("Video_Btn2", Video_Btn2);
    v.Field("zimu_Img", zimu_Img);
    v.Field("phone4x3", phone4x3);
    v.Field("lineObjParentTran", lineObjParentTran);
    v.Field("PhoneLineObj", PhoneLineObj);
    v.Field("shotCam", shotCam);
    v.Field("rawImage", rawImage);
  }
  std::string TypeName() const override { return "PY_Jiayouzhan.GameController"; }
  static platform::MethodTable<GameController> Methods();

  // ---- rounds
  // Fills the round lists from "Json/data_write" for the unit id; a unit without a record has no rounds.
  void ReadData(const std::string& unit);
  // Binds the game to the shell and the menu's play-mode part.
  void Register();
  // Starts round huihe (the intro dialog's OK, every following round, the restart after phone mode). A key in
  // neither letter table is logged and skipped; past the last round the part ends.
  void Init();
  // Waits for the end of the model animation, then opens the round for picking (one wait at a time).
  void PlayAnimationIsOK();
  void OnWriteStep(const std::string& step);
  void OnWriteAutoFinish();
  // Plays the clip once on source 0 over whatever plays.
  void PlaySound(const std::shared_ptr<const platform::AudioClip>& clip);
  void ShowMaskPanel(float timer);
  // Shows the mask for timer seconds (unless it is shown again meanwhile: the later showing decides).
  void ShowMask(float timer);
  // Shows the mask until it is hidden.
  void ShowMask();
  void HideMask();
  void DelayTime(float timer, std::function<void()> call);
  // The key is complete: the win particles, then the win sequence.
  void Next();
  void VideoSound();
  // The round's key, the letter the pick judge counts strokes of.
  const std::string& CurrentKey() const { return currentZimu; }
  // Stroke count of a single letter, letter count of a multi-letter key; nullopt for any other key.
  std::optional<int> PicksOf(const std::string& key) const;

  // ---- phone mode
  void OnDoubleModeClick();
  // nullptr: a phone loaded the page; otherwise a "/push" request (its body a handwriting message).
  void OnPhoneRequest(const platform::net::ListenerRequest* request);
  void OnSingleModeClick();
  void OnQuitDoubleModeOK();
  void OnQuitDoubleModeNO();
  void ButtonTwoClick();
  void ButtonSelfOrTogether(int k);
  // A snapshot of what shotCam sees of the drawing, kept in the ring of four (platform/render/camera_capture.h).
  void OnPostRender2();
  // Whether the game is in phone mode, waiting for a phone, joined by one.
  bool InPhoneMode() const { return phone_ != PhoneState::Single; }
  bool WaitingForPhone() const { return phone_ == PhoneState::Waiting; }
  bool PhoneJoined() const { return phone_ == PhoneState::Joined; }
  // The phone strokes now shown.
  std::vector<platform::GameObject*> PhoneStrokes() const;

  // ---- PlayMode::DoubleMode (the game wires the play-mode part's controls itself)
  void OnModeChanged(int v) override;
  void OnMessaged(std::string v) override;
  void OnScanSucceed() override;

  // The answer buttons (children of AnswerPanel) in child order.
  std::vector<platform::GameObject*> AnswerButtons() const;
  LinerenderAnimation* Animator() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  enum class PhoneState { Single, Waiting, Joined };

  // Round work: waits that belong to the current round and stop with it.
  void Later(double seconds, std::function<void()> call);
  void StopRoundWork();
  void EndPart();
  void OpenPicking();
  void EndReplay();
  void DelayNext();
  void DelayTranslataScene();
  void BlueReplay();
  void WhenModelDrawn(float fraction, std::function<void()> then);
  void FocusOn(const std::vector<platform::GameObject*>& targets);
  platform::GameObject* MenuControl(const char* key) const;
  platform::GameObject* QrFocusTarget() const;
  void SetAnswerButtonsInteractable(bool interactable);
  void HideBadges();
  void SetAudioEnabled(bool enabled);
  void PlayStepVoice(const std::string& step, const std::string& key);
  bool IsUnitKey(const std::string& key) const;
  std::optional<size_t> VoiceRound(const std::string& key) const;
  void ShowDrawing(const WriteData& drawing);
  void ClearPhoneStrokes();
  void KeepSnapshot(std::shared_ptr<platform::Texture> picture);
  template <typename F>
  void OnClick(platform::Button* button, F handler);

  std::vector<platform::RoutineHandle> round_work_;
  platform::RoutineHandle model_wait_;  // the one wait for the model animation's end
  std::shared_ptr<Navigator::IMObject> playmode_;
  struct ClickListener {
    platform::Handle<platform::Button> button;
    platform::UiEvent<platform::Button&>::ListenerId id;
  };
  std::vector<ClickListener> clicks_;
  std::optional<QEVUtils_1_0::EmbeddedWebServer::ComplexEvent::ListenerId> phone_listener_;
  std::vector<platform::Handle<platform::GameObject>> phone_strokes_;
  PhoneState phone_ = PhoneState::Single;
  int mask_generation_ = 0;
  size_t model_round_ = 0;  // the round whose key the model shows  // counts showings and hidings: a timed hiding is
                            // for its own showing only
};

}  // namespace PY_Jiayouzhan
