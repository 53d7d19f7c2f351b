#pragma once
// Makes the drag kit's components nameable in scene documents under their TypeName() forms
// ("CorvixEngine.DragUI", "CorvixEngine.AdsorbUI", "CorvixEngine.Follower", "CorvixEngine.Collider2DCastRay",
// "CorvixEngine.Collider2DTrigger", "CorvixEngine.DragObject", "CorvixEngine.DragPhysics2D",
// "CorvixEngine.ConstraintPath"), with the 2D and 3D physics components they stand on. Call once at start-up,
// on the main thread, before the first scene loads.

namespace CorvixEngine {

void RegisterDragComponents();

}  // namespace CorvixEngine
