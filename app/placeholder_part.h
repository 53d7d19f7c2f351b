#pragma once
// The lesson part that stands in for a game not built yet: it shows its unit and part with the unit's picture, and
// behaves towards the menu as a lesson game does. When it starts it puts its grid navigator on the input hub
// ("AttachCursorNavi") and registers its start with "dialog_ok"; its one button can be confirmed once the child has
// confirmed the intro dialog (at once when no menu runs), and one second later the part ends (Navigator::Next).
// The unit's bundle scenes carry it under "qev.PlaceholderPart". Main thread only.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace qev {

class PlaceholderPart : public platform::Component {
 public:
  static constexpr double kEndDelaySeconds = 1.0;

  platform::Handle<platform::Text> _title;
  platform::Handle<platform::Image> _picture;
  platform::Handle<platform::Button> _done;

  template <typename V>
  void Describe(V& v) {
    v.Field("_title", _title);
    v.Field("_picture", _picture);
    v.Field("_done", _done);
  }
  std::string TypeName() const override { return "qev.PlaceholderPart"; }

  // "第3单元 · 第2部分 · 写一写" for the part at [2, 1]; the scene's name where the lesson table has no such part.
  static std::string Caption(const std::string& scene_name);

 protected:
  void Start() override;

 private:
  void Begin();
  bool begun_ = false;
  bool ending_ = false;
};

}  // namespace qev
