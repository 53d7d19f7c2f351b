#pragma once
// What a run of qev gives the host bridge and the picture captures. In a window: the desktop host (lesson videos
// in ffplay against the backend's CA file, their end delivered to the scene) and captures drawn by the window.
// Headless: the recording host, logging each call it records, and captures drawn by the offscreen window of a
// screenshot run, else pictures of the camera's background. Main thread; the engine and the window must outlive
// the wiring, which puts the defaults back when it ends.

#include "platform/host/host_notices.h"
#include "platform/render/camera_capture.h"

namespace qev {

class HostWiring {
 public:
  // capture: the window's backend, or nullptr when the run has no window.
  HostWiring(platform::Engine& engine, bool headless, platform::CaptureBackend* capture);
  ~HostWiring();
  HostWiring(const HostWiring&) = delete;
  HostWiring& operator=(const HostWiring&) = delete;

 private:
  platform::host::HostNotices notices_;
  platform::ScopedCaptureBackend capture_;
};

}  // namespace qev
