#include "app/host_wiring.h"

#include <memory>

#include "platform/host/host_bridge.h"
#include "services/backend_settings.h"

namespace qev {

HostWiring::HostWiring(platform::Engine& engine, bool headless, platform::CaptureBackend* capture)
    : notices_(engine), capture_(capture) {
  using namespace platform::host;
  if (headless) {
    Host::SetBridge(std::make_shared<RecordingHostBridge>(true));
    return;
  }
  DesktopHostOptions options;
  options.video.ca_file = BackendSettings::CaFile();
  Host::SetBridge(std::make_shared<DesktopHostBridge>(options, &notices_));
}

// The desktop bridge ends its video here, before the notices it delivers through go.
HostWiring::~HostWiring() { platform::host::Host::SetBridge(nullptr); }

}  // namespace qev
