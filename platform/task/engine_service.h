#pragma once
// One instance of a platform service per running engine, made on first use and plugged into the frame through
// the engine's hooks. The engine owns it through the hook given to Adopt: the service dies when the engine
// disconnects its hooks at shutdown, and the next engine gets a new one. Main thread only.
//
//   class TweenManager final : public EngineService<TweenManager> {
//    public:
//     explicit TweenManager(Engine& engine) { ... }
//   };
//   TweenManager::Of(engine).Add(...);
//
// The constructor of S connects its hooks with `this`; one of them (or a hook of its own) must own the instance:
// Of() connects an end-of-frame hook that holds it.

#include <memory>

#include "platform/scene/engine.h"

namespace platform {

template <typename S>
class EngineService {
 public:
  static S& Of(Engine& engine) {
    Slot& slot = GetSlot();
    if (slot.engine != &engine || !slot.instance) {
      auto owned = std::make_shared<S>(engine);
      slot = {&engine, owned.get()};
      engine.AddHook(Phase::EndOfFrame, [owned] {});
    }
    return *slot.instance;
  }
  // The service of the running engine; throws std::logic_error when no engine runs.
  static S& OfCurrent() {
    Engine* engine = Engine::Current();
    if (!engine) throw std::logic_error("no engine is running");
    return Of(*engine);
  }

 protected:
  EngineService() = default;
  ~EngineService() {
    Slot& slot = GetSlot();
    if (slot.instance == static_cast<S*>(this)) slot = {};
  }

 private:
  struct Slot {
    Engine* engine = nullptr;
    S* instance = nullptr;
  };
  static Slot& GetSlot() {
    static Slot slot;
    return slot;
  }
};

}  // namespace platform
