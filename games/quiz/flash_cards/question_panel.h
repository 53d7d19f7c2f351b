#pragma once
// The flash-card contest's question panel, on the root of its template: the word (child 0), the two answer buttons
// (children 1 and 2, each showing its spelling as its child 0's text) and the answer card (the last child, hidden
// at first). A press on the button showing the contest's right spelling wins the card when the computer has not
// answered yet, and plays the right-pick sequence: the picked button moves, the merge animation plays, the answer
// card shows, flies to the child's avatar and is awarded; a press on the other button only plays the wrong sound.
// The panel takes one right pick: later presses, also in the same frame, do nothing.
//
// Main thread only. Works on the scene's PY_Shequ::GameController; its sequence ends with the panel.

#include <string>

#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/selectable.h"

namespace PY_Shequ {

class QuestionPanel : public platform::Component {
 public:
  platform::Handle<platform::GameObject> target_pos;  // where the picked button moves to
  platform::Handle<platform::Button> left_Btn, right_Btn;

  template <typename V>
  void Describe(V& v) {
    v.Field("target_pos", target_pos);
    v.Field("left_Btn", left_Btn);
    v.Field("right_Btn", right_Btn);
  }
  std::string TypeName() const override { return "PY_Shequ.QuestionPanel"; }

  // The right-pick sequence for the left-hand or the right-hand button; only "people" acts.
  void LeftButtonClick(const std::string& who);
  void RightButtonClick(const std::string& who);
  // Whether a right pick was taken.
  bool Picked() const { return picked_; }

 protected:
  void Start() override;

 private:
  void OnClick(platform::Button* clicked, bool left);
  platform::Routine RightPick(bool left, std::string who);

  bool picked_ = false;
};

}  // namespace PY_Shequ
