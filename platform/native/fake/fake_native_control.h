/*
 * Opens the fake library by path and turns its exported control functions into members that a test
 * can call. The constructor does one dlopen and then one lookup per function, and a failure of
 * either throws, so a finished object has every pointer set. The members act on state inside the
 * loaded library, which a NativeLibrary opened from the same path shares; Calls and QueueText wrap
 * them for C++ strings. Nothing here closes the handle, so that state outlives the object and a
 * test that wants a fresh start calls reset.
 */
#pragma once
// Test access to the fake native library: its path in the build, and its control functions looked up in the
// very copy that platform::native::NativeLibrary loads (opening one path twice gives one library). Main
// thread.

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/native/fake/fake_native.h"

namespace platform::native::testing {

// The fake library as the build made it.
inline std::string FakeNativePath() { return QEV_FAKE_NATIVE_PATH; }

class FakeNativeControl {
 public:
  explicit FakeNativeControl(const std::string& path = FakeNativePath()) {
    // RTLD_LOCAL keeps the library's names out of the global scope, so they are reached through
    // this handle only; RTLD_NOW makes an unresolved symbol fail here instead of at a later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error("cannot open the fake native library " + path);
    // The function is named only inside decltype, which does not evaluate it: the signature comes
    // from the header, and the test program need not link against the fake.
    reset = Find<decltype(FakeNative_reset)>("FakeNative_reset");
    callCount = Find<decltype(FakeNative_callCount)>("FakeNative_callCount");
    call = Find<decltype(FakeNative_call)>("FakeNative_call");
    getEventCalls = Find<decltype(FakeNative_getEventCalls)>("FakeNative_getEventCalls");
    protocolErrors = Find<decltype(FakeNative_protocolErrors)>("FakeNative_protocolErrors");
    scriptGetEvent = Find<decltype(FakeNative_scriptGetEvent)>("FakeNative_scriptGetEvent");
    queueEvent = Find<decltype(FakeNative_queueEvent)>("FakeNative_queueEvent");
    pendingEvents = Find<decltype(FakeNative_pendingEvents)>("FakeNative_pendingEvents");
    setCameraFrame = Find<decltype(FakeNative_setCameraFrame)>("FakeNative_setCameraFrame");
    scriptCameraTexture = Find<decltype(FakeNative_scriptCameraTexture)>("FakeNative_scriptCameraTexture");
    getCameraTextureCalls = Find<decltype(FakeNative_getCameraTextureCalls)>("FakeNative_getCameraTextureCalls");
    setMicResult = Find<decltype(FakeNative_setMicResult)>("FakeNative_setMicResult");
    useNetwork = Find<decltype(FakeNative_useNetwork)>("FakeNative_useNetwork");
    serverPort = Find<decltype(FakeNative_serverPort)>("FakeNative_serverPort");
    serverClients = Find<decltype(FakeNative_serverClients)>("FakeNative_serverClients");
    clientConnected = Find<decltype(FakeNative_clientConnected)>("FakeNative_clientConnected");
  }

  // The recorded calls, oldest first.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    for (int32_t i = 0, n = callCount(); i < n; ++i) {
      // The first call passes no buffer and only gets the length; the one byte more is for the
      // NUL, which pop_back then removes. The text "setCameraTask role=0 task=CARD param=4142
      // size=2" has 48 characters, so the string is made with 49 and ends with 48.
      std::string line(static_cast<size_t>(call(i, nullptr, 0)) + 1, '\0');
      call(i, line.data(), static_cast<int32_t>(line.size()));
      line.pop_back();
      lines.push_back(std::move(line));
    }
    return lines;
  }
  // Queues a text as one event (a recognition result of the library).
  void QueueText(const std::string& text, int32_t is_temp = 1) const {
    // The size is the text's own length, so no terminating NUL becomes part of the event.
    queueEvent(is_temp, 0, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  }

  decltype(&FakeNative_reset) reset;
  decltype(&FakeNative_callCount) callCount;
  decltype(&FakeNative_call) call;
  decltype(&FakeNative_getEventCalls) getEventCalls;
  decltype(&FakeNative_protocolErrors) protocolErrors;
  decltype(&FakeNative_scriptGetEvent) scriptGetEvent;
  decltype(&FakeNative_queueEvent) queueEvent;
  decltype(&FakeNative_pendingEvents) pendingEvents;
  decltype(&FakeNative_setCameraFrame) setCameraFrame;
  decltype(&FakeNative_scriptCameraTexture) scriptCameraTexture;
  decltype(&FakeNative_getCameraTextureCalls) getCameraTextureCalls;
  decltype(&FakeNative_setMicResult) setMicResult;
  decltype(&FakeNative_useNetwork) useNetwork;
  decltype(&FakeNative_serverPort) serverPort;
  decltype(&FakeNative_serverClients) serverClients;
  decltype(&FakeNative_clientConnected) clientConnected;

 private:
  // F is a function type, not a pointer type, so F* is the pointer that dlsym's untyped address is
  // cast to.
  template <typename F>
  F* Find(const char* name) {
    auto* f = reinterpret_cast<F*>(dlsym(handle_, name));
    if (!f) throw std::runtime_error(std::string("the fake native library has no ") + name);
    return f;
  }
  void* handle_ = nullptr;
};

}  // namespace platform::native::testing
