#pragma once
// Persistent event bindings: what a scene document (or code) wires to an event such as a button's click. Each
// binding names a target (a component, or a scene object itself), a method from the target type's explicit method
// table, and one argument. Nothing is called by a name the table does not hold. Main thread only.
//
// A component type offers methods to bindings with a static table, registered with the type
// (ComponentRegistry::Register picks it up):
//
//   struct Menu : Component {
//     void Open(const std::string& page);
//     static MethodTable<Menu> Methods() { return {MakeMethod<Menu>("Open", &Menu::Open)}; }
//   };
//
// Scene objects themselves offer "SetActive" (a bool).

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"

namespace platform {

struct ComponentType;

enum class ArgumentKind { None, Bool, Int, Float, String, Object };

std::string_view ArgumentKindName(ArgumentKind kind);

// The argument of one binding: nothing, a bool, an int, a float, a text, or a scene object.
class EventArgument {
 public:
  EventArgument() = default;
  EventArgument(bool value) : value_(value) {}   // NOLINT: implicit by design, like the literals it stands for
  EventArgument(int value) : value_(value) {}    // NOLINT
  EventArgument(float value) : value_(value) {}  // NOLINT
  EventArgument(std::string value) : value_(std::move(value)) {}         // NOLINT
  EventArgument(const char* value) : value_(std::string(value)) {}       // NOLINT
  EventArgument(Handle<GameObject> value) : value_(std::move(value)) {}  // NOLINT

  ArgumentKind Kind() const { return static_cast<ArgumentKind>(value_.index()); }
  // Whether a method taking `wanted` accepts this argument (an int is accepted where a float is wanted).
  bool Fits(ArgumentKind wanted) const;
  // The value, or the type's zero when the argument holds another kind; AsFloat also reads an int.
  bool AsBool() const;
  int AsInt() const;
  float AsFloat() const;
  const std::string& AsString() const;
  GameObject* AsObject() const;  // nullptr when destroyed

 private:
  std::variant<std::monostate, bool, int, float, std::string, Handle<GameObject>> value_;
};

template <typename T>
struct Method {
  std::string name;
  ArgumentKind argument = ArgumentKind::None;
  std::function<void(T&, const EventArgument&)> call;
};
template <typename T>
using MethodTable = std::vector<Method<T>>;

namespace detail {
template <typename A>
constexpr ArgumentKind KindOfParameter() {
  using P = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<P, bool>) return ArgumentKind::Bool;
  else if constexpr (std::is_same_v<P, int>) return ArgumentKind::Int;
  else if constexpr (std::is_same_v<P, float>) return ArgumentKind::Float;
  else if constexpr (std::is_same_v<P, std::string> || std::is_same_v<P, std::string_view>) return ArgumentKind::String;
  else if constexpr (std::is_same_v<P, GameObject*>) return ArgumentKind::Object;
  else static_assert(!sizeof(P), "methods take nothing, bool, int, float, a text or GameObject*");
}
template <typename A>
decltype(auto) ArgumentAs(const EventArgument& a) {
  using P = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<P, bool>) return a.AsBool();
  else if constexpr (std::is_same_v<P, int>) return a.AsInt();
  else if constexpr (std::is_same_v<P, float>) return a.AsFloat();
  else if constexpr (std::is_same_v<P, std::string> || std::is_same_v<P, std::string_view>) return a.AsString();
  else return a.AsObject();
}
}  // namespace detail

// A table entry from a member function of T (or of a base of T) taking nothing or one argument of the kinds above.
template <typename T, typename C, typename R>
Method<T> MakeMethod(std::string name, R (C::*method)()) {
  return {std::move(name), ArgumentKind::None, [method](T& t, const EventArgument&) { (t.*method)(); }};
}
template <typename T, typename C, typename R, typename A>
Method<T> MakeMethod(std::string name, R (C::*method)(A)) {
  return {std::move(name), detail::KindOfParameter<A>(),
          [method](T& t, const EventArgument& a) { (t.*method)(detail::ArgumentAs<A>(a)); }};
}

class EventList {
 public:
  // Adds a binding to a method of the target's registered type, or of the scene object. False, logged as an
  // error, when the type is not registered, has no such method, or the argument does not fit it.
  bool Add(Component& target, std::string_view method, EventArgument argument = {});
  bool Add(GameObject& target, std::string_view method, EventArgument argument = {});
  // The same against a given registered type; returns the reason it was refused, empty when added.
  std::string Bind(Component& target, const ComponentType& type, std::string_view method, EventArgument argument);
  std::string Bind(GameObject& target, std::string_view method, EventArgument argument);

  // Calls every binding in order. Bindings whose target is destroyed are skipped; a method that throws is reported
  // through the unhandled-error sink and the rest still run. Bindings added during the call wait for the next one.
  void Invoke() const;
  // Calls the binding at index alone, the same way (events that keep one listener per binding).
  void Invoke(size_t index) const;
  size_t Count() const { return calls_.size(); }
  const std::string& MethodName(size_t index) const { return calls_.at(index).method; }
  // "Type.Method" of the binding at index ("GameObject.SetActive" for scene objects), for logs.
  std::string BindingName(size_t index) const;
  const EventArgument& Argument(size_t index) const { return calls_.at(index).argument; }
  void Clear() { calls_.clear(); }

 private:
  struct Call {
    std::string target_type;
    Handle<Component> component;
    Handle<GameObject> object;
    std::string method;
    EventArgument argument;
    std::function<void(Component&, const EventArgument&)> on_component;
    std::function<void(GameObject&, const EventArgument&)> on_object;
  };
  static void Run(const Call& call);
  std::vector<Call> calls_;
};

}  // namespace platform
