// The remote's presses on the demo scene, fed once through the window's SDL event path and once through the
// scripted source: a real window delivers a tap's press and release in one frame, a second tap while the first is
// still being clicked, keys in the same frame as mouse motion; none of them may be lost, and both paths must agree.

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "app/demo_scene.h"
#include "platform/render/sdl_window.h"
#include "platform/testing/content.h"
#include "platform/testing/headless_engine.h"

namespace qev {
namespace {

using platform::KeyCode;
using platform::Vec2;

// What the user does in one frame, in order.
struct Step {
  enum class Kind { Press, Release, Move };
  Kind kind;
  KeyCode key = KeyCode::None;
  Vec2 at;  // Move: screen pixels, origin at the bottom left
};
using Steps = std::map<int64_t, std::vector<Step>>;

Step Press(KeyCode key) { return {Step::Kind::Press, key, {}}; }
Step Release(KeyCode key) { return {Step::Kind::Release, key, {}}; }
Step Move(Vec2 at) { return {Step::Kind::Move, KeyCode::None, at}; }

int32_t SdlKey(KeyCode key) {
  return key == KeyCode::RightArrow ? SDLK_RIGHT : key == KeyCode::Return ? SDLK_RETURN : 0;
}

// Runs the demo for `frames` frames, calling before_frame before each; the buttons clicked, in order.
std::vector<std::string> Clicks(platform::testing::HeadlessEngine& h, int64_t frames,
                                const std::function<void(int64_t frame)>& before_frame) {
  platform::Paths::SetResourcesFolder(platform::testing::SourceContent() / "resources");
  RegisterDemoScene(h.engine());
  h.engine().LoadScene(kDemoSceneName);
  for (int64_t frame = 1; frame <= frames; ++frame) {
    before_frame(frame);
    h.RunFrames(1);
  }
  std::vector<std::string> clicks;
  for (const std::string& line : h.log().Lines(platform::LogLevel::Info))
    if (line.starts_with("qev demo: clicked ")) clicks.push_back(line.substr(18));
  return clicks;
}

std::vector<std::string> ThroughTheScript(const Steps& steps, int64_t frames) {
  platform::testing::HeadlessEngine h;
  for (const auto& [frame, list] : steps) {
    for (const Step& s : list) {
      if (s.kind == Step::Kind::Press) h.keys().Press(frame, s.key);
      if (s.kind == Step::Kind::Release) h.keys().Release(frame, s.key);
      if (s.kind == Step::Kind::Move) h.keys().Pointer(frame, {platform::PointerEvent::Kind::Move, s.at, 0});
    }
  }
  return Clicks(h, frames, [](int64_t) {});
}

std::vector<std::string> ThroughTheWindow(const Steps& steps, int64_t frames) {
  platform::testing::HeadlessEngine h;
  std::string error;
  auto window = platform::SdlWindow::Open({"test", 1280, 720, true}, error);
  if (!window) {
    ADD_FAILURE() << error;
    return {};
  }
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    ADD_FAILURE() << SDL_GetError();
    return {};
  }
  auto clicks = Clicks(h, frames, [&](int64_t frame) {
    if (auto it = steps.find(frame); it != steps.end()) {
      for (const Step& s : it->second) {
        SDL_Event e{};
        if (s.kind == Step::Kind::Move) {
          e.type = SDL_MOUSEMOTION;
          e.motion.x = static_cast<Sint32>(s.at.x);
          e.motion.y = static_cast<Sint32>(720 - s.at.y);  // SDL counts from the top
        } else {
          e.type = s.kind == Step::Kind::Press ? SDL_KEYDOWN : SDL_KEYUP;
          e.key.keysym.sym = SdlKey(s.key);
        }
        SDL_PushEvent(&e);
      }
    }
    window->PumpEvents(h.engine());
  });
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  return clicks;
}

TEST(RemotePresses, NoneIsLostWhetherTheWindowOrTheScriptFeedsThem) {
  // The buttons: Start at the left (the focus at first), Settings in the middle, Exit at the right.
  struct Case {
    std::string name;
    Steps steps;
    std::vector<std::string> clicks;
  };
  const Vec2 far_left{100, 600}, far_right{1200, 70};
  const Case cases[] = {
      {"taps pressed and released within one frame",
       {{10, {Press(KeyCode::RightArrow), Release(KeyCode::RightArrow)}},
        {14, {Press(KeyCode::Return), Release(KeyCode::Return)}},
        {20, {Press(KeyCode::Return), Release(KeyCode::Return)}}},
       {"Settings", "Settings"}},
      {"two taps of a key within one frame",
       {{10,
         {Press(KeyCode::RightArrow), Release(KeyCode::RightArrow), Press(KeyCode::RightArrow),
          Release(KeyCode::RightArrow)}},
        {14, {Press(KeyCode::Return), Release(KeyCode::Return), Press(KeyCode::Return), Release(KeyCode::Return)}}},
       {"Exit", "Exit"}},
      {"a second tap while the first is still clicking",
       {{10, {Press(KeyCode::Return), Release(KeyCode::Return)}},
        {11, {Press(KeyCode::Return), Release(KeyCode::Return)}},
        {13, {Press(KeyCode::Return)}},
        {14, {Release(KeyCode::Return)}}},
       {"Start", "Start", "Start"}},
      {"the mouse moved far, then a key step in the frame of more motion",
       {{6, {Move({640, 360})}},
        {8, {Move(far_left)}},
        {12, {Move(far_right), Press(KeyCode::RightArrow), Release(KeyCode::RightArrow)}},
        {16, {Press(KeyCode::Return), Release(KeyCode::Return)}},
        {22, {Press(KeyCode::Return), Release(KeyCode::Return)}}},
       {"Settings", "Settings"}},
      {"motion while a confirm key is held",
       {{10, {Press(KeyCode::Return)}},
        {12, {Move(far_right)}},
        {14, {Move(far_left)}},
        {16, {Release(KeyCode::Return)}}},
       {"Start"}},
      {"the pointer first reported far from where the hub began",
       {{8, {Move(far_right)}}, {9, {Press(KeyCode::Return), Release(KeyCode::Return)}}},
       {"Start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ThroughTheScript(c.steps, 40), c.clicks) << "scripted source";
    EXPECT_EQ(ThroughTheWindow(c.steps, 40), c.clicks) << "SDL event path";
  }
}

}  // namespace
}  // namespace qev
