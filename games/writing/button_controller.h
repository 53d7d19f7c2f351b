#pragma once
// One answer button of the writing game: it judges a press of itself against the round controller's answer list
// by the name of the picture it shows (child 0's image), draws the accepted strokes on the model, plays the
// feedback, holds input back with the mask for a fixed time, and ends the key when its last right pick is made.
// The button's object has a button, child 0 with the picture's image, child 2 with the number badge's image and
// an animator with the trigger "doudong" (a shake). Main thread only; works while the scene's controller lives.

#include <string>
#include <vector>

#include "games/writing/stroke_table.h"
#include "platform/scene/component.h"
#include "platform/ui/selectable.h"

namespace PY_Jiayouzhan {

class LinerenderAnimation;

class ButtonController : public platform::Component {
 public:
  enum class Outcome { InOrder, AnyOrder, WrongOrder, NotAStroke };

  const PathdataTable& cut = LetterTable();

  std::string TypeName() const override { return "PY_Jiayouzhan.ButtonController"; }

  // The rule of a press: the key, the pressed picture's name, the number of the expected pick (from 1) and the
  // right pictures in writing order.
  static Outcome Judge(const std::string& key, const std::string& picture, int expected,
                       const std::vector<std::string>& answers);
  // The key is complete: the button stops reacting (its look unchanged).
  void IsDrawing();
  // A round starts: the button reacts again.
  void NotDrawing();
  // The press of this button.
  void OnPress();
  // The name of the picture the button shows ("" without one).
  std::string PictureName() const;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Mark(int pick);
  void Reveal(LinerenderAnimation* animator, int strokes);
  platform::Button* OwnButton() const { return GetComponent<platform::Button>(); }
  platform::UiEvent<platform::Button&>::ListenerId click_ = 0;
};

}  // namespace PY_Jiayouzhan
