#pragma once
// Copying a component's described fields to another component of its type, and pointing the copy's references
// into a copied tree at the copies (platform/scene/object_copy.h). The registry makes both per type from its
// Describe (component_registry.h); not called directly by components. Main thread only.
//
// Fields that cannot be copy-assigned are left as the new component has them. UI events keep their
// scene-bound (persistent) listeners only: listeners added by code belong to the original's owner.

#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/field_reader.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"

namespace platform {

// Where the copies of a tree's objects and components are.
class CopyMap {
 public:
  virtual ~CopyMap() = default;
  // The copy of an object or component of the copied tree; nullptr for anything outside it.
  virtual GameObject* CopyOf(const GameObject* original) const = 0;
  virtual Component* CopyOf(const Component* original) const = 0;
};

namespace detail {

// First pass: the addresses of the destination's fields, in Describe order.
struct FieldAddresses {
  std::vector<void*> addresses;
  template <typename M>
  void Field(std::string_view, M& member) {
    addresses.push_back(&member);
  }
};

// Second pass: the original's values into those addresses (the same type, so the same order).
struct FieldValues {
  const std::vector<void*>* addresses;
  size_t next = 0;
  template <typename M>
  void Field(std::string_view, M& member) {
    M* destination = static_cast<M*>((*addresses)[next++]);
    if constexpr (std::is_copy_assignable_v<M>) {
      *destination = member;
      if constexpr (TakesPersistentCalls<M> && requires(M & event) { event.RemoveAllListeners(); })
        destination->RemoveAllListeners();
    }
  }
};

// References into the copied tree become references to the copies; nested records are walked too.
struct CopyReferences {
  const CopyMap* map;
  template <typename M>
  void Field(std::string_view, M& member) {
    Remap(member);
  }
  template <typename M>
  void Remap(M& value) {
    if constexpr (std::is_same_v<M, Handle<GameObject>>) {
      if (GameObject* copy = map->CopyOf(value.Get())) value = copy->SelfHandle();
    } else if constexpr (ComponentHandle<M>) {
      using C = typename HandleTarget<M>::type;
      if (C* original = value.Get())
        if (Component* copy = map->CopyOf(static_cast<const Component*>(original)))
          value = copy->template HandleAs<C>();
    } else if constexpr (IsVector<M>::value) {
      for (auto& element : value) Remap(element);
    } else if constexpr (IsOptional<M>::value) {
      if (value) Remap(*value);
    } else if constexpr (DescribableWith<M, CopyReferences>) {
      value.Describe(*this);
    }
  }
};

}  // namespace detail
}  // namespace platform
