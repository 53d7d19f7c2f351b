/*
 * Decides nothing about the contest itself: both panels read what is already settled when they
 * become active. The announcement panel polls its two images, because the controller activates the
 * panel first and the images after it. The result panel pulls the winner flag, points and card
 * counts from GameController::_instance in OnEnable, so these must be final before it is shown.
 * Its buttons pass on the choice through StaticData flags, which outlive the scene change.
 */
#include "games/quiz/flash_cards/end_panels.h"

#include <utility>

#include "games/common/game_kit.h"
#include "games/quiz/flash_cards/game_controller.h"
#include "games/quiz/flash_cards/static_data.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"

namespace PY_Shequ {
namespace {

// A missing holder or one without a text component is skipped, so a panel lacking a child still
// shows the rest.
void SetText(platform::GameObject* holder, const std::string& text) {
  if (auto* label = holder ? holder->GetComponent<platform::Text>() : nullptr) label->SetText(text);
}

}  // namespace

void PreOverPanel::OnEnable() {
  if (auto* source = GetComponent<platform::AudioSource>()) audio = source->HandleAs<platform::AudioSource>();
  // Here isOver means "sound still to be played"; Update clears it before playing, so later frames
  // stay silent until the panel is shown again.
  isOver = true;
}

void PreOverPanel::Update() {
  if (!isOver) return;
  if (winObj && winObj->ActiveInHierarchy()) {
    isOver = false;
    games::PlayEffect(audio.Get(), win_Clip);
  } else if (defeatObj && defeatObj->ActiveInHierarchy()) {
    isOver = false;
    games::PlayEffect(audio.Get(), defeat_Clip);
  }
}

platform::MethodTable<OverPanel> OverPanel::Methods() {
  return {
      platform::MakeMethod<OverPanel>("BackBtn", &OverPanel::BackBtn),
      platform::MakeMethod<OverPanel>("RestartBtn", &OverPanel::RestartBtn),
      platform::MakeMethod<OverPanel>("NextBtn", &OverPanel::NextBtn),
  };
}

void OverPanel::OnEnable() {
  // Everything is hidden first, since the branches below switch figures on but not off.
  for (platform::GameObject* figure :
       {peopleWin_Obj.Get(), peopleLose_Obj.Get(), computerWin_Obj.Get(), computerLose_Obj.Get(), guang1.Get(),
        guang2.Get(), particle_01.Get(), particle_02.Get()})
    games::SetActive(figure, false);
  GameController* c = GameController::_instance.Get();
  if (!c) return;
  if (c->PeopleIsWin) {
    // The winner is settled by cards, so the points may disagree: 45 to 60 with the child winning
    // is shown as 60 to 45. The swap also changes the controller's own scores.
    if (c->people_score < c->computer_score) std::swap(c->people_score, c->computer_score);
    for (platform::GameObject* shown : {peopleWin_Obj.Get(), guang1.Get(), particle_01.Get(), computerLose_Obj.Get()})
      games::SetActive(shown, true);
    SetText(games::ChildAt(peopleWin_Obj.Get(), {1}), std::to_string(c->people_score));
    SetText(games::ChildAt(computerLose_Obj.Get(), {1}), std::to_string(c->computer_score));
  } else {
    for (platform::GameObject* shown : {computerWin_Obj.Get(), guang2.Get(), particle_02.Get(), peopleLose_Obj.Get()})
      games::SetActive(shown, true);
    SetText(games::ChildAt(peopleLose_Obj.Get(), {1}), std::to_string(c->people_score));
    SetText(games::ChildAt(computerWin_Obj.Get(), {1}), std::to_string(c->computer_score));
  }
  platform::Log::Error(std::to_string(c->peopleCard_Num));
  platform::Log::Error(std::to_string(c->computerCard_Num));
  SetText(games::ChildAt(peopleCard_Trans.Get(), {0}), std::to_string(c->peopleCard_Num));
  SetText(games::ChildAt(computerCard_Trans.Get(), {0}), std::to_string(c->computerCard_Num));
}

void OverPanel::BackBtn() {
  engine().LoadSceneImmediate(GameController::kRootScene);
  StaticData::isShowCardPanel = true;
}

void OverPanel::RestartBtn() {
  // Set before the load, so the flag is already there while the contest scene starts.
  StaticData::isReset = true;
  engine().LoadSceneImmediate(kContestScene);
}

void OverPanel::NextBtn() {
  gameObject().SetActive(false);
  engine().LoadSceneImmediate(kContestScene);
}

}  // namespace PY_Shequ
