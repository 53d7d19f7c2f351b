/*
 * Runs one event at a time through a chain of handlers. The poll routine fetches an event from the
 * native library, or from argsCache when the library is unavailable, sets _is_processing and walks
 * the chain in Process. That flag is the gate: while it is set, Poll returns at once, and only
 * Finish clears it, either after the walk or when a holder calls FinishEvent. A handler that holds
 * an event and never finishes it therefore stops delivery.
 */
#include "interaction/event_bus/event_core.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "foundation/corvix/cor_global.h"
#include "interaction/event_bus/init_params.h"
#include "interaction/event_bus/payload_codec.h"
#include "interaction/native/native.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace CorvixEngine::EventSystem {

using platform::Log;

std::unique_ptr<EventCore>& EventCore::_instance() {
  static auto* instance = new std::unique_ptr<EventCore>();
  return *instance;
}

EventCore& EventCore::Instance() {
  if (!_instance()) {
    // The pointer is set before the network and the poll start, so a nested call to Instance finds
    // this bus and does not build a second one.
    _instance().reset(new EventCore());
    _instance()->StartNetwork();
    EventCoreHost* host = EventCoreHost::Instance();
    _instance()->host_ = host->HandleAs<EventCoreHost>();
    _instance()->poll_ = host->StartRoutine(PollLoop(_instance().get()));
  }
  return *_instance();
}

void EventCore::ResetRun() { _instance().reset(); }

EventCore::~EventCore() {
  // PollLoop keeps a raw pointer to the bus, so the routine must stop before the bus is gone. The
  // handle covers a host destroyed earlier.
  if (EventCoreHost* host = host_.Get()) host->StopRoutine(poll_);
}

void EventCore::StartNetwork() {
  try {
    std::shared_ptr<InitParams> params = CorGlobal::getInstance<InitParams>([] {
      return std::make_shared<InitParams>(InitParams{0, "127.0.0.1", 6746});
    });
    if (!params) throw std::runtime_error("no registry holds the event network parameters");
    // Role 0 starts a server here and joins it as a client over loopback; other roles only join
    // the server at host_ip. A standard exception is logged and the bus still polls.
    if (params->role == static_cast<int32_t>(Role::NONE)) {
      Native_startEventServer(params->host_port);
      Native_startEventClient("127.0.0.1", params->host_port, 0);
    } else {
      Native_startEventClient(params->host_ip, params->host_port, static_cast<uint8_t>(params->role));
    }
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }
}

platform::Routine EventCore::PollLoop(EventCore* bus) {
  for (;;) {
    bus->Poll();
    co_await platform::WaitEndOfFrame{};
  }
}

void EventCore::UnShiftHandler(EventCoreHandler handler) {
  EventCore& bus = Instance();
  // The newest handler goes first, so it can hold an event before older ones see it.
  bus._handlers.insert(bus._handlers.begin(), handler);
  Log::Info("Event UnShiftHandler, len = " + std::to_string(bus._handlers.size()));
}

void EventCore::ShiftHandler(const EventCoreHandler& handler) {
  EventCore& bus = Instance();
  if (auto it = std::find(bus._handlers.begin(), bus._handlers.end(), handler); it != bus._handlers.end())
    bus._handlers.erase(it);
  Log::Info("Event ShiftHandler, len = " + std::to_string(bus._handlers.size()));
}

void EventCore::SendEvent(EventCoreArgs args) {
  EventCore& bus = Instance();
  // Outside the try on purpose: a payload that cannot be serialised throws to the caller even when
  // the event would only have gone to the local queue.
  const std::vector<uint8_t> bytes = Tools::Serialize(args.evt);
  try {
    Native_sendEvent(args.isTemp, args.level, bytes);
  } catch (const NativeUnavailable&) {
    bus.argsCache.push_back(std::move(args));
  }
}

void EventCore::FinishEvent() { Instance().Finish(); }

void EventCore::Finish() {
  try {
    Native_finishEvent();
  } catch (const NativeUnavailable& e) {
    Log::Warning(e.what());
  }
  _is_processing = false;
}

void EventCore::Poll() {
  if (_is_processing) return;
  platform::native::EventPoll poll;
  try {
    poll = Native_getEvent(_buf.data(), _max_size);
    // Room is made once per poll: a library that keeps asking waits for the next one instead of spinning
    // here.
    if (poll.result == -kENOMEM && poll.size > _max_size) {
      _max_size = poll.size;
      _buf.assign(static_cast<size_t>(_max_size), 0);
      poll = Native_getEvent(_buf.data(), _max_size);
    }
  } catch (const NativeUnavailable&) {
    TakeFromLocalQueue();
    return;
  }
  if (!poll.problem.empty()) {
    Log::Error(poll.problem + "; the event is dropped");
    Finish();
    return;
  }
  if (poll.result == -kENOMEM) {
    Log::Warning("an event of " + std::to_string(poll.size) + " bytes does not fit the buffer of " +
                 std::to_string(_max_size) + " bytes; tried again at the next poll");
    return;
  }
  if (poll.result < 0) return;
  _is_processing = true;
  const std::span<const uint8_t> bytes(_buf.data(), static_cast<size_t>(poll.size));
  EventCoreArgs args;
  args.isTemp = poll.is_temp;
  args.level = poll.level;
  args.evt = Tools::Deserialize(bytes);
  // An empty result means the bytes were not a readable payload; handlers then get them as cleaned
  // UTF-8 text.
  if (!args.evt.has_value())
    args.evt =
        platform::text::SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  args.flag = poll.result;
  Process(args);
}

void EventCore::TakeFromLocalQueue() {
  if (argsCache.empty()) return;
  _is_processing = true;
  EventCoreArgs args = std::move(argsCache.front());
  argsCache.pop_front();
  // Counted after the removal: three waiting events are delivered with flags 1, 1 and 0, if none
  // is added meanwhile.
  args.flag = argsCache.empty() ? 0 : 1;
  Process(args);
}

void EventCore::Process(EventCoreArgs& args) {
  // The chain as it stands when the event comes; a handler taken out during the walk is not called any more.
  const std::vector<EventCoreHandler> chain = _handlers;
  for (const EventCoreHandler& handler : chain) {
    if (std::find(_handlers.begin(), _handlers.end(), handler) == _handlers.end()) continue;
    bool held = false;
    try {
      held = handler(*this, args);
    } catch (const std::exception& e) {
      Log::Error(std::string("an event handler failed: ") + e.what());
      Finish();
      return;
    } catch (...) {
      Log::Error("an event handler failed");
      Finish();
      return;
    }
    // Returning without Finish leaves the gate closed for the holder, and the handlers further
    // down are not called.
    if (held) return;
  }
  Finish();
}

}  // namespace CorvixEngine::EventSystem
