#pragma once
// The type registry: one shared object per type, kept across scene loads by the one registry component in office.
// Main thread only, on the running engine.
//
// The first registry component created in a run takes office (placed in the first scene, or made on demand by the
// first getInstance(), with the warning "CorGlobal is recommended to be created manually in the first scene.") and
// serves the whole run; a later one destroys itself with "Another CorGlobal found, this one will be destroyed.".
// Once the one in office is destroyed, no other takes office in that run: every static call then warns
// "CorGlobal is used after one has been destroyed.", lookups give nullptr and stores are dropped.
//
// Objects are held by shared_ptr; an entry lives as long as the registry in office.

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/signal.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace CorvixEngine {

class CorGlobal : public platform::Component {
 public:
  // What the untyped forms store: the object and the type it was stored as.
  struct Entry {
    std::shared_ptr<void> object;
    std::type_index stored_as = typeid(void);
  };
  using Factory = std::function<Entry()>;

  // The registry in office, created on demand; nullptr after the one in office was destroyed.
  static CorGlobal* getInstance();
  // The entry of type; when none, factory's result, stored when it holds an object. Empty without a registry.
  static Entry getInstance(std::type_index type, const Factory& factory);

  // The object stored under T; else a new T from its parameterless constructor (or from factory), stored.
  // nullptr when the stored object is not a T, when factory gives nothing, or without a registry.
  template <typename T>
  static std::shared_ptr<T> getInstance() {
    return getInstance<T>([] { return std::make_shared<T>(); });
  }
  template <typename T>
  static std::shared_ptr<T> getInstance(const std::function<std::shared_ptr<T>()>& factory) {
    Entry entry = getInstance(typeid(T), [&factory] { return Entry{factory(), typeid(T)}; });
    if (entry.stored_as != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>(entry.object);
  }
  // Stores obj under T, replacing an earlier entry; nullptr removes T's entry.
  template <typename T>
  static void setInstance(std::shared_ptr<T> obj) {
    if (CorGlobal* registry = getInstance()) registry->_setInstance(typeid(T), Entry{std::move(obj), typeid(T)});
  }

  // The lookup and store steps of the static forms, on this registry.
  Entry _getInstance(std::type_index type, const Factory& factory);
  void _setInstance(std::type_index type, Entry obj);

  // Raised with no sender when the application quits.
  platform::Signal<void(CorGlobal* sender)> ApplicationQuitHandler;

  std::string TypeName() const override { return "CorvixEngine.CorGlobal"; }

  // As at the start of a run: no registry in office, and the next one created takes office (tests).
  static void ResetRun();

 protected:
  void Awake() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  static inline bool s_first_create = true;
  static inline platform::Handle<CorGlobal> s_instance;
  std::unordered_map<std::type_index, Entry> _inst_dict;
};

}  // namespace CorvixEngine
