#pragma once
// Calls into the activity of the host application by method name, through platform::host::Host::Bridge():
// video playback in the host's own view, analytics events, level and login notices. Static, no state.
//
// Contract: main thread only; each call has happened when it returns; nothing is returned; any failure of the
// bridge (no host, no such method, a failure inside the host) arrives as an exception (platform::host::HostError)
// and is not logged here. Some calls first write a fixed line to the log (see the .cpp), never a token.

#include <cstdint>
#include <string>

#include "foundation/json_mapper/ordered_map.h"

class CommunicationAppToAndroid {
 public:
  // Text-to-text event map, sent as one compact JSON object in insertion order.
  using EventMap = JsonMapper_1_0::OrderedMap<std::string, std::string>;

  static void PlayVideo(const std::string& url);
  static void HideView();
  static void PauseVideo(const std::string& text);
  static void ContinueVideo(const std::string& text);
  static void Login(const std::string& provider, const std::string& user_id);
  static void Logout();
  static void OnEventTwoParameter(const std::string& a, const std::string& b);
  static void OnEventOneParameterAndJson(const std::string& event, const EventMap& map);
  static void OnEventTwoParameterAndJson(const std::string& a, const std::string& b, const EventMap& map);
  static void StartLevel(const std::string& level);
  static void FinishLevel(const std::string& level);
  static void FailLevel(const std::string& level);
  static void OnEventValue(const std::string& event_id, const EventMap& map, int32_t value);
};
