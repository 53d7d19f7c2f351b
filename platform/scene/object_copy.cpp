/*
 * Copies an object tree in steps that depend on their order. CopyObjects first builds the new
 * objects and components and records which original each came from; CopyFields then fills the
 * components, using those records to redirect references. Both run inside a construction batch,
 * and the placement is set again once it has closed.
 */
#include "platform/scene/object_copy.h"

#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"

namespace platform {
namespace {

class TreeCopy final : public CopyMap {
 public:
  GameObject* CopyOf(const GameObject* original) const override {
    auto it = objects_.find(original);
    return it == objects_.end() ? nullptr : it->second;
  }
  // Also nullptr for a component inside the tree whose type is not registered, since it got no
  // copy.
  Component* CopyOf(const Component* original) const override {
    auto it = components_.find(original);
    return it == components_.end() ? nullptr : it->second;
  }

  // The objects and components of the tree, with the fields still as the new components have them.
  GameObject* CopyObjects(const GameObject& original, GameObject* parent) {
    GameObject* copy = original.engine().CreateObject(original.Name(), parent);
    copy->SetTag(original.Tag());
    copy->SetActive(original.ActiveSelf());
    copy->SetLocalPosition(original.LocalPosition());
    copy->SetLocalEulerAngles(original.LocalEulerAngles());
    copy->SetLocalScale(original.LocalScale());
    objects_[&original] = copy;
    for (Component* component : original.AllComponents()) {
      const ComponentType* type = ComponentRegistry::Shared().Find(std::type_index(typeid(*component)));
      if (!type) continue;
      Component* made = copy->AddComponent(type->create());
      if (!component->Enabled()) made->SetEnabled(false);
      components_[component] = made;
      pairs_.push_back({component, made, type});
    }
    for (GameObject* child : original.Children()) CopyObjects(*child, copy);
    return copy;
  }
  void RestorePlacement() const {
    for (const auto& [original, copy] : objects_) {
      // A creation hook may have destroyed a copy by now.
      if (copy->IsDestroyed()) continue;
      copy->SetLocalPosition(original->LocalPosition());
      copy->SetLocalEulerAngles(original->LocalEulerAngles());
      copy->SetLocalScale(original->LocalScale());
    }
  }
  // Two passes over the pairs: references are handled only after all fields are copied. The maps
  // are complete by then, so a reference to an object later in the tree finds its copy too.
  void CopyFields() const {
    for (const Pair& pair : pairs_) pair.type->copy_fields(*pair.original, *pair.copy);
    for (const Pair& pair : pairs_) pair.type->copy_references(*pair.copy, *this);
  }

 private:
  struct Pair {
    Component* original;
    Component* copy;
    const ComponentType* type;
  };
  std::unordered_map<const GameObject*, GameObject*> objects_;
  std::unordered_map<const Component*, Component*> components_;
  std::vector<Pair> pairs_;
};

}  // namespace

GameObject* Instantiate(const GameObject& original, GameObject* parent, Placement placement) {
  TreeCopy copy;
  GameObject* root = nullptr;
  {
    // Holds the creation hooks back until this block ends, so they see filled fields and the final
    // parent.
    Engine::ConstructionBatch batch(original.engine());
    // Built without the parent on purpose. If parent were original itself, the new root would
    // already be among the children that CopyObjects walks next, and the copying would never end.
    root = copy.CopyObjects(original, nullptr);
    if (parent) root->SetParent(parent, false);
    copy.CopyFields();
  }
  // Creation hooks may place their objects (a rectangle wakes at the anchored position its document gave):
  // the copies take the originals' placement as it is now.
  copy.RestorePlacement();
  // Adjusts the root only; its descendants keep the local placement just restored.
  switch (placement) {
    case Placement::KeepLocal: break;
    case Placement::KeepWorld:
      root->SetPosition(original.Position());
      root->SetRotation(original.Rotation());
      break;
    case Placement::Reset:
      root->SetLocalPosition({});
      root->SetLocalEulerAngles({});
      root->SetLocalScale(Vec3::One());
      break;
  }
  return root;
}

}  // namespace platform
