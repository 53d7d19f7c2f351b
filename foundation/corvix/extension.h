#pragma once
// Walking and clearing the children of a scene object. T is a component type, or platform::GameObject for the
// children themselves. Items are raw pointers into the scene tree: valid in the frame they were listed. Filters
// receive each item; an empty filter accepts all. Main thread only.

#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/corvix/random_order.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace CorvixEngine::Extension {

class Extension {
 public:
  template <typename T>
  using Filter = std::function<bool(T*)>;

  // The direct children in sibling order: each child itself, or its T component (children without one skipped).
  template <typename T>
  static std::vector<T*> GetChildren(const platform::GameObject& node) {
    std::vector<T*> out;
    for (platform::GameObject* child : node.Children()) {
      if constexpr (std::is_same_v<T, platform::GameObject>) {
        out.push_back(child);
      } else if (T* component = child->GetComponent<T>()) {
        out.push_back(component);
      }
    }
    return out;
  }

  template <typename T>
  static std::vector<T*> FindChildren(const platform::GameObject& node, const Filter<T>& filter = {}) {
    std::vector<T*> out;
    for (T* item : GetChildren<T>(node))
      if (!filter || filter(item)) out.push_back(item);
    return out;
  }

  template <typename T>
  static T* FindChild(const platform::GameObject& node, const Filter<T>& filter = {}) {
    const int index = FindIndex<T>(node, filter);
    return index < 0 ? nullptr : GetChildren<T>(node)[static_cast<size_t>(index)];
  }

  // The index in GetChildren<T> of the first accepted item, or -1.
  template <typename T>
  static int FindIndex(const platform::GameObject& node, const Filter<T>& filter = {}) {
    const std::vector<T*> items = GetChildren<T>(node);
    for (size_t i = 0; i < items.size(); ++i)
      if (!filter || filter(items[i])) return static_cast<int>(i);
    return -1;
  }

  // action(item), action(item, index) or action(item, index, the whole list), in sibling order.
  template <typename T, typename Action>
  static void ChildrenForEach(const platform::GameObject& node, Action&& action) {
    const std::vector<T*> items = GetChildren<T>(node);
    for (size_t i = 0; i < items.size(); ++i) {
      if constexpr (std::is_invocable_v<Action, T*, int, const std::vector<T*>&>) {
        action(items[i], static_cast<int>(i), items);
      } else if constexpr (std::is_invocable_v<Action, T*, int>) {
        action(items[i], static_cast<int>(i));
      } else {
        action(items[i]);
      }
    }
  }

  // At most count accepted items, in sibling order or, when israndom, in random order.
  template <typename T>
  static std::vector<T*> PickChildren(const platform::GameObject& node, int count, bool israndom,
                                      const Filter<T>& filter = {}) {
    std::vector<T*> items = FindChildren<T>(node, filter);
    if (israndom) items = Tools::RandomOrder(std::move(items));
    if (count < 0) count = 0;
    if (items.size() > static_cast<size_t>(count)) items.resize(static_cast<size_t>(count));
    return items;
  }

  // The first descendant at any depth named name (depth first, inactive ones included, parent excluded).
  static platform::GameObject* GetChildByName(const platform::GameObject* parent, std::string_view name);

  // Every descendant of parent (the inactive ones only with includeInactive), depth first, is detached to the
  // scene root at once and destroyed at the end of the frame: the parent has no listed children afterwards.
  static void RemoveAllChildren(platform::GameObject& parent, bool includeInactive);
};

}  // namespace CorvixEngine::Extension
