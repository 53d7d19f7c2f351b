#pragma once
// Components: behaviour attached to a scene object. Main thread only.
//
// Hooks, in the order the engine calls them:
//   Awake       creation hook: when the component is added to an active object (synchronously inside
//               AddComponent), or when its object first becomes active; in a scene load or template instance,
//               after every object of it exists. Runs once.
//   OnEnable    after Awake and whenever the component becomes enabled on an active object.
//   Start       once, before the component's first Update (in the frame after it became enabled if it was enabled
//               during the update phase).
//   FixedUpdate every fixed step (0.02 s of scaled time); Update every frame; LateUpdate after all Updates.
//   OnDisable   when disabled, deactivated, destroyed or unloaded with its scene (before OnDestroy).
//   OnDestroy   once, when destroyed (if Awake ran).
//   OnApplicationQuit when the application quits.
// Apart from these, OnBuilt runs once a scene document or template has built the component and read every field of
// the document, before any creation hook and also for objects built inactive (which wake only when activated).
// A hook that throws is logged through the unhandled-error sink; the frame goes on.
// Routines started on a component end when it is disabled or destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/signal.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/scene/handle.h"

namespace platform {

class GameObject;
class Engine;

// The readable name of a C++ type: namespaces and class joined by "." ("RootScene.MenuManager"). What
// Component::TypeName() gives by default, available before any instance exists.
std::string DottedTypeName(const std::type_info& type);
template <typename T>
std::string DottedTypeName() {
  return DottedTypeName(typeid(T));
}

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  GameObject* Object() const { return object_; }
  Engine& engine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy, and not destroyed.
  bool IsActiveAndEnabled() const { return live_; }
  bool IsDestroyed() const { return !life_->alive; }
  bool HasStarted() const { return started_; }

  // A readable type name for logs and documents, e.g. "RootScene.MenuManager". Defaults to the C++ type name.
  virtual std::string TypeName() const;

  // Starts a routine hosted by this component (its first step runs now). Refused (logged, empty handle) when the
  // component is not active and enabled.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

  // Keeps a connection for the component's lifetime: released when it is destroyed.
  void Own(ScopedConnection connection) { owned_connections_.push_back(std::move(connection)); }
  // Runs callback once when the component is destroyed, after its OnDestroy hook and the release of its owned
  // connections; at once when it already is destroyed. For what lives exactly as long as the component (stream
  // subscriptions bound to it).
  void WhenDestroyed(std::function<void()> callback);

  Handle<Component> SelfHandle() const { return {const_cast<Component*>(this), life_}; }
  template <typename T>
  Handle<T> HandleAs() {
    return {dynamic_cast<T*>(this), life_};
  }

  template <typename T>
  T* GetComponent() const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnBuilt() {}

 private:
  friend class GameObject;
  friend class Engine;
  friend struct Lifecycle;

  GameObject* object_ = nullptr;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // OnEnable ran and OnDisable did not since
  bool started_ = false;
  bool start_queued_ = false;
  bool destroy_queued_ = false;
  bool dying_ = false;        // inside immediate destroy
  uint32_t type_number_ = 0;  // its dynamic type's number, given when attached (GameObject::As)
  std::vector<ScopedConnection> owned_connections_;
  std::vector<std::function<void()>> when_destroyed_;
  void ReleaseOwned();  // at destruction: owned connections, then the destruction callbacks
};

}  // namespace platform
