#pragma once
// The sample of a game with a phone mode (scene "PhoneSample", started with --scene): it binds itself to the
// menu's play-mode part, shows which mode is on, and shows what the phone sends, as plain text. The scene also
// carries the game service object and the hint voice with its silencer. Main thread only.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "shell/play_mode.h"

namespace qev {

class PhoneSample : public platform::Component, public PlayMode::DoubleMode {
 public:
  static constexpr const char* kPhonePage = "simple.html";
  static constexpr size_t kShownBytes = 200;  // of a message, at most

  platform::Handle<platform::Text> _mode;   // "自己玩" or "和手机一起玩"
  platform::Handle<platform::Text> _heard;  // the phone's last word

  template <typename V>
  void Describe(V& v) {
    v.Field("_mode", _mode);
    v.Field("_heard", _heard);
  }
  std::string TypeName() const override { return "qev.PhoneSample"; }

  void OnModeChanged(int v) override;
  void OnMessaged(std::string v) override;
  void OnScanSucceed() override;

 protected:
  void Start() override;
};

}  // namespace qev
