/*
 * Binds events to methods by name and calls them later. Bind looks the method up in a table,
 * checks the argument's kind and stores a call record with handles to the target; Add wraps it,
 * turning the returned reason into a logged error and false. Invoke hands copies of those records
 * to Run, which resolves the handle at call time. Name and kind are checked only when binding, so
 * running a binding does no lookup by name.
 */
#include "platform/scene/event_list.h"

#include <exception>

#include "platform/core/dispatcher.h"
#include "platform/core/log.h"
#include "platform/scene/component_registry.h"

namespace platform {
namespace {

// AsString returns a reference, so its fallback must outlive the call.
const std::string kEmptyText;

struct ObjectMethod {
  std::string_view name;
  ArgumentKind argument;
  void (*call)(GameObject&, const EventArgument&);
};

constexpr ObjectMethod kObjectMethods[] = {
    {"SetActive", ArgumentKind::Bool, [](GameObject& o, const EventArgument& a) { o.SetActive(a.AsBool()); }},
};

std::string Unfit(std::string_view method, ArgumentKind wanted, const EventArgument& given) {
  return "method \"" + std::string(method) + "\" takes " + std::string(ArgumentKindName(wanted)) + ", not " +
         std::string(ArgumentKindName(given.Kind()));
}

}  // namespace

std::string_view ArgumentKindName(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::None: return "no argument";
    case ArgumentKind::Bool: return "a bool";
    case ArgumentKind::Int: return "an int";
    case ArgumentKind::Float: return "a float";
    case ArgumentKind::String: return "a text";
    case ArgumentKind::Object: return "a scene object";
  }
  return "?";
}

// Kind() is the variant's index, so ArgumentKind and the variant's alternatives must keep the same
// order. The widening goes one way: an int 3 fits a float method, but a float 3.0 does not fit an
// int method.
bool EventArgument::Fits(ArgumentKind wanted) const {
  return Kind() == wanted || (wanted == ArgumentKind::Float && Kind() == ArgumentKind::Int);
}

bool EventArgument::AsBool() const {
  const bool* v = std::get_if<bool>(&value_);
  return v && *v;
}
int EventArgument::AsInt() const {
  const int* v = std::get_if<int>(&value_);
  return v ? *v : 0;
}
float EventArgument::AsFloat() const {
  if (const float* v = std::get_if<float>(&value_)) return *v;
  // An int 3 reads as 3.0; other kinds fall through AsInt to 0.
  return static_cast<float>(AsInt());
}
const std::string& EventArgument::AsString() const {
  const std::string* v = std::get_if<std::string>(&value_);
  return v ? *v : kEmptyText;
}
GameObject* EventArgument::AsObject() const {
  const Handle<GameObject>* v = std::get_if<Handle<GameObject>>(&value_);
  return v ? v->Get() : nullptr;
}

std::string EventList::Bind(Component& target, const ComponentType& type, std::string_view method,
                            EventArgument argument) {
  const ComponentMethod* m = type.FindMethod(method);
  if (!m) return "type \"" + type.name + "\" offers no method \"" + std::string(method) + "\"";
  if (!argument.Fits(m->argument)) return Unfit(method, m->argument, argument);
  // Exactly one of the two callables is set, and Run picks the branch by it.
  calls_.push_back({type.name, target.SelfHandle(), {}, std::string(method), std::move(argument), m->call, nullptr});
  return {};
}

std::string EventList::Bind(GameObject& target, std::string_view method, EventArgument argument) {
  for (const ObjectMethod& m : kObjectMethods) {
    if (m.name != method) continue;
    if (!argument.Fits(m.argument)) return Unfit(method, m.argument, argument);
    calls_.push_back(
        {"GameObject", {}, target.SelfHandle(), std::string(method), std::move(argument), nullptr, m.call});
    return {};
  }
  return "scene objects offer no method \"" + std::string(method) + "\"";
}

bool EventList::Add(Component& target, std::string_view method, EventArgument argument) {
  const ComponentType* type = ComponentRegistry::Shared().Find(std::type_index(typeid(target)));
  const std::string error =
      type ? Bind(target, *type, method, std::move(argument)) : "type " + target.TypeName() + " is not registered";
  if (!error.empty()) Log::Error("event binding refused: " + error);
  return error.empty();
}

bool EventList::Add(GameObject& target, std::string_view method, EventArgument argument) {
  const std::string error = Bind(target, method, std::move(argument));
  if (!error.empty()) Log::Error("event binding refused: " + error);
  return error.empty();
}

void EventList::Run(const Call& call) {
  try {
    // Tests the callable, not the handle, so a destroyed component ends here instead of being
    // tried as an object.
    if (call.on_component) {
      if (Component* c = call.component.Get()) call.on_component(*c, call.argument);
    } else if (GameObject* o = call.object.Get()) {
      call.on_object(*o, call.argument);
    }
  } catch (...) {
    UnhandledErrors::Report(std::current_exception());
  }
}

void EventList::Invoke() const {
  // A called method may add to or clear this list, which would invalidate iteration over calls_.
  // Bindings cleared midway therefore still run in this pass.
  const std::vector<Call> calls = calls_;
  for (const Call& call : calls) Run(call);
}

void EventList::Invoke(size_t index) const {
  // An index out of range throws here, outside Run's catch, so it reaches the caller.
  const Call call = calls_.at(index);
  Run(call);
}

std::string EventList::BindingName(size_t index) const {
  const Call& call = calls_.at(index);
  return call.target_type + "." + call.method;
}

}  // namespace platform
