#pragma once
// A stand-in for the in-game menu in the games' tests: it implements Navigator::IMenu, keeps in order what a game
// asks of the menu, and plays the child's part at the intro dialog (PressOk). Register it with
// Navigator::SetMenu (GameFixture does).
//
// Events(), oldest first, one text each:
//   "Next"                                   Navigator::Next was called (read from its "Next tttttttttttttt" line)
//   "JumpToScene <scene>"                    a scene outside the lesson table began to load, without the loading
//   "JumpToScene <scene> with loading"         panel / with it (Next past the last part is one of these)
//   "JumpTo <scene>"                         a lesson part began to load (a location is set)
//   "dialog_ok"                              a start action was registered with Navigator::Set("dialog_ok", ...)
//   "Set <key>"                              any other Navigator::Set
//   "OK"                                     PressOk ran the start actions
//   "Register <name>"                        Navigator::Register(name)
//   "<name>.Do <operation>", "<name>.Set <key>"   calls on the object Register gave (menu objects chain)
//   "Do <name>"                              Navigator::Do(name, cb) on the menu (cb is not called)
//
// Lookups: Get(name) answers "MultiInputHelper" with the hub given at construction and every name given to
// Provide; anything else is nullptr, as a menu lacking the object answers.
//
// Main thread only. The menu does not own the hub, the provided objects or the log; all must outlive it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "shell/navigator.h"

namespace games_test {

class RecordingMenu final : public Navigator::IMenu {
 public:
  // log: where Navigator::Next's line is read from (the headless engine's); hub: the object carrying the input hub.
  RecordingMenu(const platform::CapturingLogSink& log, platform::GameObject* hub);

  // Runs, in the order registered, the start actions registered since the last scene change began, as the intro
  // dialog's OK does; they are then forgotten. Returns how many ran.
  int PressOk();
  // The start actions waiting for OK.
  size_t PendingOk() const { return dialog_ok_.size(); }
  // Makes Navigator::Get(name) answer object (names compared in lower case, as the menu does).
  void Provide(std::string_view name, platform::GameObject* object);

  std::vector<std::string> Events() const;
  // How many events equal text.
  int Count(std::string_view text) const;
  void ClearEvents();

  // Navigator::IMenu
  std::shared_ptr<Navigator::IMObject> Register(std::string_view name) override;
  platform::GameObject* Get(std::string_view name) override;
  void Set(std::string_view key, Navigator::Value value) override;
  void Do(std::string_view name, std::function<void()> cb) override;
  void OnSceneChangeBegan(bool showloading) override;
  void OnLoadLevelProgress(float) override {}
  void OnSceneChangeEnded() override {}
  void BackSelection() override {}

 private:
  class Object;
  void Add(std::string event) const;
  void CatchUpWithTheLog() const;

  const platform::CapturingLogSink& log_;
  mutable size_t log_read_ = 0;
  mutable std::vector<std::string> events_;
  std::vector<std::function<void()>> dialog_ok_;
  std::map<std::string, platform::GameObject*> objects_;
  std::map<std::string, std::shared_ptr<Object>> registered_;
};

}  // namespace games_test
