#pragma once
// Copies of scene objects made while the game runs (a star repeated along a bar, a flying copy of a picture).
// Main thread only.
//
// The copy is the original's whole tree: names, tags, active flags, local placement, and every component
// whose type is registered (ComponentRegistry), made anew with the original's described field values and
// enabled flag. References (handles) to objects and components inside the copied tree point at their copies;
// references outside it stay as they are; event bindings keep their targets. Components of types that are not
// registered (those that other components add for themselves) are left out: the copies' own creation hooks
// add them again. As for a template instance, the creation hooks run once the whole copy exists.

#include "platform/scene/document.h"
#include "platform/scene/game_object.h"

namespace platform {

// The copy of original under parent (nullptr: a root of the active scene), placed as Placement says
// (KeepLocal: the original's local placement under the new parent; KeepWorld: the original's world placement;
// Reset: none).
GameObject* Instantiate(const GameObject& original, GameObject* parent, Placement placement = Placement::KeepLocal);

}  // namespace platform
