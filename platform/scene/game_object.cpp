/*
 * Keeps the tree of game objects and drives their components through awake, enable, disable and
 * destroy. Objects are owned by their parent's child list or by their scene's root list, and
 * Lifecycle moves them between these lists or into the engine's graveyards. Changes to activity,
 * parent or enabled state end in Activate or Disable, which decide from the flags awoken_, live_
 * and dying_ whether a hook is due. Hooks can change the tree while it is being walked, so flags
 * are set before the hook they guard, and several walks go over copies or handles.
 */
#include "platform/scene/game_object.h"

#include <cxxabi.h>
#include <algorithm>
#include <typeindex>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/lifecycle.h"

namespace platform {

// ---- Component ----

Engine& Component::engine() const { return object_->engine(); }

// The flag is stored before the lifecycle call because Enable refuses a component whose enabled_
// is false.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || IsDestroyed()) return;
  enabled_ = enabled;
  if (enabled) Lifecycle::Activate(*this);
  else Lifecycle::Disable(*this);
}

std::string Component::TypeName() const { return DottedTypeName(typeid(*this)); }

// Turns the compiler's type name into a dotted one: platform::Image becomes "platform.Image". If
// demangling fails, the raw name is used.
std::string DottedTypeName(const std::type_info& type) {
  const char* mangled = type.name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // __cxa_demangle allocates its result with malloc, so it is released with free, which also
  // accepts null.
  std::free(demangled);
  for (size_t pos; (pos = name.find("::")) != std::string::npos;) name.replace(pos, 2, ".");
  return name;
}

// Routines exist only for live components: Disable clears live_ and then stops them, so one
// started from OnDisable is refused here with an empty handle.
RoutineHandle Component::StartRoutine(Routine routine) {
  if (!live_) {
    Log::Warning("routine not started: " + TypeName() + " on \"" + object_->Name() + "\" is not active");
    return {};
  }
  return engine().Routines().Start(this, std::move(routine));
}

// On a component already destroyed the callback runs at once, inside this call, as ReleaseOwned
// would no longer pick it up.
void Component::WhenDestroyed(std::function<void()> callback) {
  if (IsDestroyed()) {
    callback();
    return;
  }
  when_destroyed_.push_back(std::move(callback));
}

void Component::ReleaseOwned() {
  owned_connections_.clear();
  // Callbacks may add more (they run at once then, the component being destroyed).
  auto callbacks = std::move(when_destroyed_);
  when_destroyed_.clear();
  for (auto& callback : callbacks) {
    // Caught one by one, so that a callback that throws does not keep the later ones from running.
    try {
      callback();
    } catch (...) {
      UnhandledErrors::Report(std::current_exception());
    }
  }
}

void Component::StopRoutine(const RoutineHandle& routine) { engine().Routines().Stop(routine); }
void Component::StopAllRoutines() { engine().Routines().StopAll(this); }

// ---- Lifecycle ----

void Lifecycle::Awake(Component& c) {
  if (c.awoken_ || c.IsDestroyed() || c.dying_) return;
  // Set before the hook, so that a hook leading back here cannot run Awake a second time.
  c.awoken_ = true;
  Call(c, &Component::Awake);
}

void Lifecycle::Enable(Component& c) {
  if (c.live_ || !c.enabled_ || c.IsDestroyed() || c.dying_ || !c.awoken_) return;
  if (!c.object_->ActiveInHierarchy() || c.object_->IsDestroyed()) return;
  c.live_ = true;
  Call(c, &Component::OnEnable);
  // OnEnable may have disabled or destroyed the component, so live_ is tested again before a start
  // is queued.
  if (c.live_ && !c.started_) c.engine().QueueStart(c);
}

void Lifecycle::Disable(Component& c) {
  if (!c.live_) return;
  // Cleared first, so a nested Disable from the hook returns at once.
  c.live_ = false;
  c.StopAllRoutines();
  Call(c, &Component::OnDisable);
}

// Inside a batch the component is only queued; otherwise Awake comes before Enable, which refuses
// a component that has not awoken.
void Lifecycle::Activate(Component& c) {
  Engine& engine = c.engine();
  if (!c.object_->ActiveInHierarchy()) return;  // waits until the object becomes active
  if (engine.batch_depth_ > 0) {
    engine.AddPendingAwake(c);
    return;
  }
  Awake(c);
  Enable(c);
}

