#pragma once
// Scene switching over the event bus: TrySwitch sends a scene event on the bus; each device that takes it
// hands it to the scene loaders that scene code registered, and the bus stays busy (takes no further event)
// until the loaders report that the scene is ready.
//
// A single service, created on first use of any static operation: creation puts its handler at the head of
// the bus's chain (creating the bus when needed); it lives for the rest of the run. Main thread only.
//
// With several loaders the event is finished once, when the last of them reports; a loader that reports
// twice, or reports for an earlier scene event, finishes nothing. A scene event that no loader takes (none
// registered, or only empty entries) logs "you should set sceneloader" and is finished at once: it never
// holds the bus.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interaction/event_bus/event_core.h"

namespace CorvixEngine {

class SceneSwitcher {
 public:
  // Scene code implements it: load the named scene with its argument, then call `callback` once the scene is
  // ready (at once or later, on the main thread).
  class ISceneLoader {
   public:
    virtual ~ISceneLoader() = default;
    virtual void LoadScene(const std::string& name, const std::any& arg, std::function<void()> callback) = 0;
  };

  // The bus payload of a scene change. `arg` must be a payload value (see payload_codec.h) to cross devices.
  struct SceneEvent {
    std::string name;
    std::any arg;
  };

  // Appends the loader (nullptr stands for an empty entry). The caller keeps it alive until it unregisters
  // it.
  static void Register(ISceneLoader* loader);
  // Removes its first occurrence and logs "unregister loader"; logs the error "no given loader" when absent.
  static void UnRegister(ISceneLoader* loader);
  // Sends {isTemp false, level 0, SceneEvent{name, arg}} on the bus.
  static void TrySwitch(const std::string& name, std::any arg);
  // The argument of the last scene event taken; nothing before the first.
  static std::any GetSceneArg();

  static SceneSwitcher& Instance();
  size_t LoaderCount() const { return _sceneLoaders.size(); }
  // Forgets the service and its loaders, as at the start of a run (tests).
  static void ResetRun();
  ~SceneSwitcher();
  SceneSwitcher(const SceneSwitcher&) = delete;
  SceneSwitcher& operator=(const SceneSwitcher&) = delete;

 private:
  // The loaders still to report for the scene event in process.
  struct Pending {
    size_t remaining = 0;
    bool finished = false;
  };
  SceneSwitcher() = default;
  EventSystem::EventCore::EventCoreHandler BusHandler();
  bool OnBusEvent(EventSystem::EventCore& sender, EventSystem::EventCore::EventCoreArgs& args);
  static void LoaderDone(const std::shared_ptr<Pending>& pending, const std::shared_ptr<bool>& reported);

  // Never destroyed at exit: what its destruction would touch (the log, the engine) is gone by then.
  static std::unique_ptr<SceneSwitcher>& _instance();
  std::any _sceneArg;
  std::vector<ISceneLoader*> _sceneLoaders;
  std::shared_ptr<Pending> pending_;
};

}  // namespace CorvixEngine
