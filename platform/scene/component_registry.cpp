/*
 * Keeps the registered component types and finds them by name, by alias or by C++ type. The
 * registry owns each ComponentType, and both maps hold plain pointers to it, so an entry must keep
 * its address once added. Calling methods by name builds on the type lookup and on each type's
 * method table.
 */
#include "platform/scene/component_registry.h"

#include "platform/core/dispatcher.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace platform {

const ComponentMethod* ComponentType::FindMethod(std::string_view method) const {
  for (const ComponentMethod& m : methods)
    if (m.name == method) return &m;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Shared() {
  static ComponentRegistry registry;
  return registry;
}

const ComponentType& ComponentRegistry::Add(ComponentType type) {
  if (auto it = by_name_.find(type.name); it != by_name_.end()) {
    // Replaced in place, so that aliases follow.
    auto* existing = const_cast<ComponentType*>(it->second);
    // The name may now stand for another C++ type; the old type's key would otherwise still lead
    // to this entry.
    by_type_.erase(existing->type);
    *existing = std::move(type);
    by_type_[existing->type] = existing;
    return *existing;
  }
  // Allocated one by one, so that the pointers in the maps stay valid when the vector grows.
  types_.push_back(std::make_unique<ComponentType>(std::move(type)));
  const ComponentType* added = types_.back().get();
  by_name_[added->name] = added;
  by_type_[added->type] = added;
  return *added;
}

bool ComponentRegistry::AddAlias(std::string alias, std::string_view name) {
  const ComponentType* type = Find(name);
  if (!type) return false;
  // An alias equal to a name already in the map redirects that name to this type.
  by_name_[std::move(alias)] = type;
  return true;
}

// Stores just the name. RectType() looks it up at each call, so the type may be registered later.
void ComponentRegistry::SetRectType(std::string_view name) { rect_type_ = name; }

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

int CallComponentMethods(GameObject& object, std::string_view method, const std::string& text) {
  // Handles are collected first because a called method may add or destroy components while the
  // loop runs.
  std::vector<Handle<Component>> components;
  for (Component* c : object.AllComponents()) components.push_back(c->SelfHandle());
  int called = 0;
  for (const Handle<Component>& handle : components) {
    Component* component = handle.Get();
    if (!component) continue;
    // Looked up by the exact dynamic type: a class derived from a registered one is not found
    // through its base.
    const ComponentType* type = ComponentRegistry::Shared().Find(std::type_index(typeid(*component)));
    const ComponentMethod* m = type ? type->FindMethod(method) : nullptr;
    if (!m) continue;
    if (m->argument != ArgumentKind::None && m->argument != ArgumentKind::String) {
      Log::Warning("\"" + object.Name() + "\": " + type->name + "." + std::string(method) + " takes " +
                   std::string(ArgumentKindName(m->argument)) + ", not a text: not called");
      continue;
    }
    // Counted before the call, so a method that throws is included in the result.
    ++called;
    try {
      m->call(*component, m->argument == ArgumentKind::String ? EventArgument(text) : EventArgument());
    } catch (...) {
      UnhandledErrors::Report(std::current_exception());
    }
  }
  return called;
}

}  // namespace platform
