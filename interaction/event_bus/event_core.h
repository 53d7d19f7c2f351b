#pragma once
// The process-wide event bus. Events come from the native library's event network (events that components
// send on this or another device, and the results of camera and microphone tasks); when the library is
// missing, events sent here are delivered here through a local queue. At each end of frame the bus takes at
// most one event and hands it down a chain of handlers, head first; a handler that returns true holds the
// event, and no further event is taken until somebody calls FinishEvent. When no handler holds it, the bus
// finishes it after the walk.
//
// Main thread of the running engine only: senders, handlers, finishes and the poll. The first static call
// creates the bus: it reads the network parameters from the registry (registering {role 0, "127.0.0.1", 6746}
// when there are none), starts the library's network, and starts its poll on the EventCoreHost scene
// singleton, which lives for the whole run. The bus lives until the end of the run (or ResetRun).
//
// What arrives is bounded: the receive buffer grows once per poll, only when the library asks for more and
// never past platform::native::kMaxEventBytes; an event the library cannot hand over within those bounds is
// finished and dropped with a log line. Payloads are read only by the strict reader of Tools::Deserialize;
// bytes it does not take reach the handlers as text, which handlers treat as untrusted.

#include <any>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "foundation/corvix/scene_singleton.h"
#include "platform/routine/routine.h"
#include "platform/scene/handle.h"

namespace CorvixEngine::EventSystem {

// Names of role numbers.
enum class Role : int32_t { NONE = 0, BOARD = 1, PAD = 2 };

// Carries the bus's poll routine; no behaviour of its own.
class EventCoreHost : public SceneSingleton<EventCoreHost> {
 public:
  std::string TypeName() const override { return "CorvixEngine.EventSystem.EventCoreHost"; }
};

class EventCore {
 public:
  struct EventCoreArgs {
    bool isTemp = false;
    uint16_t level = 0;
    std::any evt;  // a text (std::string) or an event object (EventDispatcher::Event, SceneSwitcher::SceneEvent)
    // Set on delivery: the library's poll result (0 or more), or, from the local queue, 1 when more events
    // wait and 0 when none.
    int32_t flag = 0;
  };

  // A handler: a method of a target object, or a free function, called with (the bus, the event). Two
  // handlers are equal when they have the same target and the same method. The target must stay alive while
  // its handler is in the chain.
  class EventCoreHandler {
   public:
    template <auto Method, typename T>
    static EventCoreHandler Of(T* target) {
      return EventCoreHandler(target, &CallMethod<T, Method>);
    }
    template <bool (*Function)(EventCore&, EventCoreArgs&)>
    static EventCoreHandler Of() {
      return EventCoreHandler(nullptr, &CallFunction<Function>);
    }
    bool operator()(EventCore& sender, EventCoreArgs& args) const { return call_(target_, sender, args); }
    bool operator==(const EventCoreHandler&) const = default;

   private:
    using Call = bool (*)(void* target, EventCore& sender, EventCoreArgs& args);
    EventCoreHandler(void* target, Call call) : target_(target), call_(call) {}
    template <typename T, auto Method>
    static bool CallMethod(void* target, EventCore& sender, EventCoreArgs& args) {
      return (static_cast<T*>(target)->*Method)(sender, args);
    }
    template <bool (*Function)(EventCore&, EventCoreArgs&)>
    static bool CallFunction(void*, EventCore& sender, EventCoreArgs& args) {
      return Function(sender, args);
    }
    void* target_;
    Call call_;
  };

  // The library's results -2, -11 and -12 negated. (ENOENT, EAGAIN and ENOMEM are macros of the C library.)
  static constexpr int32_t kENOENT = 2;
  static constexpr int32_t kEAGAIN = 11;
  static constexpr int32_t kENOMEM = 12;

  // The bus, created on first use.
  static EventCore& Instance();
  // Inserts the handler at the head of the chain (the same handler may stand twice) and logs the new length.
  static void UnShiftHandler(EventCoreHandler handler);
  // Removes the first handler equal to the given one and logs the new length.
  static void ShiftHandler(const EventCoreHandler& handler);
  // Serialises args.evt (a failure raises "serilize faild:..." to the caller and nothing is sent) and hands
  // it to the library; without the library, queues args itself, unserialised, for this device.
  static void SendEvent(EventCoreArgs args);
  // Ends the event in process: the library's finish (a failure is logged), then the gate is clear.
  static void FinishEvent();

  // One poll, as the host's routine does it at each end of frame.
  void Poll();
  bool IsProcessing() const { return _is_processing; }
  size_t HandlerCount() const { return _handlers.size(); }
  int32_t BufferSize() const { return _max_size; }

  // The bus when it has been created; nullptr before (creates nothing).
  static EventCore* Existing() { return _instance().get(); }
  // Forgets the bus (and stops its poll), as at the start of a run (tests).
  static void ResetRun();
  ~EventCore();
  EventCore(const EventCore&) = delete;
  EventCore& operator=(const EventCore&) = delete;

 private:
  EventCore() = default;
  void StartNetwork();
  void TakeFromLocalQueue();
  void Process(EventCoreArgs& args);
  void Finish();
  static platform::Routine PollLoop(EventCore* bus);

  // Never destroyed at exit: what its destruction would touch (the log, the engine) is gone by then.
  static std::unique_ptr<EventCore>& _instance();
  std::vector<EventCoreHandler> _handlers;
  std::deque<EventCoreArgs> argsCache;
  bool _is_processing = false;
  std::vector<uint8_t> _buf;
  int32_t _max_size = 0;
  platform::Handle<EventCoreHost> host_;
  platform::RoutineHandle poll_;
};

}  // namespace CorvixEngine::EventSystem
