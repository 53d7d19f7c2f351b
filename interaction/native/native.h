#pragma once
// The native sensing library `Native` as the framework calls it: by function name, on the main thread. Each
// call goes to the library that platform::native::NativeLibrary loads from its configured path; a missing
// library or function raises NativeUnavailable with a text that says why. What the library answers is bounded
// before it comes back (see platform/native/native_library.h).

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/native/native_library.h"

namespace CorvixEngine {

using NativeUnavailable = platform::native::NativeUnavailable;

namespace detail {
inline platform::native::NativeLibrary& Library() { return platform::native::NativeLibrary::Current(); }
}  // namespace detail

// Once, on the host (role 0) only.
inline void Native_startEventServer(int32_t port) { detail::Library().StartEventServer(port); }
// Once; the host passes "127.0.0.1".
inline void Native_startEventClient(std::string_view address, int32_t port, uint8_t role) {
  detail::Library().StartEventClient(address, port, role);
}
// The bytes come back later from Native_getEvent, on this device and the others of the network.
inline void Native_sendEvent(bool is_temp, uint16_t level, std::span<const uint8_t> bytes) {
  detail::Library().SendEvent(is_temp, level, bytes);
}
inline platform::native::EventPoll Native_getEvent(uint8_t* buffer, int32_t max_size) {
  return detail::Library().GetEvent(buffer, max_size);
}
// Ends the event taken last; Native_getEvent is never called between a taken event and this call.
inline void Native_finishEvent() { detail::Library().FinishEvent(); }
// Starts the named camera task; "NONE" stops it.
inline void Native_setCameraTask(int32_t role, std::string_view task, std::span<const uint8_t> param) {
  detail::Library().SetCameraTask(role, task, param);
}
inline void Native_setPreviewTask() { detail::Library().SetPreviewTask(); }
inline void Native_switchNextCamera() { detail::Library().SwitchNextCamera(); }
inline void Native_setTangram(std::string_view target) { detail::Library().SetTangram(target); }
inline platform::native::FramePoll Native_getCameraTexture(int32_t id, uint8_t* buffer, int32_t max_size) {
  return detail::Library().GetCameraTexture(id, buffer, max_size);
}
inline int32_t Native_setMicTask(int32_t role, std::string_view task, std::span<const uint8_t> param) {
  return detail::Library().SetMicTask(role, task, param);
}

// Functions the library also offers, declared with the shapes it gives them; nothing in this system calls
// them.
class Tracer {
 public:
  static const char* Native_getTracerConfig();
  static int32_t Native_setDeviceID(const char* device_id);
  static int32_t Native_setDeviceInfo(const char* device_info_json);
  static int32_t Native_trace(const char* event_json);
};

namespace Tools {
// Digits recognised from a trajectory of count (x, y) points.
int32_t NativeTraj_recogDigits(const float* points, int32_t count);
}  // namespace Tools

}  // namespace CorvixEngine
