/*
 * Ties the microphone task to the component's enabled state and passes its results on. Awake
 * claims the single instance, and the later callbacks first check that claim, so a duplicate
 * changes nothing on its way out. OnEnable joins the bus and starts the task; OnDisable undoes
 * both.
 */
#include "interaction/mic/mic_trigger.h"

#include "foundation/corvix/cor_global.h"
#include "interaction/event_bus/init_params.h"
#include "interaction/native/native.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace CorvixEngine {

using EventSystem::EventCore;
using platform::Log;

std::vector<float> MicResult::GetNumbers() const {
  return JsonMapper_1_0::JsonMapper::ToObject<std::vector<float>>(raw);
}

void MicTrigger::Awake() {
  if (s_instance && !IsInstance()) {
    Log::Error("Another MicTrigger exists, this will be destoryed.");
    engine().DestroyImmediate(this);
    return;
  }
  s_instance = HandleAs<MicTrigger>();
}

EventCore::EventCoreHandler MicTrigger::BusHandler() {
  return EventCore::EventCoreHandler::Of<&MicTrigger::OnBusEvent>(this);
}

void MicTrigger::OnEnable() {
  if (!IsInstance()) return;
  EventCore::UnShiftHandler(BusHandler());
  // Uses the stored fields. SetMode does not write them, so a mode set by a direct call is not
  // resumed after a disable, while the stop in OnDisable leaves them ready for the next enable.
  SetMode(_mode, _param);
}

void MicTrigger::OnDisable() {
  if (!IsInstance()) return;
  SetMode(MicMode::None, std::string());
  EventCore::ShiftHandler(BusHandler());
}

void MicTrigger::OnDestroy() {
  if (IsInstance()) s_instance.Reset();
}

bool MicTrigger::SetMode(MicMode mode, const std::string& param) {
  try {
    std::shared_ptr<InitParams> params = CorGlobal::getInstance<InitParams>();
    const std::string task(platform::EnumToName(mode).value_or("None"));
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(param.data()), param.size());
    // Role 0 stands in when no parameters are registered.
    return Native_setMicTask(params ? params->role : 0, task, bytes) != 0;
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return false;
  }
}

bool MicTrigger::OnBusEvent(EventCore&, EventCore::EventCoreArgs& args) {
  const auto* text = std::any_cast<std::string>(&args.evt);
  // The prefix is 4 characters long: "Mic:[1,2]" gives raw "[1,2]", which GetNumbers reads as 1
  // and 2.
  if (text && text->starts_with("Mic:")) _MicEventHandler.Invoke(this, MicResult{text->substr(4)});
  // False even for a microphone result: the listeners have already run, and no later FinishEvent
  // call follows from here.
  return false;
}

}  // namespace CorvixEngine
