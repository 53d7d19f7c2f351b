#pragma once
// The page stack of a scene: named sub-views (children of `content`, or objects reached by path below it)
// opened on top of each other. Opening a page shows it, gives the remote to its focus navigator on the menu's
// input hub, plays its narration and focuses its first control; the stack keeps one entry per open page, so
// the back key closes the pages in reverse order and the remote returns to the page below. The scene
// controller opens its base page first (depth 1) and closes pages only while the depth is above 1.
//
// The object carrying the stack also carries an audio source: the stack's voice channel (narrations, and
// every voice the selection screen plays).
//
// Main thread only. The stack and its entries live as long as the component; the hub is looked up through the
// navigator facade at every use and never held.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/cursor_navi.h"
#include "navigation/multi_input_helper.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"

namespace RootScene {

// What a page wants of the stack: the control focused when it opens, its focus targets as the scene
// controller keeps them (the stack does not read them) and the narration played when it opens.
class NavigatorGroup : public platform::Component {
 public:
  platform::Handle<platform::GameObject> FirstSelect;  // needs a grid navigator (RowMajorNavi) on the page
  std::vector<platform::Handle<platform::GameObject>> targets;
  std::shared_ptr<const platform::AudioClip> pangbai;

  template <typename V>
  void Describe(V& v) {
    v.Field("FirstSelect", FirstSelect);
    v.Field("targets", targets);
    v.Field("pangbai", pangbai);
  }
  std::string TypeName() const override { return "RootScene.NavigatorGroup"; }
};

class NavigatorStacker : public platform::Component {
 public:
  // One open page: how to close it, and the navigator it put on the hub.
  struct NavigatorParam {
    std::function<void()> cb;
    platform::Handle<QEVUtils_1_0::CursorNaviBase> cursor_navi;
  };

  // A navigator of the scene that the stack itself never uses (the login scene switches it).
  platform::Handle<QEVUtils_1_0::CursorNaviBase> _cursor_navi;
  // The parent of the pages.
  platform::Handle<platform::GameObject> content;

  template <typename V>
  void Describe(V& v) {
    v.Field("_cursor_navi", _cursor_navi);
    v.Field("content", content);
  }
  std::string TypeName() const override { return "RootScene.NavigatorStacker"; }
  static platform::MethodTable<NavigatorStacker> Methods();

  // Opens the page at path `subview` below `content` and pushes its entry. A path with "/" (a nested part of
  // a page), a path naming nothing, and a page with a first control but no grid navigator open nothing (the
  // first two after the log line; the last with an error line). row and col are accepted and ignored.
  void NavigateTo(const std::string& subview);
  void NavigateTo(const std::string& subview, int row, int col);
  // Sends the deferred back trace if one waits, stops the voice channel and closes the top page, if any.
  void NavigateBack();
  // NavigateBack, then the action left in _next_cb before the call (once).
  void NavigateBackAndNext();

  // The group or the navigator of type T of the page at path `name`; nullptr when there is none.
  NavigatorGroup* GetGroup(std::string_view name) const;
  template <typename T>
  T* GetNavi(std::string_view name) const {
    platform::GameObject* page = Page(name);
    return page ? page->GetComponent<T>() : nullptr;
  }

  // Pushes an entry of the caller's own (nothing is opened, logged or played).
  void Push(NavigatorParam entry) { _cursor_navis.push_back(std::move(entry)); }
  size_t Depth() const { return _cursor_navis.size(); }
  // The navigator of the top entry; nullptr on an empty stack.
  QEVUtils_1_0::CursorNaviBase* TopNavi() const;

  // The menu canvas's input hub; nullptr while there is none.
  static QEVUtils_1_0::MultiInputHelper* _mih();
  // The stack's voice channel; nullptr when the object has no audio source.
  platform::AudioSource* Voice() const { return GetComponent<platform::AudioSource>(); }
  // Plays clip on the voice channel, replacing what it played; nothing for a missing clip or channel.
  void PlayVoice(std::shared_ptr<const platform::AudioClip> clip) const;

  // An action a caller leaves for NavigateBackAndNext; cleared by every NavigateTo and NavigateBack.
  std::function<void()> _next_cb;

 private:
  platform::GameObject* Page(std::string_view name) const;
  // Puts the focus of a grid navigator on `first` (or on its current cell) now and again one frame later,
  // when the page's layout has settled.
  void FocusNowAndNextFrame(platform::Handle<QEVUtils_1_0::CursorNaviBase> navi,
                            platform::Handle<platform::GameObject> first);

  std::vector<NavigatorParam> _cursor_navis;
};

}  // namespace RootScene
