#pragma once
// Events of UI controls (a button's click, a slider's value). Two kinds of listeners are kept apart:
//   persistent listeners, bound by the scene (documents name a method of a component through its method table,
//   read as an EventList and added with AddPersistentCalls, one listener per binding);
//   runtime listeners, added by code.
// RemoveAllListeners clears only the runtime listeners, as the scene's wiring belongs to the scene. Invoke calls the
// persistent listeners, then the runtime ones, each in the order added; listeners added or removed during an Invoke
// take effect from the next one. A listener that throws is reported as an unhandled error and the rest still run.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/scene/event_list.h"

namespace platform {

template <typename... Args>
class UiEvent {
 public:
  using Callback = std::function<void(Args...)>;
  using ListenerId = uint64_t;

  // Adds a runtime listener taking the event's arguments, or none of them.
  template <typename F>
  ListenerId AddListener(F&& listener) {
    runtime_.push_back({next_id_, Adapt(std::forward<F>(listener))});
    return next_id_++;
  }
  bool RemoveListener(ListenerId id) {
    return std::erase_if(runtime_, [&](const Entry& e) { return e.id == id; }) > 0;
  }
  void RemoveAllListeners() { runtime_.clear(); }

  // `description` names the binding for logs (for example "MenuManager.OnClickOk").
  template <typename F>
  void AddPersistentListener(std::string description, F&& listener) {
    persistent_.push_back({std::move(description), Adapt(std::forward<F>(listener))});
  }
  // One persistent listener per binding, named after it; the event's own arguments are not passed on (a binding
  // carries its own).
  void AddPersistentCalls(EventList calls) {
    auto shared = std::make_shared<const EventList>(std::move(calls));
    for (size_t i = 0; i < shared->Count(); ++i)
      AddPersistentListener(shared->BindingName(i), [shared, i] { shared->Invoke(i); });
  }
  void RemoveAllPersistentListeners() { persistent_.clear(); }

  size_t RuntimeListenerCount() const { return runtime_.size(); }
  size_t PersistentListenerCount() const { return persistent_.size(); }
  std::string PersistentDescription(size_t index) const { return persistent_.at(index).description; }

  void Invoke(Args... args) {
    std::vector<Callback> calls;
    calls.reserve(persistent_.size() + runtime_.size());
    for (const auto& p : persistent_) calls.push_back(p.callback);
    for (const auto& r : runtime_) calls.push_back(r.callback);
    for (auto& call : calls) {
      try {
        call(args...);
      } catch (...) {
        UnhandledErrors::Report(std::current_exception());
      }
    }
  }

 private:
  struct Entry {
    ListenerId id;
    Callback callback;
  };
  struct Persistent {
    std::string description;
    Callback callback;
  };
  template <typename F>
  static Callback Adapt(F&& f) {
    if constexpr (std::is_invocable_v<F&, Args...>) {
      return Callback(std::forward<F>(f));
    } else {
      static_assert(std::is_invocable_v<F&>, "a listener takes the event's arguments or none");
      return [g = std::forward<F>(f)](Args...) mutable { g(); };
    }
  }
  std::vector<Persistent> persistent_;
  std::vector<Entry> runtime_;
  ListenerId next_id_ = 1;
};

}  // namespace platform
