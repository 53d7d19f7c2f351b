#pragma once
// A writing board built around the model animation: letter tabs in three looks (normal, locked, pressed), tone
// buttons shown only for letters that carry a tone mark, step and auto buttons, and the zones of the four-line
// writing grid. Nothing in the game calls it: scene controls bound in its document call its operations, and after
// every complete model animation (while it is enabled) it finds the grid zones the drawn letter covers, plays their
// blink animation and announces the zone index through ShowPartTri. Main thread only.
//
// Zone index: 3 when three zones are covered; otherwise 1 when one of them is named "p1", 2 when one is named
// "p3", else 0.

#include <string>
#include <vector>

#include "platform/core/signal.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"

namespace PY_Jiayouzhan {

class LinerenderAnimation;

class CZwriteGuiHandler : public platform::Component {
 public:
  platform::Handle<platform::GameObject> normallist, locknormallist, presslist;  // tab parents, one tab template each
  platform::Handle<platform::GameObject> toneBtns;
  platform::Handle<platform::GameObject> stepBtn, autoBtn;
  std::vector<platform::Handle<platform::GameObject>> parts;  // grid zones: an animation, a height marker child 0
  std::string itemword;                                       // the name of the last pressed tab

  // Raised 0.1 s after each complete model animation with the zone index (process-wide).
  static inline platform::Signal<void(int)> ShowPartTri;

  template <typename V>
  void Describe(V& v) {
    v.Field("normallist", normallist);
    v.Field("locknormallist", locknormallist);
    v.Field("presslist", presslist);
    v.Field("toneBtns", toneBtns);
    v.Field("stepBtn", stepBtn);
    v.Field("autoBtn", autoBtn);
    v.Field("parts", parts);
  }
  std::string TypeName() const override { return "PY_Jiayouzhan.CZwriteGuiHandler"; }
  static platform::MethodTable<CZwriteGuiHandler> Methods();

  // The letters whose tabs show the tone buttons.
  static bool CarriesTone(const std::string& word);
  // The zone index of the covered zones' names.
  static int ZoneIndex(const std::vector<std::string>& covered);

  // The height range of every shown line below the animator's object, then ShowPart.
  void AutoLineFinish(LinerenderAnimation& obj);
  // The zones whose marker lies strictly between the heights (world units) blink 1 s later; the index follows.
  void ShowPart(float minh, float maxh);
  // Tabs for the letters, the first one pressed. An empty list, or a tab parent without its template, changes
  // nothing (logged).
  void InitUI(const std::vector<std::string>& list);
  void SelectItem(const std::string& word);
  void PressCallBacck(platform::GameObject* go);
  void HideStepAndAutoBtn();
  void HideGo(platform::GameObject* go);
  void ShowGo(platform::GameObject* go);
  // The step, auto and mouth-shape buttons change nothing on the screen.
  void FenbuBtnHandle() {}
  void ZidongBtnHandle() {}
  void KouxingBtnHandle() {}
  void HuabanStateChange() {}
  void ChangeScene() {}

  // The tabs InitUI made, in letter order, per look (normal, locked, pressed).
  const std::vector<platform::Handle<platform::GameObject>>& Tabs(int look) const { return tabs_[look]; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void CheckTones(const std::string& word);
  std::vector<platform::Handle<platform::GameObject>> tabs_[3];
  platform::ScopedConnection finished_;
};

}  // namespace PY_Jiayouzhan
