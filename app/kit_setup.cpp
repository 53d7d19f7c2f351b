#include "app/kit_setup.h"

#include <memory>
#include <string>

#include "foundation/corvix/cor_global.h"
#include "interaction/camera/components.h"
#include "interaction/event_bus/components.h"
#include "interaction/event_bus/init.h"
#include "interaction/mic/components.h"
#include "platform/core/log.h"

namespace qev {

void RegisterKitSetup(platform::Engine& engine) {
  CorvixEngine::RegisterEventBusComponents();
  CorvixEngine::Camera::RegisterCameraComponents();
  CorvixEngine::RegisterMicComponents();
  engine.RegisterSceneDocument(kKitSetupSceneName, kKitSetupScenePath);
}

void PrepareEventNetwork(platform::Engine& engine) {
  engine.CreateObject("CorGlobal")->AddComponent<CorvixEngine::CorGlobal>();
  const std::optional<CorvixEngine::InitParams> stored = CorvixEngine::INIT::ReadFile();
  if (!stored) return;
  CorvixEngine::CorGlobal::setInstance(std::make_shared<CorvixEngine::InitParams>(*stored));
  platform::Log::Info("qev: event network of init.json: role " + std::to_string(stored->role) + ", host " +
                      stored->host_ip + ", port " + std::to_string(stored->host_port));
}

}  // namespace qev
