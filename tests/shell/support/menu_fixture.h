#pragma once
// The real menu canvas ("Menu/MenuCanvas" from the built-in resources assembled at build time, with the
// generated media) over a headless engine, as qev makes it: the shell's, the navigation layer's and the
// fixture part's components registered, the fixture lesson table and unit list in place, the canvas made
// before the first scene, and the first scene active in the first frame. Code-built part scenes stand in for
// the lesson table's parts that the fixture bundle does not hold. Main thread only; one fixture at a time.

#include <string>
#include <vector>

#include "platform/input/key_code.h"
#include "platform/testing/headless_engine.h"
#include "shell/menu_manager.h"
#include "shell/navigator.h"

namespace shell_test {

class MenuFixture {
 public:
  struct Options {
    std::string first_scene = "RootScene";
    bool start = true;  // run the first frames, so the menu has started and its first follow-up has run
  };
  explicit MenuFixture(platform::testing::HeadlessEngine& h) : MenuFixture(h, Options()) {}
  MenuFixture(platform::testing::HeadlessEngine& h, Options options);
  ~MenuFixture();
  MenuFixture(const MenuFixture&) = delete;
  MenuFixture& operator=(const MenuFixture&) = delete;

  RootScene::MenuManager& Menu() const { return *menu_; }
  platform::GameObject& Canvas() const { return *canvas_; }
  // An object of the canvas by its path below the root ("dialog/ok").
  platform::GameObject* Find(std::string_view path) const;
  bool Shown(std::string_view path) const;

  // Taps the key in the next frame and runs `frames` frames (a confirm key clicks when the hub's virtual
  // button comes up, in the third frame).
  void Tap(platform::KeyCode key, int frames = 3);
  // Runs frames until no jump loads and the follow-up of the last scene change has run (false after
  // max_frames).
  bool Settle(int max_frames = 600);
  // Enters a lesson part as the selection screen does: the part takes its place in the lesson table, the menu is
  // told its unit, the jump loads it, and the intro dialog's OK is pressed with the remote. False when the jump does
  // not settle or no intro dialog shows.
  bool EnterPart(const Navigator::GameParam& part, const std::string& unit_name);
  // The object under the hub's virtual pointer that carries a button, or nullptr.
  platform::GameObject* Focused() const;

  // A code-built scene of that name: a camera, and a part component that attaches a navigator over one button
  // ("Done") and registers its start with "dialog_ok" (shell_test.FixturePart). Every part of the fixture
  // table that the bundle does not hold is registered this way.
  static void RegisterPartScene(platform::Engine& engine, const std::string& name);

 private:
  platform::testing::HeadlessEngine& h_;
  platform::GameObject* canvas_ = nullptr;
  RootScene::MenuManager* menu_ = nullptr;
};

}  // namespace shell_test
