/*
 * Keeps lists of listeners by event name and calls them from DispatchHere, which is reached in two
 * ways: directly for a forced local dispatch, or through OnBusEvent when the bus delivers an
 * Event. Both paths share eventHandlerDic, so a listener is registered once for both. The first
 * use of the service hooks it into the bus, and its destruction unhooks it.
 */
#include "interaction/event_bus/event_dispatcher.h"

#include <algorithm>

#include "platform/core/log.h"

namespace CorvixEngine {

using EventSystem::EventCore;
using platform::Log;

namespace {
void LogUnknown(const std::string& eventType) { Log::Warning("CustomEvent not include this key: " + eventType); }
}  // namespace

std::unique_ptr<EventDispatcher>& EventDispatcher::_instance() {
  static auto* instance = new std::unique_ptr<EventDispatcher>();
  return *instance;
}

EventDispatcher& EventDispatcher::Instance() {
  if (!_instance()) {
    _instance().reset(new EventDispatcher());
    EventCore::UnShiftHandler(_instance()->BusHandler());
  }
  return *_instance();
}

EventCore::EventCoreHandler EventDispatcher::BusHandler() {
  return EventCore::EventCoreHandler::Of<&EventDispatcher::OnBusEvent>(this);
}

void EventDispatcher::ResetRun() { _instance().reset(); }

EventDispatcher::~EventDispatcher() {
  // Existing is asked first because ShiftHandler would create a new bus if none were left. A
  // freshly built handler matches the stored one, as equality compares target and method.
  if (EventCore::Existing()) EventCore::ShiftHandler(BusHandler());
}

void EventDispatcher::AddListener(const std::string& eventType, EventDelegate callback, EventSender sender) {
  Instance().eventHandlerDic[eventType].push_back({std::move(sender), std::move(callback)});
}

void EventDispatcher::RemoveLisntener(const std::string& eventType, EventSender sender) {
  auto& map = Instance().eventHandlerDic;
  const auto it = map.find(eventType);
  if (it == map.end()) {
    LogUnknown(eventType);
    return;
  }
  // An empty sender drops the name itself, so a later dispatch logs it as unknown; removing by
  // sender leaves the name in place even with an empty list.
  if (sender.IsEmpty()) {
    map.erase(it);
    return;
  }
  std::erase_if(it->second, [&sender](const EventHandlerCore& entry) { return entry.sender == sender; });
}

void EventDispatcher::Dispatch(const std::string& eventType, std::any userdata, bool forcelocal) {
  EventDispatcher& dispatcher = Instance();
  if (forcelocal) {
    dispatcher.DispatchHere(eventType, userdata);
    return;
  }
  // No listener runs during this call on the bus path; they are called when a later poll delivers
  // the event.
  EventCore::EventCoreArgs args;
  args.isTemp = true;
  args.level = 0;
  args.evt = Event{eventType, std::move(userdata)};
  EventCore::SendEvent(std::move(args));
}

void EventDispatcher::HasListenr(const std::string& eventType) {
  if (!Instance().eventHandlerDic.count(eventType)) LogUnknown(eventType);
}

const std::vector<EventDispatcher::EventHandlerCore>* EventDispatcher::Listeners(const std::string& eventType) const {
  const auto it = eventHandlerDic.find(eventType);
  return it == eventHandlerDic.end() ? nullptr : &it->second;
}

void EventDispatcher::DispatchHere(const std::string& eventType, const std::any& userdata) {
  const auto it = eventHandlerDic.find(eventType);
  if (it == eventHandlerDic.end()) {
    LogUnknown(eventType);
    return;
  }
  std::vector<EventHandlerCore>& list = it->second;
  // Owners are checked before any call, so listeners added with no owner or a non-component owner
  // are removed here without ever running.
  const size_t dead = std::erase_if(list, [](const EventHandlerCore& e) { return !e.sender.IsLiveComponent(); });
  if (dead > 0) Log::Info("CustomEvent -" + std::to_string(dead));
  // The listeners as they stand now: one that adds or removes listeners of this name changes the next
  // dispatch. An owner destroyed by an earlier listener of this walk is skipped.
  const std::vector<EventHandlerCore> snapshot = list;
  for (const EventHandlerCore& entry : snapshot)
    if (entry.sender.IsLiveComponent()) entry.Execute(userdata);
}

bool EventDispatcher::OnBusEvent(EventCore&, EventCore::EventCoreArgs& args) {
  // The pointer form of any_cast gives null for other payloads, such as plain text, so those pass
  // by without an exception.
  if (const auto* e = std::any_cast<Event>(&args.evt)) DispatchHere(e->name, e->arg);
  // Never holds the event: handlers further down the chain see it too, and the bus can finish it
  // after the walk.
  return false;
}

}  // namespace CorvixEngine
