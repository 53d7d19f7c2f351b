#pragma once
// The microphone component: runs a microphone task of the native library while it is enabled and hands the
// task's results (text events on the bus beginning with "Mic:") to its listeners as a MicResult. It can also
// fake a result. One per process: a second one logs an error and destroys itself without touching the bus or
// the task. Main thread only.

#include <string>
#include <vector>

#include "foundation/json_mapper/json_mapper.h"
#include "interaction/event_bus/event_core.h"
#include "platform/core/describe.h"
#include "platform/scene/component.h"
#include "platform/ui/ui_event.h"

namespace CorvixEngine {

// A microphone result: the text after "Mic:". It comes from the library or a peer.
struct MicResult {
  std::string raw;
  // raw read as a JSON array of numbers; the mapper's failure reaches the caller when it is not one.
  std::vector<float> GetNumbers() const;
};

class MicTrigger : public platform::Component {
 public:
  // The microphone task; the value's name is the task text sent to the library.
  enum class MicMode : int32_t { None = 0, Record = 1, Numbers = 2 };

  MicMode _mode = MicMode::None;
  std::string _param;
  // The result listeners: the scene's bindings, and code listeners that get (this component, the result).
  platform::UiEvent<platform::Component*, const MicResult&> _MicEventHandler;

  // The single component of the process.
  static inline platform::Handle<MicTrigger> s_instance;

  template <typename V>
  void Describe(V& v);
  std::string TypeName() const override { return "CorvixEngine.MicTrigger"; }

  // Starts the task with the registered role; param's UTF-8 bytes, none for an empty param. The library's
  // answer (true when it started the task); false, logged as an error, when the call fails.
  bool SetMode(MicMode mode, const std::string& param);
  // Fakes a result: "Mic:" + the result written by the own JSON mapper goes on the bus as a temporary event.
  template <typename T>
  static void SimuResult(const T& result);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool IsInstance() const { return s_instance.Get() == this; }
  EventSystem::EventCore::EventCoreHandler BusHandler();
  bool OnBusEvent(EventSystem::EventCore& sender, EventSystem::EventCore::EventCoreArgs& args);
};

}  // namespace CorvixEngine

template <>
struct platform::EnumNames<CorvixEngine::MicTrigger::MicMode> {
  using M = CorvixEngine::MicTrigger::MicMode;
  static constexpr std::array<std::pair<M, std::string_view>, 3> kValues{
      {{M::None, "None"}, {M::Record, "Record"}, {M::Numbers, "Numbers"}}};
};

namespace CorvixEngine {

template <typename V>
void MicTrigger::Describe(V& v) {
  v.Field("_mode", _mode);
  v.Field("_param", _param);
  v.Field("_MicEventHandler", _MicEventHandler);
}

template <typename T>
void MicTrigger::SimuResult(const T& result) {
  EventSystem::EventCore::EventCoreArgs args;
  args.isTemp = true;
  args.level = 0;
  args.evt = "Mic:" + JsonMapper_1_0::JsonMapper::ToJson(result);
  EventSystem::EventCore::SendEvent(std::move(args));
}

}  // namespace CorvixEngine
