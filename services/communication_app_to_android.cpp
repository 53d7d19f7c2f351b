/*
 * Hands each call on to the host by name through CallHost, with its arguments as a HostArgument
 * list. The name and the order of the arguments are the agreement with the host, so a change on
 * one side needs the same on the other. Event maps become one JSON text first; where a log line is
 * written, it comes before the call and so shows an attempt, not a success.
 */
#include "services/communication_app_to_android.h"

#include <vector>

#include "foundation/json_mapper/json_mapper.h"
#include "platform/core/log.h"
#include "platform/host/host_bridge.h"

namespace {

using platform::host::HostArgument;

void CallHost(const std::string& method, std::vector<HostArgument> arguments) {
  // Exceptions from the bridge pass through to the caller of the public method, as nothing here
  // catches them.
  platform::host::Host::Bridge().Call(method, arguments);
}

std::string MapJson(const CommunicationAppToAndroid::EventMap& map) { return JsonMapper_1_0::JsonMapper::ToJson(map); }

}  // namespace

// The four video calls leave no line in the log, unlike the calls below them.
void CommunicationAppToAndroid::PlayVideo(const std::string& url) { CallHost("PlayVideo", {url}); }
void CommunicationAppToAndroid::HideView() { CallHost("HideView", {}); }
void CommunicationAppToAndroid::PauseVideo(const std::string& text) { CallHost("PauseVideo", {text}); }
void CommunicationAppToAndroid::ContinueVideo(const std::string& text) { CallHost("ContinueVideo", {text}); }

void CommunicationAppToAndroid::Login(const std::string& provider, const std::string& user_id) {
  platform::Log::Info("调用Android登录接口---------------- " + user_id);
  CallHost("Login", {provider, user_id});
}

void CommunicationAppToAndroid::Logout() {
  platform::Log::Info("调用Android登出接口----------------");
  CallHost("Logout", {});
}

void CommunicationAppToAndroid::OnEventTwoParameter(const std::string& a, const std::string& b) {
  platform::Log::Info("调用Android两个参数的接口----------------");
  CallHost("OnEventTwoParameter", {a, b});
}

void CommunicationAppToAndroid::OnEventOneParameterAndJson(const std::string& event, const EventMap& map) {
  // Converted before anything is logged, so if ToJson throws there is neither a log line nor a
  // call.
  const std::string json = MapJson(map);
  platform::Log::Info("调用Android一个参数和Json的接口----------------event:" + event);
  // Writes one line for each pair; the other methods that take a map do not log its contents.
  for (const auto& [key, value] : map) platform::Log::Info("key:" + key + "  value:" + value);
  CallHost("OnEventOneParameterAndJson", {event, json});
}

void CommunicationAppToAndroid::OnEventTwoParameterAndJson(const std::string& a, const std::string& b,
                                                           const EventMap& map) {
  const std::string json = MapJson(map);
  platform::Log::Info("调用Android两个参数和Json的接口----------------");
  CallHost("OnEventTwoParameterAndJson", {a, b, json});
}

void CommunicationAppToAndroid::StartLevel(const std::string& level) {
  platform::Log::Info("调用Android开始关卡接口---------------- " + level);
  CallHost("StartLevel", {level});
}

void CommunicationAppToAndroid::FinishLevel(const std::string& level) {
  platform::Log::Info("调用Android完成关卡接口---------------- " + level);
  CallHost("FinishLevel", {level});
}

void CommunicationAppToAndroid::FailLevel(const std::string& level) {
  platform::Log::Info("调用Android失败关卡接口---------------- " + level);
  CallHost("FailLevel", {level});
}

void CommunicationAppToAndroid::OnEventValue(const std::string& event_id, const EventMap& map, int32_t value) {
  const std::string json = MapJson(map);
  platform::Log::Info("调用Android计数接口----------------");
  // value goes as an argument of its own after the JSON text, not as part of the map.
  CallHost("OnEventValue", {event_id, json, value});
}
