/*
 * Judges a press on an answer button and carries out the result on the shared round controller.
 * OnPress reads the expected pick number, the key and the answers from the controller, lets Judge
 * classify the picture, then marks the button, draws strokes and moves the pick number on. The
 * pick number is shared by all the buttons, so an accepted press on one changes what the next
 * press on another is judged against. The controller's two signals switch the buttons off and on
 * around a key.
 */
#include "games/writing/button_controller.h"

#include <algorithm>

#include <fmt/format.h>

#include "games/writing/game_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"

namespace PY_Jiayouzhan {
namespace {

bool Contains(const std::vector<std::string>& answers, const std::string& picture) {
  return std::find(answers.begin(), answers.end(), picture) != answers.end();
}

// A pick number of 0 becomes index -1, which wraps to a huge size_t, fails the bound test and
// gives false.
bool Is(const std::vector<std::string>& answers, size_t index, const std::string& picture) {
  return index < answers.size() && answers[index] == picture;
}

const char* Describe(ButtonController::Outcome outcome) {
  switch (outcome) {
    case ButtonController::Outcome::InOrder: return "in order";
    case ButtonController::Outcome::AnyOrder: return "taken in any order";
    case ButtonController::Outcome::WrongOrder: return "wrong order";
    case ButtonController::Outcome::NotAStroke: return "not a stroke";
  }
  return "?";
}

}  // namespace

ButtonController::Outcome ButtonController::Judge(const std::string& key, const std::string& picture, int expected,
                                                  const std::vector<std::string>& answers) {
  // Comes before the key rules, so even a key that takes any order refuses a picture outside the
  // answers.
  if (!Contains(answers, picture)) return Outcome::NotAStroke;
  // Like strokes may be picked in either order: the humps of "m", the halves of "w", the dots of "v".
  if (key == "m")
    return expected == 1 ? (Is(answers, 0, picture) ? Outcome::InOrder : Outcome::WrongOrder) : Outcome::AnyOrder;
  // Picks 1 and 2 must match answers 0 and 1; from pick 3 on, any picture in the answers is
  // accepted.
  if (key == "v") {
    if (expected > 2) return Outcome::AnyOrder;
    return Is(answers, expected - 1, picture) ? Outcome::InOrder : Outcome::WrongOrder;
  }
  if (key == "w") return Outcome::AnyOrder;
  return Is(answers, expected - 1, picture) ? Outcome::InOrder : Outcome::WrongOrder;
}

void ButtonController::Start() {
  GameController* controller = GameController::_instance.Get();
  if (controller) {
    Own(controller->IsDrawing.Connect([this] { IsDrawing(); }));
    Own(controller->NotDrawing.Connect([this] { NotDrawing(); }));
  }
  // The listener id is kept because OnDestroy needs it to remove this listener from the button.
  if (platform::Button* button = OwnButton()) click_ = button->on_click.AddListener([this] { OnPress(); });
}

void ButtonController::OnDestroy() {
  if (platform::Button* button = OwnButton(); button && click_) button->on_click.RemoveListener(click_);
}

void ButtonController::IsDrawing() {
  // Uses the enabled flag, not interactable, which Mark clears on accepted buttons; those are
  // already off and are skipped here.
  if (platform::Button* button = OwnButton(); button && button->Interactable()) button->SetEnabled(false);
}

void ButtonController::NotDrawing() {
  if (platform::Button* button = OwnButton()) button->SetEnabled(true);
}

std::string ButtonController::PictureName() const {
  platform::GameObject* face = gameObject().GetChild(0);
  auto* image = face ? face->GetComponent<platform::Image>() : nullptr;
  return image && image->sprite ? image->sprite->Name() : std::string();
}

// Dereferences the controller unchecked, so call it only after a check such as the one in OnPress.
// Picks count from 1 and badge sprites from 0: pick 2 shows shuzi_Img[1]. A pick without a sprite
// still shows the badge, with the image it had.
void ButtonController::Mark(int pick) {
  GameController& c = *GameController::_instance.Get();
  if (platform::Button* button = OwnButton()) button->SetInteractable(false);
  if (platform::GameObject* badge = gameObject().GetChild(2)) {
    if (auto* image = badge->GetComponent<platform::Image>();
        image && pick >= 1 && pick <= static_cast<int>(c.shuzi_Img.size()))
      image->sprite = c.shuzi_Img[pick - 1];
    badge->SetActive(true);
  }
  c.PlaySound(c.good_Clip);
}

// Completes up to the given number of drawers in list order, taking only those at exactly 0. With
// percents 1, 0, 0 and one stroke the result is 1, 1, 0.
void ButtonController::Reveal(LinerenderAnimation* animator, int strokes) {
  if (!animator) return;
  for (const auto& drawer : animator->Drawers()) {
    if (strokes <= 0) return;
    if (drawer && drawer->percent == 0) {
      drawer->percent = 1;
      --strokes;
    }
  }
}

void ButtonController::OnPress() {
  GameController* controller = GameController::_instance.Get();
  if (!controller) return;
  GameController& c = *controller;
  const int n = c.currentBihua_Count;
  const int k = c.temp;
  if (k > n) return;  // the key is complete already
  const std::string& key = c.currentZimu;
  LinerenderAnimation* animator = c.Animator();
  const std::string picture = PictureName();
  const Outcome outcome = Judge(key, picture, k, c.answer_Lis);
  platform::Log::Info(fmt::format("writing game: \"{}\" pick {} of {}: {} {}", key, k, n, picture, Describe(outcome)));
  switch (outcome) {
    case Outcome::InOrder: {
      Mark(k);
      if (k != n) c.ShowMask(2);
      int strokes = 1;
      // In a key of several letters each pick stands for a whole letter: for "ai", pick 2 looks up
      // "i" and reveals its strokcount strokes at once. A letter missing from the table counts as
      // one stroke.
      if (key.size() > 1)
        if (const auto letter = cut.find(key.substr(k - 1, 1)); letter != cut.end())
          strokes = letter->second.strokcount;
      Reveal(animator, strokes);
      c.temp = k + 1;
      break;
    }
    case Outcome::AnyOrder:
      Mark(k);
      Reveal(animator, 1);
      c.temp = k + 1;
      // The pick number has already moved on, so this is the same test as k != n above: the last
      // pick leaves the mask to the closing block.
      if (c.temp != n + 1) c.ShowMask(1);
      break;
    // The pick number stays as it is, here and for a wrong picture, so the same pick is expected
    // again.
    case Outcome::WrongOrder:
      c.PlaySound(c.wroungsort_Clip);
      c.ShowMask(3);
      break;
    case Outcome::NotAStroke:
      c.PlaySound(c.bad_Clip);
      if (auto* shake = GetComponent<platform::Animator>()) shake->SetTrigger("doudong");
      c.ShowMask(1);
      break;
  }
  // Only the press that accepts the last pick gets here: with n = 3 it moves the number from 3 to
  // 4, and while it stays there later presses stop at the k > n check.
  if (c.temp == n + 1) {
    c.IsDrawing();
    c.Next();
    c.ShowMask();
  }
}

}  // namespace PY_Jiayouzhan
