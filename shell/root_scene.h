#pragma once
// The lesson-selection scene's controller: the course's unit cards in a horizontal strip under the remote's
// directional focus, the menu buttons above them (account area, course introduction, help, settings, ...), and the
// screen's pages (course introduction, help, tips, settings with its rest-minutes list, log-out and quit
// confirmations, the login page) as sub-views of the scene's page stack. The controller sets the menu's back action
// to its own page stack: back closes the top page, and on the base page opens the quit confirmation.
//
// The static unit list and the lesson table outlive the scene: they are built on the first visit and kept for the
// run; the in-game menu's back control and the lesson games read the unit list indexed by the unit index
// (Navigator::Location[0]). A card's position, its unit index (lesson - 1) and its index into the lesson table are
// one number.
//
// Main thread only. Backend answers are handed to the main thread before anything is drawn; waits and stream
// subscriptions are bound to the controller and end with it.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/json_mapper/ordered_map.h"
#include "navigation/dynamic_navi.h"
#include "navigation/focus_widgets.h"
#include "navigation/row_major_navi.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/texture.h"
#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/document.h"
#include "platform/scene/handle.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "shell/navigator_stacker.h"

namespace RootScene {

class RootScene : public platform::Component {
 public:
  // One card of the course, as the unit list file gives it.
  struct UnitInfo {
    int lesson = 0;     // unit number, from 1; equal to the card's position + 1
    std::string type;   // "教学课" teaching unit, "单元复习" unit review, "总复习" general review
    std::string title;  // shown on a teaching card, handed to the menu when the unit opens
    std::vector<std::string> items;  // review items (diamond names) of a unit review

    template <typename V>
    void Describe(V& v) {
      v.Field("lesson", lesson);
      v.Field("type", type);
      v.Field("title", title);
      v.Field("items", items);
    }
  };

  // Card kinds, byte for byte as the unit list writes them.
  static constexpr const char* kTeachingUnit = "教学课";
  static constexpr const char* kUnitReview = "单元复习";
  static constexpr const char* kGeneralReview = "总复习";

  static constexpr const char* kUnitListResource = "Json/data_fuxikeyuansubiao.json";
  static constexpr const char* kLessonTableResource = "Json/data_lessoninfo.json";
  // Stored 1 once a unit review's first-time unlock voice has played; the card position follows.
  static constexpr const char* kTipAudioPrefix = "tip_audio_";
  static constexpr const char* kNotYetText = "请先完成前面的关卡";

  // One record per card in card order, loaded on the scene's first preparation and kept for the whole run.
  static inline std::vector<UnitInfo> unitinfos;

  // What a card's click does, decided afresh by every refresh.
  struct CardAction {
    UnitInfo unit_info;
    std::function<void()> cb;     // the click: report, then cb_ok
    std::function<void()> cb_ok;  // open the unit, or a voice or tip instead
    bool not_unlock = false;      // the card does not open the unit (traced as type 2)
  };

  // ---- fields the scene sets
  platform::Handle<platform::GameObject> menu_buttons;  // child 0 the account area, child 1 the introduction
  platform::Handle<platform::GameObject> selectioncontent;
  platform::Handle<NavigatorStacker> stacker;
  std::string userid;  // the account id the account area shows
  platform::Handle<platform::Button> settingbtn, helpbtn, clearcachebtn, quitaccount0btn;
  platform::Handle<platform::Dropdown> timelimit;  // rest minutes: 0 = 20, 1 = 40, 2 = 60
  platform::Handle<platform::ScrollRect> _items_scroll, _bg_scroll;
  std::vector<platform::Handle<QEVUtils_1_0::CursorEvent>> menuCursorEvents;
  std::vector<std::string> menu_Aud_Name{"PY_tongyong2",   "PY_tongyong5", "PY_tongyong4",
                                         "PYSQ_mingcheng", "PY_tongyong6", "QEV_xinzeng02"};
  std::shared_ptr<platform::ObjectTemplate> _prefab_unit, _prefab_unit_review, _prefab_review;
  std::vector<std::shared_ptr<platform::Sprite>> portraits, numbers;  // by lesson - 1
  platform::Handle<platform::GameObject> setting_trans;
  std::vector<platform::Handle<platform::GameObject>> setting_nologin_btn_list;
  platform::Handle<platform::Text> dangqianbanben_text;
  bool _trace_eyecare = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("menu_buttons", menu_buttons);
    v.Field("selectioncontent", selectioncontent);
    v.Field("stacker", stacker);
    v.Field("userid", userid);
    v.Field("settingbtn", settingbtn);
    v.Field("helpbtn", helpbtn);
    v.Field("clearcachebtn", clearcachebtn);
    v.Field("quitaccount0btn", quitaccount0btn);
    v.Field("timelimit", timelimit);
    v.Field("_items_scroll", _items_scroll);
    v.Field("_bg_scroll", _bg_scroll);
    v.Field("menuCursorEvents", menuCursorEvents);
    v.Field("menu_Aud_Name", menu_Aud_Name);
    v.Field("_prefab_unit", _prefab_unit);
    v.Field("_prefab_unit_review", _prefab_unit_review);
    v.Field("_prefab_review", _prefab_review);
    v.Field("portraits", portraits);
    v.Field("numbers", numbers);
    v.Field("setting_trans", setting_trans);
    v.Field("setting_nologin_btn_list", setting_nologin_btn_list);
    v.Field("dangqianbanben_text", dangqianbanben_text);
    v.Field("_trace_eyecare", _trace_eyecare);
  }
  std::string TypeName() const override { return "RootScene.RootScene"; }
  // What the scene's controls may call: ClickLogin (text), QuitGame, SetTimeLimit (int), DropdownClick,
  // Dropdownback, QuitAccount, NaviBack.
  static platform::MethodTable<RootScene> Methods();

