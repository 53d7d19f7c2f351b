#pragma once
// Scene singletons: components of which one instance lives for the whole run. Main thread only, on the running
// engine (platform::Engine::Current()).
//
//   class MenuManager : public CorvixEngine::SceneSingleton<MenuManager> { ... };
//   MenuManager* menu = MenuManager::Instance();
//
// SceneSingleton<T>: Instance() is the live slot, else an active T found in the loaded scenes, else a new scene
// object "_Singleton_" + the dotted full name of T that survives scene loads. It makes none, logs a warning and
// gives nullptr while the application quits (the engine being torn down included) and once the T it held in this
// engine was destroyed (its scene unloaded, or destroyed by code): a bare new one would stand in without the state
// and the wiring of the one its callers knew. When a T component is created (its Awake), it takes the slot and
// survives scene loads unless another live T holds the slot or the scenes hold another active T: then its whole
// scene object is destroyed at once. Of two that a scene brings together, the
// first created destroys itself and the second stays. A subclass that overrides Awake calls this Awake first and
// stops when the component IsDestroyed().
//
// UpdateBehaviour<T>: the newest instance replaces the older one (the old component is destroyed at the end of
// the frame).

#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"

namespace CorvixEngine {

template <typename T>
class SceneSingleton : public platform::Component {
 public:
  static T* Instance() {
    if (T* held = _instance.Get()) return held;
    platform::Engine& engine = *platform::Engine::Current();
    if (T* found = engine.FindObjectOfType<T>()) {
      Hold(*found);
      return found;
    }
    if (engine.QuitRequested()) {
      platform::Log::Warning(platform::DottedTypeName<T>() + " is asked for while the application quits: none is made");
      return nullptr;
    }
    if (_instance_engine == engine.Serial()) {
      platform::Log::Warning(platform::DottedTypeName<T>() + " is asked for after it was destroyed: none is made");
      return nullptr;
    }
    platform::GameObject* object = engine.CreateObject("_Singleton_" + platform::DottedTypeName<T>());
    engine.DontDestroyOnLoad(object);
    T* created = object->AddComponent<T>();
    Hold(*created);
    return created;
  }

 protected:
  void Awake() override {
    platform::Engine& engine = this->engine();
    T* self = static_cast<T*>(this);
    if (T* held = _instance.Get(); held && held != self) {
      engine.DestroyImmediate(&gameObject());
      return;
    }
    const std::vector<T*> found = engine.FindObjectsOfType<T>();
    if (found.empty() || (found.size() == 1 && found.front() == self)) {
      Hold(*self);
      engine.DontDestroyOnLoad(&gameObject());
      return;
    }
    engine.DestroyImmediate(&gameObject());
  }

 private:
  static void Hold(T& component) {
    _instance = component.template HandleAs<T>();
    _instance_engine = component.engine().Serial();
  }

  static inline platform::Handle<T> _instance;
  static inline uint64_t _instance_engine = 0;  // Serial() of the engine whose component the slot has held
};

template <typename T>
class UpdateBehaviour : public platform::Component {
 protected:
  void Awake() override {
    T* found = engine().template FindObjectOfType<T>();
    if (found && found != static_cast<T*>(this)) {
      platform::Log::Warning("the old instance <" + platform::DottedTypeName<T>() + "> will be destoryed");
      engine().Destroy(found);
    } else {
      platform::Log::Warning("new instance");
    }
  }
};

}  // namespace CorvixEngine
