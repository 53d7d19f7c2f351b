#pragma once
// The contest's entry on the selection screen: the PK button opens the card panel "PK_Panel" (a page of the screen's
// page stack) with the words won so far, newest first; the panel's start button leads through the matching scene
// "Loading" into the contest, and its up and down buttons move the list a row at a time (no bounds). Coming back
// from the contest opens the panel again by itself, once per return.
//
// The stored "cards" come from the network: only a JSON array of short strings is taken (games/quiz/stored_values.h)
// and each word shows as plain text. The panel is emptied before every filling, and a reply that comes after the
// selection screen is gone is dropped.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "games/common/game_kit.h"
#include "platform/scene/component.h"
#include "platform/scene/document.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "shell/navigator_stacker.h"

namespace PY_Shequ {

// One card item of the panel: the word it shows.
class Cards : public platform::Component {
 public:
  platform::Handle<platform::Text> wordTe;

  template <typename V>
  void Describe(V& v) {
    v.Field("wordTe", wordTe);
  }
  std::string TypeName() const override { return "PY_Shequ.Cards"; }
};

class PKController : public platform::Component {
 public:
  static constexpr const char* kPanel = "PK_Panel";
  static constexpr const char* kLoadingScene = "Loading";
  static constexpr const char* kCardsKey = "cards";
  // How far one press of up or down moves the list: one row of cards.
  static constexpr float kRowStep = 261;

  platform::Handle<RootScene::NavigatorStacker> stacker;
  std::shared_ptr<platform::ObjectTemplate> card_obj;
  platform::Handle<platform::GameObject> scrollview_content;
  platform::Handle<platform::GameObject> contentTrans;

  template <typename V>
  void Describe(V& v) {
    v.Field("stacker", stacker);
    v.Field("card_obj", card_obj);
    v.Field("scrollview_content", scrollview_content);
    v.Field("contentTrans", contentTrans);
  }
  std::string TypeName() const override { return "PY_Shequ.PKController"; }
  // What the panel's buttons may call: BeginPK, UpClick, DownClick.
  static platform::MethodTable<PKController> Methods();

  // Opens the card panel and fills it from the stored "cards".
  void ShowCardPanel();
  // Leaves the selection screen for the matching scene (plain scene loading, no lesson location).
  void BeginPK();
  void UpClick();
  void DownClick();
  // Replaces the panel's card items with one per word of text (a JSON array of strings); anything else shows none.
  void FillCards(const std::string& text);

 protected:
  void Start() override;
  void OnEnable() override { watch_fixed_steps_ = true; }
  void Update() override { WatchReturn(); }
  void FixedUpdate() override {
    if (watch_fixed_steps_) WatchReturn();
  }

 private:
  void OnButtonClick();
  void LoadCards();
  void WatchReturn();
  void MoveList(float dy);

  games::ClickListener button_listener_;
  bool watch_fixed_steps_ = true;
};

}  // namespace PY_Shequ