  // ---- tables and cards
  // Builds unitinfos (when not yet loaded) and the lesson table (once per run): a unit the lesson file lacks plays
  // unit "1"'s parts under its own number. Throws std::runtime_error when a table cannot be read or the lesson file
  // has no unit "1".
  static void PrepareData();
  // Rebuilds every card under selectioncontent from unitinfos. The cards do nothing on a click until a refresh.
  void InitSelectionContent();
  // Asks for the account, "diamonds" and "stars" and, once all three answered (each falling back on its own: no
  // account, the device copy, else nothing), redraws the cards' progress and wires their clicks.
  void SyncUnits();
  const std::vector<CardAction>& CardActions() const { return card_actions_; }

  // ---- selection screen
  void NaviBack();
  void QuitGame();
  void ClickLogin(const std::string& from);
  void ShowTip(const std::string& text, std::shared_ptr<const platform::AudioClip> pangbai);
  void SyncButtons();
  void ShowAllUnit();
  void ShowAllUnitNameAndHideGray() { ShowAllUnit(); }
  // The background strip's position for the card strip's: in proportion, clamped to the background's ends; 0 when
  // either strip fits its viewport.
  static float ParallaxX(float card_x, float card_viewport, float card_content, float bg_viewport, float bg_content);

  // ---- settings and account pages
  void SyncSettings();
  void SetTimeLimit(int value);
  void DropdownClick();
  void Dropdownback();
  void QuitAccount();

  // The directional navigator of the base page "selection"; nullptr without one.
  QEVUtils_1_0::DynamicNavi* SelectionNavi() const;

 protected:
  void Start() override;

 private:
  void SetUpView();
  void WireMenuButtons();
  void FocusCardLastPlayed();
  void ApplyParallax();
  void OpenIntroduction();
  void OpenHelp();
  void OpenSettings();
  void ClearCache();
  void OpenLogoutConfirmation();
  void ShowRestMinutes();
  platform::GameObject* LoginEntry() const;

  platform::GameObject* MakeCard(const UnitInfo& unit, int position);
  void FillTeachingCard(platform::GameObject& card, const UnitInfo& unit);
  void FillReviewItems(platform::GameObject& card, const UnitInfo& unit);
  void SelectCard(int position, const UnitInfo& unit);
  // The best star count per unit index, as "stars" holds it.
  using Stars = JsonMapper_1_0::OrderedMap<std::string, int>;
  void Redraw(const std::set<std::string>& diamonds, const Stars& stars);
  CardAction MakeAction(const UnitInfo& unit, int position);
  void FirstUnlockThenOpen(const UnitInfo& unit, int position);
  static platform::Routine WaitForListClosed(platform::Handle<RootScene> self,
                                             platform::Handle<platform::Dropdown> list,
                                             platform::Handle<QEVUtils_1_0::RowMajorNavi> navi);
  // Hands the unit to the menu and jumps to its first part; false (logged) when the unit does not open.
  bool OpenUnit(const UnitInfo& unit);
  void PlayVoice(const std::string& path) const;

  std::vector<CardAction> card_actions_;
};

}  // namespace RootScene
