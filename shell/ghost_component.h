#pragma once
// The by-name dispatcher of the menu canvas: menu objects whose part has behaviour of its own ("answer",
// "progressbar", "playmode") carry one, naming in ComponentType the kind of the component beside it, and
// callers reach that component's operations by name with a list of argument values (Navigator::IMObject::Do).
//
// What is callable is an explicit table per component kind, registered once at start-up under the kind's
// registered name: nothing outside the tables can be called by name, whatever a canvas or a caller names. An
// unknown kind logs "unkonw type:" and the name; an unknown operation, or arguments that do not fit it, log a
// warning; in each case nothing is called. A kind without its component on the object does nothing. Main
// thread only.

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class GhostComponent : public platform::Component {
 public:
  std::string ComponentType;

  template <typename V>
  void Describe(V& v) {
    v.Field("ComponentType", ComponentType);
  }
  std::string TypeName() const override { return "GhostComponent"; }

  // Calls operation m of the component of kind ComponentType on this object with the values of param.
  void Do(std::string_view m, const std::vector<std::any>& param);

  // One operation of a kind's table: false when the arguments do not fit it (then nothing was called).
  struct Operation {
    std::string name;
    std::function<bool(platform::Component&, const std::vector<std::any>&)> call;
  };
  struct Kind {
    std::string name;
    std::function<platform::Component*(const platform::GameObject&)> find;
    std::vector<Operation> operations;
  };
  // Adds or replaces the table of a kind. Once at start-up.
  static void RegisterKind(Kind kind);
  template <typename T>
  static void RegisterKind(std::string name, std::vector<Operation> operations) {
    RegisterKind({std::move(name),
                  [](const platform::GameObject& o) -> platform::Component* { return o.GetComponent<T>(); },
                  std::move(operations)});
  }
  static const Kind* FindKind(std::string_view name);
  // Forgets every table (tests).
  static void ResetKinds();
};

namespace ghost_detail {
// An argument value as the parameter kind A: the same type, a text also from a C string, an integer also from
// the other integer widths.
template <typename A>
const std::remove_cvref_t<A>* ArgumentAs(const std::any& value, std::remove_cvref_t<A>& storage) {
  using P = std::remove_cvref_t<A>;
  if (const P* exact = std::any_cast<P>(&value)) return exact;
  if constexpr (std::is_same_v<P, std::string>) {
    if (const auto* text = std::any_cast<const char*>(&value)) return &(storage = *text);
  } else if constexpr (std::is_same_v<P, int>) {
    if (const auto* wide = std::any_cast<long>(&value)) return &(storage = static_cast<int>(*wide));
    if (const auto* narrow = std::any_cast<short>(&value)) return &(storage = *narrow);
  }
  return nullptr;
}
}  // namespace ghost_detail

// A table entry from a member function of T taking nothing or one argument.
template <typename T, typename C, typename R>
GhostComponent::Operation GhostOperation(std::string name, R (C::*method)()) {
  return {std::move(name), [method](platform::Component& c, const std::vector<std::any>& args) {
            if (!args.empty()) return false;
            (static_cast<T&>(c).*method)();
            return true;
          }};
}
template <typename T, typename C, typename R, typename A>
GhostComponent::Operation GhostOperation(std::string name, R (C::*method)(A)) {
  return {std::move(name), [method](platform::Component& c, const std::vector<std::any>& args) {
            if (args.size() != 1) return false;
            std::remove_cvref_t<A> storage{};
            const auto* value = ghost_detail::ArgumentAs<A>(args[0], storage);
            if (!value) return false;
            (static_cast<T&>(c).*method)(*value);
            return true;
          }};
}
