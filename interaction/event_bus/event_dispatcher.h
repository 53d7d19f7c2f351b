#pragma once
// Named events: scene components listen for an event by name and raise it, on this device only or through the
// event bus, which also reaches the other devices of the event network. Each device that takes the bus event
// dispatches it there.
//
// A single service, created on first use of any static operation: creation puts its handler at the head of
// the bus's chain (creating the bus when needed); it lives for the rest of the run. Main thread only.
//
// Listeners belong to an owner. An owner that is not a live scene component (none, an object that is not a
// component, or a component since destroyed) is dropped from its name's list at the next dispatch of that
// name, with the count logged, and its listener is not called. Arguments that came over the network come from
// any device: listeners check what `param` holds and treat texts in it as untrusted.

#include <any>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "interaction/event_bus/event_core.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace CorvixEngine {

// The owner of a listener: compared by identity; live only while it is a component not yet destroyed.
class EventSender {
 public:
  EventSender() = default;
  EventSender(std::nullptr_t) {}  // NOLINT: an empty owner, like the literal it stands for
  template <typename T>
  EventSender(T* object) : identity_(object) {  // NOLINT: any object can own a listener
    if constexpr (std::is_base_of_v<platform::Component, T>) {
      if (object) component_ = object->SelfHandle();
      is_component_ = object != nullptr;
    }
  }
  // The owning component while it lives; nullptr for others.
  platform::Component* Component() const { return component_.Get(); }
  bool IsLiveComponent() const { return is_component_ && component_.Get() != nullptr; }
  bool IsEmpty() const { return identity_ == nullptr; }
  bool operator==(const EventSender& other) const { return identity_ == other.identity_; }

 private:
  const void* identity_ = nullptr;
  platform::Handle<platform::Component> component_;
  bool is_component_ = false;
};

class EventDispatcher {
 public:
  using EventDelegate = std::function<void(const EventSender& sender, const std::any& param)>;

  struct EventHandlerCore {
    EventSender sender;
    EventDelegate eh;  // may be empty
    void Execute(const std::any& obj) const {
      if (eh) eh(sender, obj);
    }
  };

  // The bus payload of a named event. `arg` must be a payload value (see payload_codec.h) to cross devices.
  struct Event {
    std::string name;
    std::any arg;
  };

  // Appends {sender, callback} to the name's list (created when absent); the same pair may stand twice.
  static void AddListener(const std::string& eventType, EventDelegate callback, EventSender sender);
  // Without a sender the whole name leaves the map; otherwise every entry of that sender goes. A name not in
  // the map only logs "CustomEvent not include this key: " and the name.
  static void RemoveLisntener(const std::string& eventType, EventSender sender = nullptr);
  // forcelocal: dispatched at once on this device. Otherwise sent on the bus as a temporary event; a userdata
  // that cannot travel raises the bus's send failure to the caller.
  static void Dispatch(const std::string& eventType, std::any userdata, bool forcelocal = false);
  // Logs "CustomEvent not include this key: " and the name when the name is not in the map.
  static void HasListenr(const std::string& eventType);

  static EventDispatcher& Instance();
  // The listeners of a name, in order (empty when the name is unknown).
  const std::vector<EventHandlerCore>* Listeners(const std::string& eventType) const;
  // Forgets the service and its listeners, as at the start of a run (tests).
  static void ResetRun();
  ~EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

 private:
  EventDispatcher() = default;
  EventSystem::EventCore::EventCoreHandler BusHandler();
  void DispatchHere(const std::string& eventType, const std::any& userdata);
  bool OnBusEvent(EventSystem::EventCore& sender, EventSystem::EventCore::EventCoreArgs& args);

  // Never destroyed at exit: what its destruction would touch (the log, the engine) is gone by then.
  static std::unique_ptr<EventDispatcher>& _instance();
  // A name stays once added, also when its list empties.
  std::map<std::string, std::vector<EventHandlerCore>> eventHandlerDic;
};

}  // namespace CorvixEngine
