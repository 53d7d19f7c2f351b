/*
 * Keeps the letter tabs of a writing board in step with the selected letter and shows which grid
 * zones a finished letter covers. InitUI builds one tab per letter in each of three looks, and
 * SelectItem then only switches the tabs' marks and the tone buttons. Separately, a finished
 * animation leads from AutoLineFinish through ShowPart to delayed routines that blink the zones
 * and announce their index. InitUI must run before SelectItem has any tabs to switch.
 */
#include "games/writing/cz_write_gui_handler.h"

#include <algorithm>
#include <array>
#include <optional>

#include "foundation/corvix/tools.h"
#include "games/writing/linerender_animation.h"
#include "platform/anim/animator.h"
#include "platform/anim/renderers.h"
#include "platform/core/log.h"
#include "platform/routine/routine.h"
#include "platform/scene/object_copy.h"
#include "platform/ui/graphic.h"

namespace PY_Jiayouzhan {
namespace {

using platform::GameObject;

constexpr double kBlinkDelay = 1.0;
constexpr double kAnnounceDelay = 0.1;

// Holds a handle, not a pointer, and tests it after the wait, because the zone may be destroyed
// during that second.
platform::Routine BlinkLater(platform::Handle<GameObject> zone) {
  co_await platform::WaitSeconds{kBlinkDelay};
  if (zone)
    if (auto* animation = zone->GetComponent<platform::Animation>()) animation->Play();
}

platform::Routine AnnounceLater(int zone) {
  co_await platform::WaitSeconds{kAnnounceDelay};
  CZwriteGuiHandler::ShowPartTri(zone);
}

void SetShown(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// The tab's mark (its first child), and the text of the mark's first child.
GameObject* Mark(GameObject& tab) { return tab.GetChild(0); }
// Walks from the tab to its mark, to the mark's first child and to its text; if any link is
// missing, nothing changes.
void SetLabel(GameObject& tab, const std::string& text) {
  GameObject* mark = Mark(tab);
  GameObject* holder = mark ? mark->GetChild(0) : nullptr;
  if (auto* label = holder ? holder->GetComponent<platform::Text>() : nullptr) label->SetText(text);
}

}  // namespace

platform::MethodTable<CZwriteGuiHandler> CZwriteGuiHandler::Methods() {
  using H = CZwriteGuiHandler;
  // Scene documents bind to these strings, so a name must stay exactly as spelled,
  // "PressCallBacck" included, even if the C++ method is renamed.
  return {
      platform::MakeMethod<H>("SelectItem", &H::SelectItem),
      platform::MakeMethod<H>("PressCallBacck", &H::PressCallBacck),
      platform::MakeMethod<H>("HideStepAndAutoBtn", &H::HideStepAndAutoBtn),
      platform::MakeMethod<H>("HideGo", &H::HideGo),
      platform::MakeMethod<H>("ShowGo", &H::ShowGo),
      platform::MakeMethod<H>("FenbuBtnHandle", &H::FenbuBtnHandle),
      platform::MakeMethod<H>("ZidongBtnHandle", &H::ZidongBtnHandle),
      platform::MakeMethod<H>("KouxingBtnHandle", &H::KouxingBtnHandle),
      platform::MakeMethod<H>("HuabanStateChange", &H::HuabanStateChange),
      platform::MakeMethod<H>("ChangeScene", &H::ChangeScene),
  };
}

bool CZwriteGuiHandler::CarriesTone(const std::string& word) {
  static const std::array<const char*, 24> kToned{"a",   "o",  "e",   "i",  "u",   "v",  "ai", "an",
                                                  "ang", "ao", "ei",  "en", "eng", "er", "ie", "in",
                                                  "ing", "iu", "ong", "ou", "ui",  "un", "vn", "ve"};
  // Compares the whole word, so "an" matches but "ban" does not.
  return std::find(kToned.begin(), kToned.end(), word) != kToned.end();
}

int CZwriteGuiHandler::ZoneIndex(const std::vector<std::string>& covered) {
  const auto has = [&covered](const char* name) {
    return std::find(covered.begin(), covered.end(), name) != covered.end();
  };
  // The count is tested first, because three covered zones may include "p1". With two zones "p1"
  // wins over "p3": {"p1", "p3"} gives 1 and {"p2"} alone gives 0.
  if (covered.size() == 3) return 3;
  if (has("p1")) return 1;
  if (has("p3")) return 2;
  return 0;
}

void CZwriteGuiHandler::OnEnable() {
  // The signal belongs to the class, not to one animator, so the letter to measure comes from the
  // argument.
  finished_ = LinerenderAnimation::writeAutoFinish.Connect([this](LinerenderAnimation& a) { AutoLineFinish(a); });
}

void CZwriteGuiHandler::OnDisable() { finished_.Disconnect(); }

void CZwriteGuiHandler::AutoLineFinish(LinerenderAnimation& obj) {
  std::optional<float> minh, maxh;
  for (const platform::LineRenderer* line : obj.gameObject().GetComponentsInChildren<platform::LineRenderer>()) {
    // Lines switched off are not visible and must not stretch the height range.
    if (!line->Enabled()) continue;
    for (const platform::Vec3& p : line->WorldPositions()) {
      minh = std::min(minh.value_or(p.y), p.y);  // from the letter's own first point, not from height 0
      maxh = std::max(maxh.value_or(p.y), p.y);
    }
  }
  // Both bounds are set together, so testing one is enough. It is empty when no enabled line has a
  // point.
  if (!minh) {
    platform::Log::Warning("CZwriteGuiHandler: the finished letter shows no line");
    return;
  }
  ShowPart(*minh, *maxh);
}

void CZwriteGuiHandler::ShowPart(float minh, float maxh) {
  std::vector<std::string> covered;
  for (const auto& part : parts) {
    GameObject* marker = part ? part->GetChild(0) : nullptr;
    if (!marker) continue;
    const float h = marker->Position().y;
    // Strict on both sides: for heights 0 to 2, markers at 0 and 2 are left out and one at 1
    // counts.
    if (h > minh && h < maxh) {
      covered.push_back(part->Name());
      StartRoutine(BlinkLater(part));
    }
  }
  // Runs even when no zone is covered, so listeners then get 0. With its shorter delay the index
  // arrives before the blinking starts.
  StartRoutine(AnnounceLater(ZoneIndex(covered)));
}

void CZwriteGuiHandler::InitUI(const std::vector<std::string>& list) {
  GameObject* parents[3] = {normallist.Get(), locknormallist.Get(), presslist.Get()};
  GameObject* templates[3] = {};
  // All three templates are checked before anything is removed, so a failure leaves the existing
  // tabs whole.
  for (int look = 0; look < 3; ++look) {
    templates[look] = parents[look] ? parents[look]->GetChild(0) : nullptr;
    if (!templates[look]) {
      platform::Log::Error("CZwriteGuiHandler.InitUI: a tab parent has no tab template");
      return;
    }
  }
  if (list.empty()) {
    platform::Log::Error("CZwriteGuiHandler.InitUI: no letters");
    return;
  }
  for (int look = 0; look < 3; ++look) {
    // Removal waits until the end of the frame, so the template pointers taken above stay usable
    // for the copies below.
    CorvixEngine::Tools::RemoveAllChildren(*parents[look]);  // the templates too, at the end of the frame
    tabs_[look].clear();
    for (size_t i = 0; i < list.size(); ++i) {
      GameObject* tab = platform::Instantiate(*templates[look], parents[look], platform::Placement::KeepLocal);
      if (!tab) continue;
      // The object name carries the letter: SelectItem compares it and PressCallBacck reads it
      // back.
      tab->SetName(list[i]);
      if (look != 1) SetLabel(*tab, list[i]);
      const bool first = i == 0;
      // The pressed look shows the mark of the selected letter only, the other two looks show all
      // but that one. For "a", "o" the pressed list shows "a" and the others show "o".
      SetShown(Mark(*tab), look == 2 ? first : !first);
      tabs_[look].push_back(tab->SelfHandle());
    }
  }
  CheckTones(list.front());
}

// Applies InitUI's mark rule to the given word. A word without a tab leaves no pressed mark and
// shows all the normal and locked ones. It does not touch itemword; only PressCallBacck sets that.
void CZwriteGuiHandler::SelectItem(const std::string& word) {
  for (int look = 0; look < 3; ++look)
    for (const auto& tab : tabs_[look])
      if (tab) SetShown(Mark(*tab), look == 2 ? tab->Name() == word : tab->Name() != word);
  CheckTones(word);
}

void CZwriteGuiHandler::PressCallBacck(GameObject* go) {
  if (!go) return;
  itemword = go->Name();
  SelectItem(itemword);
}

void CZwriteGuiHandler::CheckTones(const std::string& word) { SetShown(toneBtns.Get(), CarriesTone(word)); }

void CZwriteGuiHandler::HideStepAndAutoBtn() {
  SetShown(autoBtn.Get(), false);
  SetShown(stepBtn.Get(), false);
}

void CZwriteGuiHandler::HideGo(GameObject* go) { SetShown(go, false); }
void CZwriteGuiHandler::ShowGo(GameObject* go) { SetShown(go, true); }

}  // namespace PY_Jiayouzhan
