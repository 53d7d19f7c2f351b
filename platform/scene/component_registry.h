#pragma once
// The component types that scene documents may name: a type name (the TypeName() form, e.g. "platform.Spinner",
// or a short alias) maps to a factory, a field reader made from the type's Describe, and the type's method table
// for event bindings. Layers register their types once at start-up; tests may register more. Main thread only.
//
// The type registered as the rect type is the one whose fields a document object's "rect" member holds (the UI
// layer's rect transform).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/field_copy.h"
#include "platform/scene/field_reader.h"

namespace platform {

struct ComponentMethod {
  std::string name;
  ArgumentKind argument = ArgumentKind::None;
  std::function<void(Component&, const EventArgument&)> call;
};

struct ComponentType {
  std::string name;
  std::type_index type;
  std::function<std::unique_ptr<Component>()> create;
  std::function<void(Component&, FieldReader&)> read_fields;
  std::vector<ComponentMethod> methods;
  // Copies the described fields of a component of the type to another one (object copies, object_copy.h), then
  // points the copy's references into a copied tree at the copies.
  std::function<void(Component& from, Component& to)> copy_fields;
  std::function<void(Component& copy, const CopyMap& map)> copy_references;
  const ComponentMethod* FindMethod(std::string_view method) const;
};

template <typename T>
concept HasMethodTable = requires {
  { T::Methods() } -> std::convertible_to<MethodTable<T>>;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Shared();

  // Registers T (default-constructible) under name; registering a name again replaces its type.
  template <typename T>
  const ComponentType& Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>);
    ComponentType type{std::move(name), typeid(T), [] { return std::make_unique<T>(); }, nullptr, {}, {}, {}};
    if constexpr (DescribableWith<T, FieldReader>)
      type.read_fields = [](Component& c, FieldReader& reader) { static_cast<T&>(c).Describe(reader); };
    else type.read_fields = [](Component&, FieldReader&) {};
    if constexpr (DescribableWith<T, detail::FieldValues>) {
      type.copy_fields = [](Component& from, Component& to) {
        detail::FieldAddresses destination;
        static_cast<T&>(to).Describe(destination);
        detail::FieldValues values{&destination.addresses};
        static_cast<T&>(from).Describe(values);
      };
      type.copy_references = [](Component& copy, const CopyMap& map) {
        detail::CopyReferences references{&map};
        static_cast<T&>(copy).Describe(references);
      };
    } else {
      type.copy_fields = [](Component&, Component&) {};
      type.copy_references = [](Component&, const CopyMap&) {};
    }
    if constexpr (HasMethodTable<T>)
      for (Method<T>& m : T::Methods())
        type.methods.push_back({m.name, m.argument, [call = std::move(m.call)](Component& c, const EventArgument& a) {
                                  call(static_cast<T&>(c), a);
                                }});
    return Add(std::move(type));
  }
  // Another name for a registered type; false (nothing changed) when name is not registered.
  bool AddAlias(std::string alias, std::string_view name);
  void SetRectType(std::string_view name);

  const ComponentType* Find(std::string_view name_or_alias) const;
  const ComponentType* Find(std::type_index type) const;
  const ComponentType* RectType() const { return Find(rect_type_); }

 private:
  const ComponentType& Add(ComponentType type);
  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, const ComponentType*> by_name_;
  std::unordered_map<std::type_index, const ComponentType*> by_type_;
  std::string rect_type_;
};

// A method called by name from outside the scene's own bindings (a host notice, an animation event): on each live
// component of the object, in the order the components were added, whose registered type's table holds a method
// of that name. A method taking nothing is called as it is, one taking a text gets `text`; one of that name
// taking another kind is skipped with a warning. Nothing outside the tables is callable. A method that throws is
// reported through the unhandled-error sink and the rest still run; components destroyed by an earlier call are
// skipped. Returns how many methods were called. Main thread only.
int CallComponentMethods(GameObject& object, std::string_view method, const std::string& text = {});

}  // namespace platform
