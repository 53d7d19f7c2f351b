/*
 * Connects the card game to the menu's play-mode controls, the phone page's server, the game's
 * audio source and the cursor navigator. Start looks up the menu's parts and subscribes; OnDestroy
 * undoes this. Button clicks and server events end up in the handlers here, which update shared
 * flags, swap the panels and the cursor's target group, and then raise events for the game logic.
 * The flags decide whether a page load or a phone message counts, and which target group returns
 * after the quit question.
 */
#include "games/letters/card_machine/zmdmmmf_get_design.h"

#include "foundation/json_mapper/json_mapper.h"
#include "platform/scene/engine.h"
#include "platform/ui/grid_layout.h"
#include "services/trace_helper.h"
#include "shell/navigator.h"

namespace QEV_ZNDMMMF_1_0 {

using games::letters::SetActive;
using platform::Button;
using platform::GameObject;
using platform::Handle;

namespace {

// A failed lookup becomes an empty handle, which is why the code below tests these members before
// using them.
template <typename T>
Handle<T> MenuComponent(std::string_view name) {
  T* found = Navigator::Get<T>(name);
  return found ? found->template HandleAs<T>() : Handle<T>();
}

GameObject* ObjectOf(const Handle<Button>& button) { return button ? &button->gameObject() : nullptr; }

}  // namespace

void ZMDMMMF_GetDesign::Start() {
  Navigator::Do("AttachCursorNavi", rowMagorNavi.Get(), {});
  Navigator::Register("replay");
  btn_AudioAgain = MenuComponent<Button>("replay");
  SetActive(ObjectOf(btn_AudioAgain), false);
  auto part = Navigator::Register("playmode");
  part->Do("Bind", {static_cast<PlayMode::DoubleMode*>(this)});
  part->Do("SetIndex", {std::string("simple.html")});
  part->Do("ClearMode", {});
  _ews = MenuComponent<QEVUtils_1_0::EmbeddedWebServer>("playmode_ews");
  single_Toggle = MenuComponent<Button>("playmode_single");
  double_Toggle = MenuComponent<Button>("playmode_double");
  erWeiMa_Panel = MenuComponent<QEVUtils_1_0::QRCodePanel>("playmode_QRCodePanel");
  parent_Panel = MenuComponent<QEVUtils_1_0::ParentPanel>("playmode_parentPanel");
  panelOK = MenuComponent<Button>("playmode_quitDoubleModeOK");
  panelNO = MenuComponent<Button>("playmode_quitDoubleModeNO");
  SetActive(ObjectOf(double_Toggle), true);
  // The listeners capture this handle rather than the raw pointer and test it first, so a late
  // call does nothing once the component is gone.
  auto self = HandleAs<ZMDMMMF_GetDesign>();
  if (_ews) {
    _ews->_simple_handler.AddListener([self](const std::optional<std::string>& value) {
      if (self) self->OnServerEvent(value);
    });
    // Records that a listener was added here; OnDestroy clears the server's listeners only when
    // this is set.
    server_listener_ = true;
  }
  // The target group while the QR panel waits for a scan. The address switch goes first when it
  // exists, because SetTargetGroup puts the cursor on the first target.
  btns_List.clear();
  if (erWeiMa_Panel && erWeiMa_Panel->_buttonSwitchIP) btns_List.push_back(erWeiMa_Panel->_buttonSwitchIP);
  if (single_Toggle) btns_List.push_back(single_Toggle);
  const auto on = [&](const Handle<Button>& button, void (ZMDMMMF_GetDesign::*handler)()) {
    listeners_.emplace_back(button.Get(), [self, handler] {
      if (self) (self.Get()->*handler)();
    });
  };
  on(single_Toggle, &ZMDMMMF_GetDesign::OnClickSingleBtn);
  on(double_Toggle, &ZMDMMMF_GetDesign::OnClickDoubleBtn);
  on(panelOK, &ZMDMMMF_GetDesign::OnClickPanelOK);
  on(panelNO, &ZMDMMMF_GetDesign::OnClickPanelNO);
}

// The quit question sets the engine's time scale to 0; leaving while it is open would otherwise
// keep time stopped afterwards.
void ZMDMMMF_GetDesign::OnDisable() { engine().SetTimeScale(1); }

void ZMDMMMF_GetDesign::OnDestroy() {
  listeners_.clear();
  // The play-mode part and its server outlive the scene: nothing of this game stays wired to them. A scene change
  // has hidden the part already, which cleared it; registering it again would show it over the next scene.
  if (server_listener_ && _ews) _ews->_simple_handler.RemoveAllListeners();
  if (GameObject* part = Navigator::Get("playmode"); part && part->ActiveSelf())
    Navigator::Register("playmode")->Do("ClearMode", {});
}

// An empty value means the phone loaded the page; any other value is a message carrying the
// parent's choice.
void ZMDMMMF_GetDesign::OnServerEvent(const std::optional<std::string>& value) {
  if (!value) {
    if (!double_chosen_) return;  // a page load counts only once the child chose play together
    TraceHelper::EnterPlayTogether();
    OnScanSucceed();
    return;
  }
  OnMessaged(*value);
}

void ZMDMMMF_GetDesign::PlayAudio(std::shared_ptr<platform::AudioClip> clip, bool isLoop) {
  games::letters::PlayOn(audioSource.Get(), std::move(clip), isLoop);
}

void ZMDMMMF_GetDesign::ShowOrHideHand(bool isShow) {
  if (rowMagorNavi) rowMagorNavi->SetEnabled(isShow);
}

// Replaces the navigator's targets, skipping empty handles. The list and row count are set before
// Reload, and the cursor is placed after it. If no target is left, the cursor is not moved.
void ZMDMMMF_GetDesign::SetTargetGroup(const std::vector<Handle<Button>>& btns, int rows) {
  if (!rowMagorNavi) return;
  rowMagorNavi->_targets.clear();
  for (const auto& button : btns)
    if (button) rowMagorNavi->_targets.push_back(button->gameObject().SelfHandle());
  rowMagorNavi->_auto_navi_rows = rows;
  rowMagorNavi->Reload();
  if (!rowMagorNavi->_targets.empty()) rowMagorNavi->SetPos(rowMagorNavi->_targets.front().Get());
}

// Collects the live card buttons and appends double_Toggle as the last entry. ButtonGroupChild
// relies on that position.
void ZMDMMMF_GetDesign::GetBtns_Y() {
  _btns_Y.clear();
  // The navigator keeps the screen positions it finds now; cards dealt this frame have not been laid out yet.
  if (btns_Y)
    if (auto* grid = btns_Y->GetComponent<platform::GridLayoutGroup>()) grid->Apply();
  if (btns_Y)
    for (GameObject* child : btns_Y->Children())
      if (auto* button = child->GetComponent<Button>(); button && !child->IsDestroyed())
        _btns_Y.push_back(button->HandleAs<Button>());
  if (double_Toggle) _btns_Y.push_back(double_Toggle);
  SetTargetGroup(_btns_Y, 3);
  if (rowMagorNavi) rowMagorNavi->ShowCursor();
}

void ZMDMMMF_GetDesign::ButtonGroupPar() { SetTargetGroup({single_Toggle}, 1); }

// Works on a copy, so _btns_Y itself keeps double_Toggle. With four cards the group has five
// entries, and index 4 becomes single_Toggle, the toggle shown in play together.
void ZMDMMMF_GetDesign::ButtonGroupChild() {
  std::vector<Handle<Button>> group = _btns_Y;
  if (!group.empty()) group.back() = single_Toggle;
  SetTargetGroup(group, 3);
}

std::string ZMDMMMF_GetDesign::PhoneData() const { return JsonMapper_1_0::JsonMapper::ToJson(data_List); }

// Sends the current data to the phone, then lets OnMessaged accept a choice. Messages that arrive
// while the flag is off are dropped, not queued.
void ZMDMMMF_GetDesign::SetPhoneData() {
  Navigator::Register("playmode")->Do("PushEvent", {PhoneData()});
  isParCanClick = true;
}

void ZMDMMMF_GetDesign::OnModeChanged(int v) {
  if (v != 0) OnBtnTogether.Invoke();
  else OnBtnOwn.Invoke();
}

void ZMDMMMF_GetDesign::OnMessaged(std::string v) {
  // Time stands still while the quit question shows: a choice now would start frozen sequences.
  if (!isParCanClick || quit_question_open_) return;
  if (parent_Panel) parent_Panel->gameObject().SetActive(false);
  OnBtn_S.Invoke(v);  // the controller clears isParCanClick when v names one of its initial cards
}

void ZMDMMMF_GetDesign::OnScanSucceed() {
  isUseErWeiMa = true;
  if (erWeiMa_Panel) erWeiMa_Panel->gameObject().SetActive(false);
  PlayAudio(clip_ParSelectCard, false);
  OnBtnTogether.Invoke();
  if (rowMagorNavi) rowMagorNavi->_targets.clear();
  // Set after OnBtnTogether, so this group stands even if a listener chose another.
  ButtonGroupPar();
}

// Shows the QR panel and waits. isUseErWeiMa stays false until a page load arrives, which
// double_chosen_ now allows to count.
void ZMDMMMF_GetDesign::OnClickDoubleBtn() {
  TraceHelper::ClickPlayTogether();
  isUseErWeiMa = false;
  double_chosen_ = true;
  PlayAudio(nullptr, false);
  if (erWeiMa_Panel) erWeiMa_Panel->gameObject().SetActive(true);
  SetActive(ObjectOf(single_Toggle), true);
  SetActive(ObjectOf(double_Toggle), false);
  OnClearTweens.Invoke();
  SetTargetGroup(btns_List, 2);
}

GameObject* ZMDMMMF_GetDesign::QuitPanel() const { return Navigator::Get("playmode_quitDoubleModePanel"); }

void ZMDMMMF_GetDesign::OnClickSingleBtn() {
  engine().SetTimeScale(0);
  // Read before Pause, since a paused source no longer reports that it is playing.
  resume_sound_ = audioSource && audioSource->IsPlaying();
  if (audioSource) audioSource->Pause();
  quit_question_open_ = true;
  SetActive(QuitPanel(), true);
  SetTargetGroup({panelOK, panelNO}, 1);
  // SetTargetGroup has just put the cursor on panelOK; this moves it to panelNO, so a confirm
  // press without moving keeps the mode.
  if (rowMagorNavi && panelNO) rowMagorNavi->SetPos(&panelNO->gameObject());
}

// Time runs again and the flags are reset before OnBtnOwn, so its listeners start with a running
// clock and phone input closed.
void ZMDMMMF_GetDesign::OnClickPanelOK() {
  TraceHelper::ExitPlayTogether();
  engine().SetTimeScale(1);
  quit_question_open_ = false;
  double_chosen_ = false;
  isParCanClick = false;
  SetActive(QuitPanel(), false);
  if (erWeiMa_Panel) erWeiMa_Panel->gameObject().SetActive(false);
  SetActive(ObjectOf(single_Toggle), false);
  SetActive(ObjectOf(double_Toggle), true);
  OnBtnOwn.Invoke();
}

void ZMDMMMF_GetDesign::OnClickPanelNO() {
  engine().SetTimeScale(1);
  quit_question_open_ = false;
  // Only a sound the question paused plays on; one that had ended stays silent.
  if (audioSource && resume_sound_) audioSource->UnPause();
  resume_sound_ = false;
  SetActive(QuitPanel(), false);
  // Restores the group that fits the interrupted stage: the QR panel's buttons before a scan, the
  // cards with single_Toggle when isChild is set, otherwise single_Toggle alone.
  if (!isUseErWeiMa) SetTargetGroup(btns_List, 2);
  else if (isChild) ButtonGroupChild();
  else ButtonGroupPar();
}

}  // namespace QEV_ZNDMMMF_1_0