namespace {

// Sets active-in-hierarchy below (and including) object and lists the objects that changed, parents first.
void MarkActive(GameObject& object, bool parent_active, std::vector<Handle<GameObject>>& changed) {
  const bool now = parent_active && object.ActiveSelf();
  // An object whose state stays the same ends the walk, since its children depend on it alone.
  // Activating a parent thus leaves a child with ActiveSelf false, and all below that child,
  // untouched.
  if (now == object.ActiveInHierarchy()) return;
  Lifecycle::SetActiveInHierarchy(object, now);
  changed.push_back(object.SelfHandle());
  for (GameObject* child : object.Children())
    if (!child->IsDestroyed()) MarkActive(*child, now, changed);
}

}  // namespace

void Lifecycle::SetActiveInHierarchy(GameObject& object, bool active) { object.active_in_hierarchy_ = active; }

void Lifecycle::RefreshActive(GameObject& object) {
  // The whole subtree changes state before any hook runs, so a component enabled with its object sees its
  // children active (and one disabled sees them inactive), as they are once the change is done.
  std::vector<Handle<GameObject>> changed;
  MarkActive(object, object.parent_ ? object.parent_->active_in_hierarchy_ : true, changed);
  for (const Handle<GameObject>& handle : changed) {
    GameObject* o = handle.Get();
    if (!o) continue;
    const bool now = o->active_in_hierarchy_;  // as it is now: a hook that ran meanwhile may have changed it again
    for (Component* c : o->AllComponents()) {
      // A hook of an earlier component may have destroyed the object, so the handle is checked
      // before each one.
      if (!handle) break;
      if (now) Activate(*c);
      else Disable(*c);
    }
  }
}

// The components are gathered before any hook runs. Those added by a hook are not called, and
// those destroyed by one are skipped through their handles.
void Lifecycle::CallFor(GameObject& root, bool include_inactive, void (Component::*hook)()) {
  std::vector<Component*> all;
  root.VisitDepthFirst(include_inactive, [&](const GameObject& o) {
    for (Component* c : o.AllComponents()) all.push_back(c);
    return true;
  });
  std::vector<Handle<Component>> handles;
  handles.reserve(all.size());
  for (Component* c : all) handles.push_back(c->SelfHandle());
  for (auto& h : handles)
    if (Component* c = h.Get()) Call(*c, hook);
}

// Works in passes over all the trees: mark, disable, OnDestroy, clear the alive flags, detach.
// Every component is therefore disabled before the first OnDestroy of this call. An object reached
// through two roots gets its hooks once, because each pass tests the component's flags.
void Lifecycle::DestroyTrees(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> taken_roots;
  std::vector<GameObject*> objects;
  for (GameObject* root : roots) {
    if (root->IsDestroyed() || root->dying_) continue;
    taken_roots.push_back(root);
    root->VisitDepthFirst(true, [&](const GameObject& o) {
      if (!o.dying_) objects.push_back(const_cast<GameObject*>(&o));
      return true;
    });
  }
  // Marked before any hook runs, so that a hook destroying part of the same trees finds them taken
  // and does nothing.
  for (GameObject* o : objects) o->dying_ = true;
  for (GameObject* o : objects)
    for (const auto& c : o->components_) Disable(*c);
  for (GameObject* o : objects)
    for (const auto& c : o->components_) {
      if (c->dying_ || c->IsDestroyed()) continue;
      c->dying_ = true;
      c->StopAllRoutines();
      if (c->awoken_) Call(*c, &Component::OnDestroy);
    }
  for (GameObject* o : objects) {
    for (const auto& c : o->components_) {
      // The flag goes down before ReleaseOwned, so a callback that registers another through
      // WhenDestroyed has it run at once instead of stored and lost.
      c->life_->alive = false;
      c->ReleaseOwned();
    }
    o->life_->alive = false;
  }
  // Ownership passes to the graveyard instead of ending here, so pointers still in use further up
  // the call stack stay valid for now.
  if (!objects.empty()) DetachAll(taken_roots, objects.front()->engine().graveyard_objects_);
}

