/*
 * Ties component types to the names scene documents use for them, in the shared registry, so a
 * changed string here no longer matches scenes that hold it.
 */
#include "interaction/event_bus/components.h"

#include "interaction/event_bus/demogame.h"
#include "interaction/event_bus/init.h"
#include "interaction/event_bus/temp_event_test.h"
#include "platform/scene/component_registry.h"

namespace CorvixEngine {

void RegisterEventBusComponents() {
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  registry.Register<INIT>("CorvixEngine.INIT");
  registry.Register<TempEventTest>("CorvixEngine.TempEventTest");
  registry.Register<demogame>("demogame");
}

}  // namespace CorvixEngine
