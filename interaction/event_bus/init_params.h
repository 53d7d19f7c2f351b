#pragma once
// The event-network parameters: which role this device plays and where the host is. Kept in the registry
// (CorvixEngine::CorGlobal) under their type; the setup screen puts them there and into "init.json", the bus
// reads them once, when it is created, and the camera and microphone pass the role with every task.

#include <cstdint>
#include <string>

namespace CorvixEngine {

struct InitParams {
  int32_t role = 0;  // 0 makes this device the host; see EventSystem::Role
  std::string host_ip = "0.0.0.0";
  int32_t host_port = 0;

  template <typename V>
  void Describe(V& v) {
    v.Field("role", role);
    v.Field("host_ip", host_ip);
    v.Field("host_port", host_port);
  }
};

}  // namespace CorvixEngine
