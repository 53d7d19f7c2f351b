/*
 * Checks a pressed answer against the contest's right spelling and, for a right pick, runs the
 * timed sequence that ends with the award and the release of the next question. OnClick decides
 * the outcome and sets the controller's flags; RightPick reads them later, after its waits. The
 * controller is shared through its static handle.
 */
#include "games/quiz/flash_cards/question_panel.h"

#include "games/common/game_kit.h"
#include "games/quiz/flash_cards/game_controller.h"
#include "platform/ui/graphic.h"

namespace PY_Shequ {
namespace {

std::string LabelOf(const platform::Button* button) {
  // A null button, an absent child or a missing Text gives an empty string, so OnClick can compare
  // without checks of its own.
  const platform::GameObject* label = button ? games::ChildAt(&button->gameObject(), {0}) : nullptr;
  const auto* text = label ? label->GetComponent<platform::Text>() : nullptr;
  return text ? text->GetText() : "";
}

}  // namespace

void QuestionPanel::Start() {
  const auto self = HandleAs<QuestionPanel>();
  if (left_Btn)
    left_Btn->on_click.AddListener([self] {
      if (QuestionPanel* p = self.Get()) p->OnClick(p->left_Btn.Get(), true);
    });
  if (right_Btn)
    right_Btn->on_click.AddListener([self] {
      if (QuestionPanel* p = self.Get()) p->OnClick(p->right_Btn.Get(), false);
    });
}

void QuestionPanel::OnClick(platform::Button* clicked, bool left) {
  GameController* c = GameController::_instance.Get();
  if (!c || picked_) return;
  // A wrong pick returns before picked_ is set, so the child can try again.
  if (LabelOf(clicked) != c->result_str) {
    c->PlaySound(c->wroung_Clip);
    return;
  }
  picked_ = true;
  // After a computer win the right pick still plays its sequence, but peopleWin stays as it is.
  if (!c->computerWin) c->peopleWin = true;
  c->peopleIsInputTrue = true;
  if (left) LeftButtonClick("people");
  else RightButtonClick("people");
  if (c->rowMajorNavi) c->rowMajorNavi->SetEnabled(false);
}

void QuestionPanel::LeftButtonClick(const std::string& who) { StartRoutine(RightPick(true, who)); }
void QuestionPanel::RightButtonClick(const std::string& who) { StartRoutine(RightPick(false, who)); }

// Takes who by value: the routine outlives the caller's temporary string, and a reference would
// dangle after the first wait.
platform::Routine QuestionPanel::RightPick(bool left, std::string who) {
  const bool people = who == "people";
  GameController* c = GameController::_instance.Get();
  if (people && c) c->PlaySound(c->good_Clip);
  platform::Button* picked = left ? left_Btn.Get() : right_Btn.Get();
  platform::Button* other = left ? right_Btn.Get() : left_Btn.Get();
  if (people) {
    if (other) other->gameObject().SetActive(false);
    if (c) c->ShowFireworks();
    if (c && picked && target_pos) c->TweenPosition(picked->gameObject(), target_pos->Position(), 0.2f);
    const size_t count = gameObject().ChildCount();
    // Leaves out the last child, the answer card: with four children, 0 to 2 are hidden. Writing i
    // + 1 < count also avoids the unsigned wrap of count - 1 when there are none.
    for (size_t i = 0; i + 1 < count; ++i) gameObject().GetChild(i)->SetActive(false);
  }
  co_await platform::WaitSeconds{0.3};
  // Fetched again after each wait, because the controller may have gone in the meantime.
  c = GameController::_instance.Get();
  if (people && c) games::SetActive(c->anim_HeBin.Get(), true);
  co_await platform::WaitSeconds{1.0};
  c = GameController::_instance.Get();
  if (people) {
    if (c) games::SetActive(c->anim_HeBin.Get(), false);
    const size_t count = gameObject().ChildCount();
    if (count > 0) gameObject().GetChild(count - 1)->SetActive(true);
  }
  co_await platform::WaitSeconds{1.0};
  c = GameController::_instance.Get();
  if (people && c && c->peopleWin) {
    if (c->peopleHeadPortrait_Trans) c->TweenPosition(gameObject(), c->peopleHeadPortrait_Trans->Position(), 0.2f);
    c->PeopleWin();
  }
  co_await platform::WaitSeconds{0.2};
  c = GameController::_instance.Get();
  if (people) {
    // Set 2.5 s after the pick (0.3 + 1 + 1 + 0.2), whether or not the card was awarded.
    if (c) c->canInit = true;
    gameObject().SetActive(false);
  }
}

}  // namespace PY_Shequ