void Lifecycle::DestroyComponent(Component& c) {
  if (c.IsDestroyed() || c.dying_) return;
  // Set before Disable, so that neither a repeated destroy nor an Enable from one of the hooks
  // gets through.
  c.dying_ = true;
  Disable(c);
  c.StopAllRoutines();
  if (c.awoken_) Call(c, &Component::OnDestroy);
  c.life_->alive = false;
  c.ReleaseOwned();
  GameObject& o = *c.object_;
  // Looked up only now, as the hooks and callbacks above may have changed the list.
  auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != o.components_.end()) {
    o.engine().graveyard_components_.push_back(std::move(*it));
    o.components_.erase(it);
  }
}

void Lifecycle::SetSceneOfTree(GameObject& root, Scene* scene) {
  root.scene_ = scene;
  for (auto& child : root.children_) SetSceneOfTree(*child, scene);
}

// The list is found through parent_ and scene_, so an object must be detached before either is
// changed.
std::vector<std::unique_ptr<GameObject>>& Lifecycle::Siblings(GameObject& object) {
  return object.parent_ ? object.parent_->children_ : object.scene_->roots_;
}

std::unique_ptr<GameObject> Lifecycle::Detach(GameObject& object) {
  // From the back: an object is most often moved right after it was made, as the last of its scene's roots.
  auto& siblings = Siblings(object);
  auto it = std::find_if(siblings.rbegin(), siblings.rend(), [&](const auto& p) { return p.get() == &object; });
  if (it == siblings.rend()) return nullptr;
  auto owned = std::move(*it);
  // A reverse iterator's base() is one past its element, so the next one's base() is the element
  // itself.
  siblings.erase(std::next(it).base());
  return owned;
}

// With B leaving [A, B, C, D], B is moved out and leaves an empty slot, C and D swap forward, and
// resize(3) drops the empty slot at the end.
void Lifecycle::DetachAll(const std::vector<GameObject*>& objects, std::vector<std::unique_ptr<GameObject>>& out) {
  // Taking objects out one by one from a long list is quadratic (a scene unload takes every root): mark them,
  // then close up each list that holds any of them in one pass.
  for (GameObject* o : objects) o->leaving_ = true;
  for (GameObject* o : objects) {
    if (!o->leaving_) continue;  // its list was passed already
    auto& siblings = Siblings(*o);
    size_t kept = 0;
    for (auto& owned : siblings) {
      if (owned->leaving_) {
        owned->leaving_ = false;
        out.push_back(std::move(owned));
      } else {
        siblings[kept++].swap(owned);  // the kept ones close up, in order
      }
    }
    siblings.resize(kept);
  }
  for (GameObject* o : objects) o->leaving_ = false;  // one that was in no list
}

// ---- GameObject ----

GameObject::GameObject(Engine& engine, Scene& scene, std::string name)
    : engine_(&engine), scene_(&scene), name_(std::move(name)) {}

// Objects freed without DestroyTrees, as when their scene goes, still have their alive flags
// cleared. No hooks run here.
GameObject::~GameObject() {
  life_->alive = false;
  for (auto& c : components_) c->life_->alive = false;
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active || IsDestroyed()) return;
  active_self_ = active;
  Lifecycle::RefreshActive(*this);
}

GameObject* GameObject::Root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

