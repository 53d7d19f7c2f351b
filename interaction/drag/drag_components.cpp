/*
 * Fills the shared registry in two steps, the physics components first and then the drag kit's own
 * classes, so one call makes both usable in scene documents.
 */
#include "interaction/drag/drag_components.h"

#include "interaction/drag/adsorb_ui.h"
#include "interaction/drag/collider2d_cast_ray.h"
#include "interaction/drag/collider2d_trigger.h"
#include "interaction/drag/constraint_path.h"
#include "interaction/drag/drag_object.h"
#include "interaction/drag/drag_physics2d.h"
#include "interaction/drag/drag_ui.h"
#include "interaction/drag/follower.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/component_registry.h"

namespace CorvixEngine {

void RegisterDragComponents() {
  // The kit looks up physics components such as EdgeCollider2D and TargetJoint2D on its objects,
  // so their sets are registered along with it.
  platform::RegisterPhysics2DComponents();
  platform::RegisterPhysics3DComponents();
  platform::ComponentRegistry& registry = platform::ComponentRegistry::Shared();
  // Keep each string equal to the class's TypeName(), since documents name a component by it.
  registry.Register<DragUI>("CorvixEngine.DragUI");
  registry.Register<AdsorbUI>("CorvixEngine.AdsorbUI");
  registry.Register<Follower>("CorvixEngine.Follower");
  registry.Register<Collider2DCastRay>("CorvixEngine.Collider2DCastRay");
  registry.Register<Collider2DTrigger>("CorvixEngine.Collider2DTrigger");
  registry.Register<DragObject>("CorvixEngine.DragObject");
  registry.Register<DragPhysics2D>("CorvixEngine.DragPhysics2D");
  registry.Register<ConstraintPath>("CorvixEngine.ConstraintPath");
}

}  // namespace CorvixEngine
