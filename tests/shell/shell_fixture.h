#pragma once
// What the shell's tests share: the navigation fixture (event system, overlay canvas, input hub) with a menu that
// answers the hub under "MultiInputHelper", as the in-game menu does, and small builders of pages and clips.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/cursor_navi.h"
#include "platform/assets/audio_clip.h"
#include "platform/scene/engine.h"
#include "shell/navigator.h"
#include "tests/navigation/nav_fixture.h"

namespace shell_test {

using platform::GameObject;

// A menu that knows the hub and nothing else, and notes the scene changes that began.
class HubMenu final : public Navigator::IMenu {
 public:
  explicit HubMenu(GameObject* hub_object) : hub_object_(hub_object) {}
  std::shared_ptr<Navigator::IMObject> Register(std::string_view) override { return nullptr; }
  GameObject* Get(std::string_view name) override { return name == "MultiInputHelper" ? hub_object_ : nullptr; }
  void Set(std::string_view, Navigator::Value) override {}
  void Do(std::string_view, std::function<void()>) override {}
  void OnSceneChangeBegan(bool showloading) override {
    began.push_back({Navigator::scenename.value_or(""), showloading, platform::Engine::Current()->Time().frame});
  }
  void OnLoadLevelProgress(float) override {}
  void OnSceneChangeEnded() override {}
  void BackSelection() override {}

  struct Began {
    std::string scene;
    bool showloading;
    int64_t frame;  // the frame in which it began
  };
  std::vector<Began> began;

 private:
  GameObject* hub_object_;
};

class ShellFixture : public nav_test::NavFixture {
 public:
  ShellFixture() : menu_(&hub->gameObject()) {
    Navigator::Reset();
    Navigator::SetMenu(&menu_);
  }
  ~ShellFixture() { Navigator::Reset(); }

  // The navigator on top of the hub's stack, or nullptr.
  QEVUtils_1_0::ICursorNavi* TopOfHub() const { return hub->NaviStack().empty() ? nullptr : hub->NaviStack().back(); }
  static std::shared_ptr<const platform::AudioClip> Clip(const std::string& name, double seconds = 1.0) {
    return platform::AudioClip::Silent(name, seconds);
  }
  // The lines of the audio log that start clips ("play <clip> on <source>").
  std::vector<std::string> Plays() {
    std::vector<std::string> out;
    for (const std::string& line : h.audio().Lines())
      if (line.rfind("play ", 0) == 0) out.push_back(line);
    return out;
  }

 private:
  HubMenu menu_;
};

}  // namespace shell_test
