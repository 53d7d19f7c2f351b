#pragma once
// Notices from the host activity to the application, addressed by object name and method name (the end of a
// lesson video reaches "VideoComplete" of the video part's object). A notice calls that method, through the
// method tables of the registered component types, on the components of the active scene object of that name
// (Engine::Find): nothing outside the tables is callable, and a method taking a text gets the notice's message
// (see CallComponentMethods). A notice that no method receives is logged as a warning.

#include <string>

#include "platform/core/cancellation.h"

namespace platform {
class Engine;
}

namespace platform::host {

class HostNotices {
 public:
  // The engine must outlive the notices object and every thread that delivers through it.
  explicit HostNotices(Engine& engine) : engine_(engine) {}

  // Any thread: delivered on the main loop at its next drain of the main-thread queue, unless `cancel` has been
  // cancelled by then (a notice its sender has taken back, such as the end of a video that was hidden).
  void Deliver(std::string object, std::string method, std::string message = {}, CancellationToken cancel = {});
  // Main thread: delivered now. Returns how many methods were called.
  static int DeliverNow(Engine& engine, const std::string& object, const std::string& method,
                        const std::string& message = {});

 private:
  Engine& engine_;
};

}  // namespace platform::host
