#pragma once
// The video lesson part: its scene only plays the unit's lesson video, in the host's own view. The component asks
// the backend for the video's address ("get_asset_info" of "QEVVideo/" + unit id + ".mp4" under
// RootScene::Login::onlineurl(); the unit id is Navigator::Param, "M1" when none is set), shows the loading view
// meanwhile, hands the address to the host (PlayVideo, which takes https addresses only), and goes on to the next
// part of the unit when the host reports the video's end: the notice "VideoComplete" to the scene object that
// carries the component (the desktop host sends it to the object "SingleVideo").
//
// The exchange runs off the main thread and is awaited frame by frame. A network failure, an error status, a reply
// that is not a JSON object with a text "url", and a failing host call end the playback with the error logged; the
// loading view stays and the child leaves through the menu's back action. Leaving the scene destroys the component,
// which hides the host's view (a failure of that is logged); a reply arriving after that has no effect.
//
// Main thread only.

#include <string>

#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"

namespace Navigation {

class SingleVideo : public platform::Component {
 public:
  std::string rooturl = "QEVVideo/";               // the lesson videos' folder on the server
  platform::Handle<platform::GameObject> loading;  // shown while the address is fetched

  template <typename V>
  void Describe(V& v) {
    v.Field("loading", loading);
  }
  std::string TypeName() const override { return "Navigation.SingleVideo"; }
  // What notices and bindings may call: "VideoComplete", "Next" (an object: the player that ended).
  static platform::MethodTable<SingleVideo> Methods();

  // The asset path of the running part's video: rooturl + unit id + ".mp4".
  std::string VideoPath() const;
  // The end of the video: the next part of the unit (or the selection after the last), then a log line.
  void VideoComplete();
  // A video player's end notice; nothing in the system subscribes it.
  void Next(platform::GameObject* player);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  static platform::Routine Playback(platform::Handle<SingleVideo> self);
};

}  // namespace Navigation
