#pragma once
// Scene objects: name, tag, parent and ordered children, active flags, a 3D transform (2D scenes use x, y and the
// z rotation), and components. Created through Engine or Scene; owned by their parent or their scene. Main thread.
//
// Destroy (Engine::Destroy) waits for the end of the frame: the object stays in the tree until then. Immediate
// destroy takes it out of the tree at once; its memory stays readable until the end of the frame (IsDestroyed()
// is true), so code still on the stack may look at it. Keep a Handle to hold an object across frames.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace platform {

class Scene;
class Engine;

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool ActiveSelf() const { return active_self_; }
  bool ActiveInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);
  bool IsDestroyed() const { return !life_->alive; }

  Engine& engine() const { return *engine_; }
  Scene* GetScene() const { return scene_; }
  Handle<GameObject> SelfHandle() const { return {const_cast<GameObject*>(this), life_}; }

  // Hierarchy. Children are in sibling order; hidden (inactive) children are included.
  GameObject* Parent() const { return parent_; }
  GameObject* Root();
  size_t ChildCount() const { return children_.size(); }
  GameObject* GetChild(size_t index) const;
  std::vector<GameObject*> Children() const;
  // A direct child by name, or a path of names separated by '/' ("Panel/Button"); nullptr when absent.
  GameObject* FindChild(std::string_view name_or_path) const;
  bool IsChildOf(const GameObject* ancestor) const;  // true for itself too
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  // Re-parents (nullptr: the root of the object's scene). With keep_world, the world placement is kept;
  // otherwise the local values are kept. Refused (logged) when parent is this object or one of its descendants.
  void SetParent(GameObject* parent, bool keep_world = true);

  // Transform. Rotation in degrees as Euler angles (Z, then X, then Y) or as a quaternion.
  Vec3 LocalPosition() const { return local_position_; }
  void SetLocalPosition(Vec3 p) {
    local_position_ = p;
    ++transform_epoch_;
  }
  Vec3 LocalEulerAngles() const { return local_euler_; }
  void SetLocalEulerAngles(Vec3 degrees) {
    local_euler_ = degrees;
    ++transform_epoch_;
  }
  Quat LocalRotation() const { return Quat::Euler(local_euler_); }
  void SetLocalRotation(Quat q) { SetLocalEulerAngles(q.ToEuler()); }
  Vec3 LocalScale() const { return local_scale_; }
  void SetLocalScale(Vec3 s) {
    local_scale_ = s;
    ++transform_epoch_;
  }

  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Quat Rotation() const;
  void SetRotation(Quat world);
  Vec3 EulerAngles() const { return Rotation().ToEuler(); }
  Vec3 LossyScale() const;
  Mat4 LocalToWorld() const;
  Mat4 WorldToLocal() const { return LocalToWorld().Inverse(); }
  Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().MultiplyPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const { return WorldToLocal().MultiplyPoint(world); }
  // Changes with every change of any object's local transform or parent: what is computed from world
  // placements holds while it stays the same. Main thread.
  static uint64_t TransformEpoch() { return transform_epoch_; }

  // Components. Add runs the creation hook at once when the object is active (see component.h).
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  // Live components only, in the order they were added. T may be a base class or an interface.
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->IsDestroyed())
        if (T* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    AppendComponents(out);
    return out;
  }
  // Depth first, this object first; inactive objects only when include_inactive.
  template <typename T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    T* found = nullptr;
    VisitDepthFirst(include_inactive, [&](const GameObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const {
    std::vector<T*> out;
    VisitDepthFirst(include_inactive, [&](const GameObject& o) {
      o.AppendComponents(out);
      return true;
    });
    return out;
  }
  // This object, then its ancestors.
  template <typename T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  std::vector<Component*> AllComponents() const;

  // Visits this object and its descendants depth first, parent before children, in sibling order; stops when
  // visit returns false. Inactive objects (and their subtrees) are skipped unless include_inactive.
  template <typename Visit>
  bool VisitDepthFirst(bool include_inactive, Visit&& visit) const {
    if (IsDestroyed() || (!include_inactive && !active_in_hierarchy_)) return true;
    if (!visit(*this)) return false;
    for (const auto& child : children_)
      if (!child->VisitDepthFirst(include_inactive, visit)) return false;
    return true;
  }

 private:
  friend class Engine;
  friend class Scene;
  friend struct Lifecycle;
  GameObject(Engine& engine, Scene& scene, std::string name);

  void Attach(std::unique_ptr<Component> component);

  // The component as a T, or nullptr. Whether a component type is a T is asked of the first component of that
  // type (a dynamic_cast) and remembered per (type, T); later answers are a look-up, and a T that derives
  // from Component (not virtually) is then reached by a static_cast.
  template <typename T>
  static T* As(Component* c);
  template <typename T>
  void AppendComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (!c->IsDestroyed())
        if (T* t = As<T>(c.get())) out.push_back(t);
  }

  // What every walk of the tree reads comes first. Members are destroyed bottom up: the components before the
  // children, the life token last.
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroy_queued_ = false;
  bool dying_ = false;    // inside immediate destroy
  bool leaving_ = false;  // being taken out of its list (Lifecycle::DetachAll)
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Engine* engine_;
  Scene* scene_;
  GameObject* parent_ = nullptr;
  std::string name_;
  std::string tag_ = "Untagged";
  Vec3 local_position_;
  Vec3 local_euler_;
  Vec3 local_scale_ = Vec3::One();
  static inline uint64_t transform_epoch_ = 1;
};

namespace detail {
template <typename T>
concept StaticallyFromComponent = requires(Component* c) {
  static_cast<T*>(c);
};
}  // namespace detail

template <typename T>
T* GameObject::As(Component* c) {
  enum Answer : uint8_t { kNotAsked, kNo, kYes };
  static std::vector<Answer> answers;  // by component type number; main thread, like the whole scene
  const uint32_t type = c->type_number_;
  if (type >= answers.size()) answers.resize(type + 1, kNotAsked);
  Answer& answer = answers[type];
  if (answer == kNotAsked) answer = dynamic_cast<T*>(c) ? kYes : kNo;
  if (answer == kNo) return nullptr;
  if constexpr (detail::StaticallyFromComponent<T>) return static_cast<T*>(c);
  else return dynamic_cast<T*>(c);  // an interface beside Component: the cast finds it
}

template <typename T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

}  // namespace platform
