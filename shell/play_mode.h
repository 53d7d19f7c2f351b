#pragma once
// The play-mode part of the in-game menu (menu object "playmode"): single play, or double play with a phone.
// It shows the QR panel of the phone page, hands the phone's messages to the game, and queues texts for the
// phone. It sits on the root of "playmode" beside the phone-link server and the by-name dispatcher (kind
// "PlayMode"), so games never hold it: they call its operations by name through the menu object,
//
//   auto part = Navigator::Register("playmode");       // shows it: ClearMode, Hide, SetToggle
//   part->Do("Bind", {static_cast<PlayMode::DoubleMode*>(this)});
//   part->Do("SetIndex", {std::string("write_pinyin.html")});
//   part->Do("ClearMode", {});                          // to wire the member controls itself
//   part->Do("PushEvent", {std::string("[\"b\"]")});
//
// and reach its controls by the keys "playmode_single", "playmode_double", "playmode_QRCodePanel",
// "playmode_quitDoubleModePanel", "playmode_quitDoubleModeOK", "playmode_quitDoubleModeNO", "playmode_ews".
// Every scene change hides the part, which runs ClearMode; showing it again installs the part's own wiring.
//
// The bound game is held through a checked handle: a game destroyed with its scene reads as unbound and is never
// called. What the phone sends comes from anyone on the local network: it is passed on as text only.
//
// Main thread only: clicks, the one-frame-later focus steps and the server's events (polled every frame).

#include <functional>
#include <string>

#include "navigation/embedded_web_server.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"
#include "platform/ui/selectable.h"

class PlayMode : public platform::Component {
 public:
  // A game with a phone mode; the game is a component that implements this interface.
  class DoubleMode {
   public:
    virtual ~DoubleMode() = default;
    virtual void OnModeChanged(int v) = 0;       // 1: double play switched on, 0: single play again
    virtual void OnMessaged(std::string v) = 0;  // a phone's message (the "op" value of a push)
    virtual void OnScanSucceed() = 0;            // a phone has opened the page
  };

  // Scene references (the canvas sets them).
  platform::Handle<QEVUtils_1_0::EmbeddedWebServer> ews;         // required by ClearMode
  platform::Handle<platform::Button> yiqiwan;                    // play together (shown in single mode): "double"
  platform::Handle<platform::Button> quityiquwan;                // stop playing together (double mode): "single"
  platform::Handle<platform::GameObject> qrPanel;                // the QR panel of the phone page
  platform::Handle<platform::GameObject> qrbtn;                  // the focus target on the QR panel
  platform::Handle<platform::GameObject> waitq, waitpa, waitca;  // waiting for the question / parent / child
  platform::Handle<platform::GameObject> quitcheck;              // the leave-double-play confirmation
  platform::Handle<platform::Button> quitOK, quitNO;

  // Run-time state: the callbacks set by OnModeChanged, OnMessaged and OnScanSucceed (empty: none).
  std::function<void(int)> modechanged;
  std::function<void(std::string)> messaged;
  std::function<void()> scansucceed;
  // The bound game: reads as none once the game is destroyed.
  platform::Handle<DoubleMode> doublemode;

  template <typename V>
  void Describe(V& v) {
    v.Field("ews", ews);
    v.Field("yiqiwan", yiqiwan);
    v.Field("quityiquwan", quityiquwan);
    v.Field("qrPanel", qrPanel);
    v.Field("qrbtn", qrbtn);
    v.Field("waitq", waitq);
    v.Field("waitpa", waitpa);
    v.Field("waitca", waitca);
    v.Field("quitcheck", quitcheck);
    v.Field("quitOK", quitOK);
    v.Field("quitNO", quitNO);
  }
  std::string TypeName() const override { return "PlayMode"; }
  // The dispatcher's table of kind "PlayMode" (registered with the shell's components). "Bind" takes a
  // PlayMode::DoubleMode* or a platform::Component* that is one; no argument (or a null one) keeps the binding.
  static void RegisterDispatch();

  // The operations, by the names the dispatcher calls them.
  // Binds the game (a component implementing DoubleMode; anything else is refused with a warning); nullptr keeps
  // the earlier binding.
  void Bind(DoubleMode* d);
  // The page the server serves at "/" ("simple.html", "write_pinyin.html"); nothing without a server.
  void SetIndex(std::string index);
  // Removes every click listener added by code to the four buttons, hides the confirmation and the play-together
  // toggle, clears the three callbacks and every listener of the server's events; the game stays bound. Without a
  // server the rest is still done and "ews null" is logged.
  void ClearMode();
  // Queues the text for the phone's next pull; without a server logs "ews null".
  void PushEvent(std::string evt);
  void OnModeChanged(std::function<void(int)> action);
  void OnMessaged(std::function<void(std::string)> action);  // also hides the QR panel
  void OnScanSucceed(std::function<void()> action);          // also hides the QR panel
  void WaitQuestion();
  void WaitParentAnswer();
  void WaitChildAnswer();
  void Hide();  // the three waiting pictures
  // The part's own wiring of the toggles, the confirmation and the server (what showing the part installs).
  void SetToggle();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Focus on the menu's shared grid navigator (true) or back on the game's own (false).
  void MenuFocus(bool menu) const;
  // Replaces the menu navigator's targets (an empty handle ends a row); one frame later it reloads and takes the
  // focus to (row, col), clamped. Nothing without the menu's navigator and hub.
  void Layout(std::vector<platform::Handle<platform::GameObject>> targets, int row, int col);
  void DoubleLayout();
  void NotifyModeChanged(int mode) const;
  void OnServerEvent(const std::optional<std::string>& e);
  void OnToggleDouble();
  void OnToggleSingle();
  void OnQuitNo();
  void OnQuitOk();
};
