#pragma once
// The kit's test fixture: a headless engine, a fresh registry, event bus, dispatcher and scene switcher, and
// the native library either missing or the fake (reset before and after). Everything static is forgotten at
// the end, so tests do not see each other's bus. Main thread.

#include <string>
#include <vector>

#include "foundation/corvix/cor_global.h"
#include "interaction/event_bus/event_core.h"
#include "interaction/event_bus/event_dispatcher.h"
#include "interaction/event_bus/scene_switcher.h"
#include "platform/native/fake/fake_native_control.h"
#include "platform/native/native_library.h"
#include "platform/testing/headless_engine.h"

namespace kit_test {

using Strings = std::vector<std::string>;
using CorvixEngine::EventSystem::EventCore;
using platform::LogLevel;

enum class Native { Missing, Fake };

inline void ResetEventServices() {
  CorvixEngine::SceneSwitcher::ResetRun();
  CorvixEngine::EventDispatcher::ResetRun();
  EventCore::ResetRun();
}

class KitFixture {
 public:
  explicit KitFixture(Native native = Native::Missing) {
    ResetEventServices();
    CorvixEngine::CorGlobal::ResetRun();
    h.engine().CreateObject("CorGlobal")->AddComponent<CorvixEngine::CorGlobal>();
    fake.reset();
    UseNative(native);
  }
  ~KitFixture() {
    ResetEventServices();
    CorvixEngine::CorGlobal::ResetRun();
    fake.reset();
    platform::native::NativeLibrary::SetPath({});
  }
  KitFixture(const KitFixture&) = delete;
  KitFixture& operator=(const KitFixture&) = delete;

  void UseNative(Native native) {
    platform::native::NativeLibrary::SetPath(native == Native::Fake ? platform::native::testing::FakeNativePath()
                                                                    : "/nonexistent/qev-kit-test/libNative.so");
  }
  platform::Engine& engine() { return h.engine(); }
  // The lines of one level that contain fragment.
  Strings LinesWith(LogLevel level, const std::string& fragment) {
    Strings out;
    for (const std::string& line : h.log().Lines(level))
      if (line.find(fragment) != std::string::npos) out.push_back(line);
    return out;
  }
  // The fake's recorded calls that begin with prefix.
  Strings CallsOf(const std::string& prefix) const {
    Strings out;
    for (const std::string& call : fake.Calls())
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
  }

  platform::testing::HeadlessEngine h;
  platform::native::testing::FakeNativeControl fake;
};

// Sends a text on the bus as a temporary event.
inline void SendText(const std::string& text) {
  EventCore::EventCoreArgs args;
  args.isTemp = true;
  args.evt = text;
  EventCore::SendEvent(std::move(args));
}

}  // namespace kit_test
