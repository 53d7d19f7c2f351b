#pragma once
// A lesson part for the shell's tests, as a lesson game behaves towards the menu: when it starts it attaches
// its own grid navigator through the navigator facade ("AttachCursorNavi") and registers its start action
// with "dialog_ok"; one second after its one button is pressed it ends the part (Navigator::Next). The
// fixture part scenes (tests/shell/fixtures/py03/) carry it under the registered name
// "shell_test.FixturePart". Main thread only.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/selectable.h"

namespace shell_test {

class FixturePart : public platform::Component {
 public:
  platform::Handle<platform::Button> _done;

  template <typename V>
  void Describe(V& v) {
    v.Field("_done", _done);
  }
  std::string TypeName() const override { return "shell_test.FixturePart"; }

  // Whether the intro dialog's OK has run the start action, and what the start action found then: whether the
  // dialog still showed and the shell's grid navigator was still on the hub.
  bool Started() const { return started_; }
  bool dialog_shown_at_start = false;
  bool shell_navi_on_hub_at_start = false;
  // How many times the part ended itself.
  static inline int ends = 0;

 protected:
  void Start() override;

 private:
  bool started_ = false;
};

// Makes the components of the tree's documents and the fixture part known to the component registry.
void RegisterFixtureComponents();

}  // namespace shell_test
