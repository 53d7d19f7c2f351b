/*
 * Keeps one registry component in office and routes the static lookups and stores to its type map.
 * Two statics hold the state: whether a first registry may still take office, and which one holds
 * it.
 */
#include "foundation/corvix/cor_global.h"

#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace CorvixEngine {

using platform::Log;

CorGlobal* CorGlobal::getInstance() {
  if (!s_instance) {
    if (s_first_create) {
      Log::Warning("CorGlobal is recommended to be created manually in the first scene.");
      // Awake of the new component fills s_instance, which the return below reads.
      platform::Engine::Current()->CreateObject("CorGlobal")->AddComponent<CorGlobal>();
    } else {
      Log::Warning("CorGlobal is used after one has been destroyed.");
    }
  }
  return s_instance.Get();
}

CorGlobal::Entry CorGlobal::getInstance(std::type_index type, const Factory& factory) {
  CorGlobal* registry = getInstance();
  return registry ? registry->_getInstance(type, factory) : Entry{};
}

CorGlobal::Entry CorGlobal::_getInstance(std::type_index type, const Factory& factory) {
  if (auto it = _inst_dict.find(type); it != _inst_dict.end()) return it->second;
  // No iterator is held across this call, so a factory may itself look up other types.
  Entry made = factory();
  if (made.object) _inst_dict.insert_or_assign(type, made);
  return made;
}

void CorGlobal::_setInstance(std::type_index type, Entry obj) {
  if (obj.object) _inst_dict.insert_or_assign(type, std::move(obj));
  else _inst_dict.erase(type);
}

void CorGlobal::ResetRun() {
  s_first_create = true;
  s_instance.Reset();
}

void CorGlobal::Awake() {
  if (!s_instance && s_first_create) {
    s_first_create = false;
    s_instance = HandleAs<CorGlobal>();
    engine().DontDestroyOnLoad(&gameObject());
  }
  // Also true when the office is vacant after a destruction, since s_instance is then empty.
  if (s_instance.Get() != this) {
    Log::Warning("Another CorGlobal found, this one will be destroyed.");
    engine().Destroy(this);
  }
}

void CorGlobal::OnApplicationQuit() {
  Log::Error("app quit");
  ApplicationQuitHandler.Emit(nullptr);
}

void CorGlobal::OnDestroy() {
  // A rejected duplicate passes through here too and must not vacate the office.
  if (s_instance.Get() == this) s_instance.Reset();
  _inst_dict.clear();
}

}  // namespace CorvixEngine
