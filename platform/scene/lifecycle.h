#pragma once
// Internal: the lifecycle steps shared by objects, components and the engine. Not for use outside platform/scene.

#include <exception>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace platform {

struct Lifecycle {
  template <typename Hook>
  static void Call(Component& c, Hook hook) {
    try {
      (c.*hook)();
    } catch (...) {
      UnhandledErrors::Report(std::current_exception());
    }
  }
  static void Awake(Component& c);
  static void Built(Component& c) { Call(c, &Component::OnBuilt); }
  static void Enable(Component& c);
  static void Disable(Component& c);
  // Awake and enable now, or at the end of the open construction batch.
  static void Activate(Component& c);
  // Recomputes active-in-hierarchy below (and including) object and runs enable/disable hooks for changes.
  static void RefreshActive(GameObject& object);
  static void SetActiveInHierarchy(GameObject& object, bool active);
  // Disables every component of the trees, then destroys them (OnDestroy, dead handles) and moves the roots out of
  // the tree into the engine's graveyard.
  static void DestroyTrees(const std::vector<GameObject*>& roots);
  static void DestroyComponent(Component& c);
  static void SetSceneOfTree(GameObject& root, Scene* scene);
  // The list that owns the object: its parent's children, or its scene's roots.
  static std::vector<std::unique_ptr<GameObject>>& Siblings(GameObject& object);
  // Takes the object's owning pointer out of its parent or scene.
  static std::unique_ptr<GameObject> Detach(GameObject& object);
  // Takes the owning pointers of all the objects out of their parents or scenes, one pass over each list that
  // holds any of them, and appends them to out, list by list in sibling order (an object given twice, once).
  static void DetachAll(const std::vector<GameObject*>& objects, std::vector<std::unique_ptr<GameObject>>& out);
  static void CallFor(GameObject& root, bool include_inactive, void (Component::*hook)());
};

}  // namespace platform
