#pragma once
// A container component whose direct children are its actors. T is a component type or platform::GameObject.
// Main thread only.

#include <functional>
#include <vector>

#include "foundation/corvix/extension.h"
#include "platform/scene/component.h"

namespace CorvixEngine {

class CustomLayout : public platform::Component {
 public:
  template <typename T>
  using Filter = Extension::Extension::Filter<T>;

  // The filter that accepts every item (what an empty filter means).
  template <typename T>
  static bool NoFilter(T*) {
    return true;
  }

  template <typename T>
  std::vector<T*> GetChildren() const {
    return Extension::Extension::GetChildren<T>(gameObject());
  }
  // The first count actors (all when fewer).
  template <typename T>
  std::vector<T*> GetActor(int count) const {
    return Extension::Extension::PickChildren<T>(gameObject(), count, false);
  }
  // At most count accepted actors in random order.
  template <typename T>
  std::vector<T*> GetRandomActor(int count, const Filter<T>& filter = {}) const {
    return Extension::Extension::PickChildren<T>(gameObject(), count, true, filter);
  }
  template <typename T>
  std::vector<T*> FindChildren(const Filter<T>& filter = {}) const {
    return Extension::Extension::FindChildren<T>(gameObject(), filter);
  }
  template <typename T>
  T* FindChild(const Filter<T>& filter = {}) const {
    return Extension::Extension::FindChild<T>(gameObject(), filter);
  }
  // Deactivates every direct child.
  void HideAllActor() {
    for (platform::GameObject* child : gameObject().Children()) child->SetActive(false);
  }

  std::string TypeName() const override { return "CorvixEngine.CustomLayout"; }
};

}  // namespace CorvixEngine
