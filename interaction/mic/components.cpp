/*
 * Enters MicTrigger in the shared registry under the same name that its TypeName() returns.
 */
#include "interaction/mic/components.h"

#include "interaction/mic/mic_trigger.h"
#include "platform/scene/component_registry.h"

namespace CorvixEngine {

void RegisterMicComponents() { platform::ComponentRegistry::Shared().Register<MicTrigger>("CorvixEngine.MicTrigger"); }

}  // namespace CorvixEngine