GameObject* GameObject::GetChild(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<GameObject*> GameObject::Children() const {
  std::vector<GameObject*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

// The first child of a matching name is followed at each step, without trying later ones of the
// same name. A trailing slash is ignored, so "Panel/" finds Panel, and an empty path gives nullptr
// rather than this object.
GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* current = this;
  while (current && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (const auto& c : current->children_)
      if (c->name_ == name) {
        next = c.get();
        break;
      }
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return current == this ? nullptr : const_cast<GameObject*>(current);
}

// An object counts as a child of itself, which lets SetParent refuse both itself and its
// descendants with one test.
bool GameObject::IsChildOf(const GameObject* ancestor) const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

int GameObject::SiblingIndex() const {
  const auto& siblings = Lifecycle::Siblings(const_cast<GameObject&>(*this));
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

// The index counts positions after the object is taken out: moving A to 2 in [A, B, C, D] gives
// [B, C, A, D]. Values out of range go to the nearest end.
void GameObject::SetSiblingIndex(int index) {
  auto& siblings = Lifecycle::Siblings(*this);
  const int current = SiblingIndex();
  if (current < 0) return;
  auto owned = std::move(siblings[current]);
  siblings.erase(siblings.begin() + current);
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, std::move(owned));
}

void GameObject::SetParent(GameObject* parent, bool keep_world) {
  if (IsDestroyed() || parent == parent_) return;
  if (parent && parent->IsChildOf(this)) {
    Log::Error("SetParent refused: \"" + parent->Name() + "\" is \"" + name_ + "\" or below it");
    return;
  }
  // The world pose is computed through the parent chain, so it has to be taken before parent_
  // changes.
  const Mat4 world = LocalToWorld();
  const Quat world_rotation = Rotation();
  const Vec3 world_scale = LossyScale();
  auto owned = Lifecycle::Detach(*this);
  if (!owned) return;
  parent_ = parent;
  Scene* scene = parent ? parent->scene_ : scene_;
  if (parent) parent->children_.push_back(std::move(owned));
  else scene->roots_.push_back(std::move(owned));
  Lifecycle::SetSceneOfTree(*this, scene);
  ++transform_epoch_;
  if (keep_world) {
    const Mat4 parent_inverse = parent ? parent->WorldToLocal() : Mat4::Identity();
    local_position_ = parent_inverse.MultiplyPoint(world.MultiplyPoint({0, 0, 0}));
    const Quat parent_rotation = parent ? parent->Rotation() : Quat{};
    // World rotation is parent times local, so local is the parent's inverse times world.
    SetLocalRotation(parent_rotation.Inverse() * world_rotation);
    const Vec3 ps = parent ? parent->LossyScale() : Vec3::One();
    // A world scale of 6 under a parent scale of 2 gives 3. An axis where the parent's scale is 0
    // gets 0 instead of a division by zero.
    local_scale_ = {ps.x != 0 ? world_scale.x / ps.x : 0, ps.y != 0 ? world_scale.y / ps.y : 0,
                    ps.z != 0 ? world_scale.z / ps.z : 0};
  }
  // Comes last, so that hooks see the new parent, scene and pose.
  Lifecycle::RefreshActive(*this);
}

Mat4 GameObject::LocalToWorld() const {
  const Mat4 local = Mat4::TRS(local_position_, LocalRotation(), local_scale_);
  return parent_ ? parent_->LocalToWorld() * local : local;
}

Vec3 GameObject::Position() const { return parent_ ? parent_->TransformPoint(local_position_) : local_position_; }

void GameObject::SetPosition(Vec3 world) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world); }

Quat GameObject::Rotation() const { return parent_ ? parent_->Rotation() * LocalRotation() : LocalRotation(); }

void GameObject::SetRotation(Quat world) { SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * world : world); }

// Multiplies scales axis by axis and leaves rotation out, so skew from a rotated child under an
// unevenly scaled parent does not show in it.
Vec3 GameObject::LossyScale() const {
  return parent_ ? Vec3::Scale(parent_->LossyScale(), local_scale_) : local_scale_;
}

namespace {
// Numbers from 1 for the dynamic component types, in the order they are first attached.
uint32_t TypeNumber(const std::type_info& type) {
  static std::unordered_map<std::type_index, uint32_t> numbers;
  // The size is read before the insertion, so the first type gets 1 and the second 2; a known type
  // keeps its number.
  return numbers.try_emplace(type, static_cast<uint32_t>(numbers.size() + 1)).first->second;
}
}  // namespace

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  c.type_number_ = TypeNumber(typeid(c));
  components_.push_back(std::move(component));
  // Needs object_ to be set, as Activate reaches the engine and the active state through it.
  if (!IsDestroyed()) Lifecycle::Activate(c);
}

// Returns a copy, so callers can run hooks that attach or destroy components while they loop.
// Destroyed ones are filtered out because DestroyTrees leaves them in components_.
std::vector<Component*> GameObject::AllComponents() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (const auto& c : components_)
    if (!c->IsDestroyed()) out.push_back(c.get());
  return out;
}

// ---- Scene ----

Scene::Scene(Engine& engine, std::string name, int build_index)
    : engine_(&engine), name_(std::move(name)), build_index_(build_index) {}

Scene::~Scene() = default;

// The scene owns the object. The returned pointer survives growth of roots_, which moves only the
// owning pointers.
GameObject* Scene::CreateObject(std::string name) {
  roots_.push_back(std::unique_ptr<GameObject>(new GameObject(*engine_, *this, std::move(name))));
  return roots_.back().get();
}

std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

}  // namespace platform
