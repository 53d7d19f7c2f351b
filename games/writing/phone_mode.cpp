// The writing game's phone mode: the phone-link server's events and the play-mode part's controls as the round
// controller handles them.
#include <fmt/format.h>

#include "foundation/corvix/tools.h"
#include "games/writing/game_controller.h"
#include "games/writing/phone_line.h"
#include "platform/core/log.h"
#include "platform/render/camera_capture.h"
#include "services/trace_helper.h"

namespace PY_Jiayouzhan {
namespace {

using platform::GameObject;

// When a fifth picture arrives, the oldest one is dropped.
constexpr size_t kKeptSnapshots = 4;
// The snapshot: shotCam drawn at 1920 x 1080, of which the drawing's rectangle (1343 x 829 pixels, 350 from the
// left and 250 from the bottom) becomes a 960 x 540 picture.
constexpr int kShotWidth = 1920, kShotHeight = 1080;
// The rectangle's y counts from the top: 1080 - 250 - 829 = 1, so it covers rows 1 to 829 and
// columns 350 to 1692 of the frame.
constexpr platform::PixelRect kShotRegion{350, kShotHeight - 250 - 829, 1343, 829};
constexpr int kPictureWidth = 960, kPictureHeight = 540;

void SetShown(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// The object of a component the handle holds, or nullptr.
template <typename T>
GameObject* ObjectOf(const platform::Handle<T>& component) {
  return component ? &component->gameObject() : nullptr;
}

}  // namespace

// The focus target is the panel's second child, so this depends on the order of the children in
// the scene.
GameObject* GameController::QrFocusTarget() const {
  return erweima_Panel ? erweima_Panel->gameObject().GetChild(1) : nullptr;
}

void GameController::SetAudioEnabled(bool enabled) {
  for (const auto& source : audioSources)
    if (source) source->SetEnabled(enabled);
}

// 1 selects the phone layout and any other value the single one; OnQuitDoubleModeOK passes 2. The
// model letter is hidden in the phone layout until ButtonTwoClick shows it for a replay.
void GameController::ButtonSelfOrTogether(int k) {
  const bool phone = k == 1;
  SetShown(Panel_Two.Get(), phone);
  SetShown(Panel_One.Get(), !phone);
  SetShown(LetterObj.Get(), !phone);
}

void GameController::OnDoubleModeClick() {
  // A second click must not stop the work or log the entry again.
  if (InPhoneMode()) return;
  StopRoundWork();  // the interrupted round starts again when phone mode is left
  if (LinerenderAnimation* animator = Animator()) animator->StopAnimation(true);
  TraceHelper::ClickPlayTogether();
  SetAudioEnabled(false);
  // From here a page load counts as a phone joining. The state goes from Single to Waiting here,
  // to Joined in OnPhoneRequest and back to Single in OnQuitDoubleModeOK.
  phone_ = PhoneState::Waiting;
  FocusOn({ObjectOf(single_toggle), QrFocusTarget()});
  SetShown(ObjectOf(double_toggle), false);
  SetShown(ObjectOf(single_toggle), true);
  ButtonSelfOrTogether(1);
  SetShown(ObjectOf(erweima_Panel), true);
}

// A null request means that a phone has loaded the page; any other request carries a drawing in
// its body. Either kind is ignored, with a log line, when it does not fit the current state.
void GameController::OnPhoneRequest(const platform::net::ListenerRequest* request) {
  if (!request) {
    if (!WaitingForPhone()) {
      platform::Log::Info("writing game: a phone loaded the page while no phone was awaited; ignored");
      return;
    }
    phone_ = PhoneState::Joined;
    TraceHelper::EnterPlayTogether();
    if (_ews) _ews->pushEvent(tigan_str);
    SetShown(ObjectOf(erweima_Panel), false);
    ButtonSelfOrTogether(1);
    if (Video_Btn2) Video_Btn2->SetInteractable(false);
    FocusOn({ObjectOf(single_toggle)});
    HideMask();
    // isPlaying can still be set from before the phone joined, and as long as it is, the drawings
    // sent are dropped below.
    Later(1.5, [this] { isPlaying = false; });
    return;
  }
  if (!PhoneJoined()) {
    platform::Log::Info(
        fmt::format("writing game: a drawing from {} while no phone has joined; ignored", request->remote_address));
    return;
  }
  // The body is read before isPlaying is looked at, so a malformed drawing is refused with an
  // exception even during a replay, while a well-formed one is dropped silently.
  WriteDataRead read = ReadWriteData(request->body);
  if (!read.data) throw QEVUtils_1_0::BadRequest("handwriting refused: " + read.error);
  if (isPlaying) return;  // the model is being shown: the drawing is dropped
  ShowDrawing(*read.data);
}

// Replaces the drawing on screen and remembers its key for ButtonTwoClick. One line object is made
// per stroke, and the handles are kept in phone_strokes_.
void GameController::ShowDrawing(const WriteData& drawing) {
  letterPhone = drawing.pinyin;
  jibi_Count = static_cast<int>(drawing.lines.size());
  FocusOn({ObjectOf(Video_Btn2), ObjectOf(single_toggle)});
  if (Video_Btn2) Video_Btn2->SetInteractable(true);
  if (timer_Num > 0) {
    // The snapshot shows the previous drawing, so it has to be taken before its strokes are
    // removed. The first drawing has no predecessor, and timer_Num is still 0 then.
    OnPostRender2();
    ClearPhoneStrokes();
  }
  ++timer_Num;
  if (!lineObjParentTran || !PhoneLineObj) return;
  for (const std::vector<std::vector<float>>& stroke : drawing.lines) {
    GameObject* line_object = platform::Instantiate(*PhoneLineObj, lineObjParentTran.Get(), platform::Placement::Reset);
    if (!line_object) return;
    phone_strokes_.push_back(line_object->SelfHandle());
    auto* phone_line = line_object->GetComponent<PhoneLine>();
    // The handle that PhoneLine set in Awake is preferred; an object without it is searched for a
    // line renderer of its own.
    platform::LineRenderer* line = phone_line ? phone_line->lineRenderer.Get() : nullptr;
    if (!line) line = line_object->GetComponent<platform::LineRenderer>();
    if (!line) continue;
    std::vector<platform::Vec3> positions;
    positions.reserve(stroke.size());
    // The sign of y is flipped and z is fixed: the point (3, 5) goes to (3, -5, 1). Each point
    // must hold at least two numbers.
    for (const std::vector<float>& point : stroke) positions.push_back({point[0], -point[1], 1});
    line->SetPositions(std::move(positions));
  }
}

std::vector<GameObject*> GameController::PhoneStrokes() const {
  std::vector<GameObject*> out;
  for (const auto& stroke : phone_strokes_)
    if (stroke) out.push_back(stroke.Get());
  return out;
}

void GameController::ClearPhoneStrokes() {
  if (lineObjParentTran) CorvixEngine::Tools::RemoveAllChildren(*lineObjParentTran);
  // The removed objects leave their parent only at the end of the frame; dropping the handles
  // makes PhoneStrokes report none at once.
  phone_strokes_.clear();
}

// Takes the picture of the current drawing for the snapshot list. Without a camera, a frame or a
// cut-out the list stays as it was.
void GameController::OnPostRender2() {
  if (!shotCam) return;
  std::shared_ptr<platform::Texture> frame = platform::RenderCameraToTexture(*shotCam, kShotWidth, kShotHeight);
  if (!frame) return;
  // The drawing's rectangle of the frame, scaled whole into the smaller picture.
  std::shared_ptr<platform::Texture> picture =
      platform::CopyTextureRegion(*frame, kShotRegion, kPictureWidth, kPictureHeight);
  frame.reset();  // the frame is not kept
  if (picture) KeepSnapshot(std::move(picture));
}

// texLis runs from oldest to newest and rawImage the other way round. With pictures A, B and C,
// rawImage[0] shows C, rawImage[1] shows B and rawImage[2] shows A; further images keep what they
// had.
void GameController::KeepSnapshot(std::shared_ptr<platform::Texture> picture) {
  texLis.push_back(std::move(picture));
  if (texLis.size() > kKeptSnapshots) texLis.erase(texLis.begin());
  for (size_t i = 0; i < texLis.size() && i < rawImage.size(); ++i)
    if (rawImage[i]) rawImage[i]->texture = texLis[texLis.size() - 1 - i];
}

void GameController::ButtonTwoClick() {
  if (letterPhone.empty()) return;  // nothing written yet: nothing to replay
  SetShown(ObjectOf(zimu_Img), false);
  SetShown(ObjectOf(phone4x3), true);
  SetShown(lineObjParentTran.Get(), false);
  SetShown(LetterObj.Get(), true);
  // Builds the strokes empty, so the letter's outline is visible before the delayed animation
  // starts.
  if (LinerenderAnimation* animator = Animator()) animator->SetLetter(letterPhone);
  ShowMask();
  SetAudioEnabled(true);
  FocusOn({ObjectOf(single_toggle)});
  if (Video_Btn2) Video_Btn2->SetInteractable(false);
  // The animator is looked up again when the delay is over, since it may be gone by then. The run
  // is endless, so it passes through all the steps without further calls.
  Later(1.0, [this] {
    if (LinerenderAnimation* animator = Animator()) animator->PlayAnimation(true);
    isPlaying = true;
    PlayAnimationIsOK();
  });
}

// Puts back what ButtonTwoClick changed on screen: the drawing and the replay button return, and
// the objects under the third child of LetterObj are removed.
void GameController::EndReplay() {
  if (rowMajorNavi) rowMajorNavi->SetEnabled(true);
  FocusOn({ObjectOf(Video_Btn2), ObjectOf(single_toggle)});
  if (Video_Btn2) Video_Btn2->SetInteractable(true);
  SetShown(ObjectOf(zimu_Img), true);
  SetShown(ObjectOf(phone4x3), false);
  SetShown(lineObjParentTran.Get(), true);
  if (GameObject* outlines = LetterObj ? LetterObj->GetChild(2) : nullptr)
    CorvixEngine::Tools::RemoveAllChildren(*outlines);
}

// Only asks for confirmation; phone mode lasts until OnQuitDoubleModeOK.
void GameController::OnSingleModeClick() {
  if (!InPhoneMode()) return;
  SetShown(MenuControl("playmode_quitDoubleModePanel"), true);
  FocusOn({MenuControl("playmode_quitDoubleModeNO"), MenuControl("playmode_quitDoubleModeOK")});
}

void GameController::OnQuitDoubleModeNO() {
  SetShown(MenuControl("playmode_quitDoubleModePanel"), false);
  GameObject* single = ObjectOf(single_toggle);
  // While the code panel is still up no drawing can be replayed, so the focus goes to that panel
  // instead of the replay button.
  if (erweima_Panel && erweima_Panel->gameObject().ActiveSelf()) FocusOn({single, QrFocusTarget()});
  else FocusOn({ObjectOf(Video_Btn2), single});
}

void GameController::OnQuitDoubleModeOK() {
  if (!InPhoneMode()) return;
  TraceHelper::ExitPlayTogether();
  SetShown(MenuControl("playmode_quitDoubleModePanel"), false);
  SetAudioEnabled(true);
  // Set before Init, so that the new round begins with phone mode already left.
  phone_ = PhoneState::Single;
  Init();
  if (LinerenderAnimation* animator = Animator()) animator->SetAllPercent(0);
  ClearPhoneStrokes();
  SetShown(ObjectOf(single_toggle), false);
  SetShown(ObjectOf(double_toggle), true);
  // The focus list is rebuilt for single mode: the answer buttons, the replay button of that mode
  // and the way back into phone mode.
  std::vector<GameObject*> targets = AnswerButtons();
  targets.push_back(ObjectOf(Video_Btn));
  targets.push_back(MenuControl("playmode_double"));
  FocusOn(targets);
  SetShown(ObjectOf(erweima_Panel), false);
  ButtonSelfOrTogether(2);
}

}  // namespace PY_Jiayouzhan
