/*
 * Ties the two type names that scene documents use to their classes in the shared registry;
 * renaming a string breaks documents that use it.
 */
#include "interaction/camera/components.h"

#include "interaction/camera/camera_trigger.h"
#include "platform/scene/component_registry.h"

namespace CorvixEngine::Camera {

void RegisterCameraComponents() {
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  registry.Register<CameraTrigger>("CorvixEngine.Camera.CameraTrigger");
  registry.Register<TangramCore>("CorvixEngine.Camera.TangramCore");
}

}  // namespace CorvixEngine::Camera
