/*
 * Runs the scene engine: frame loop, scene loading, and the start and teardown of objects.
 * RunFrame drives everything in a fixed phase order, and creation, destruction and loading
 * requests wait in queues that it drains at set points. A load request becomes a plan of steps
 * plus a builder; the plan advances at most one step per frame, then a later frame swaps the
 * active scene. Destroyed things are kept in graveyard lists until the frame ends, so raw pointers
 * collected for a phase stay valid through it. A second, persistent scene outlives these swaps.
 */
#include "platform/scene/engine.h"

#include <algorithm>
#include <atomic>

#include "platform/core/clock.h"
#include "platform/assets/resources.h"
#include "platform/core/log.h"
#include "platform/scene/document.h"
#include "platform/scene/lifecycle.h"

namespace platform {
namespace {
// Set by the constructor and cleared only by the destructor of the engine it points to, so
// destroying a replaced engine leaves the newer one current.
Engine* current_engine = nullptr;
std::atomic<uint64_t> engines_made{0};
// Accumulated frame times carry rounding; a fixed step that is due within a nanosecond is due.
constexpr double kStepEpsilon = 1e-9;

// An exception is reported and swallowed, so a failed step still counts as done and the load goes
// on to activation.
void RunStep(const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    UnhandledErrors::Report(std::current_exception());
  }
}

}  // namespace

// A document scene: the first step reads and parses the document, the second loads its templates; activation
// builds it (or nothing, when it could not be read).
Engine::ScenePlan Engine::DocumentPlan(std::function<std::shared_ptr<SceneDocument>()> fetch) {
  // A shared slot, because the lambdas live in std::function objects that get copied: what the
  // first step stores must be seen by the second step and the builder. Each call makes its own
  // slot, so two loads of the same scene don't mix.
  auto document = std::make_shared<std::shared_ptr<SceneDocument>>();
  return ScenePlan{{[document, fetch = std::move(fetch)] { *document = fetch(); },
                    [document] {
                      if (*document) (*document)->Preload();
                    }},
                   [document](Scene& scene) {
                     if (*document) (*document)->Build(scene);
                   }};
}

// On a finished operation the callback runs inside this call and its exceptions reach the caller;
// otherwise it waits for Complete, which reports them instead.
void SceneLoadOperation::OnCompleted(std::function<void(SceneLoadOperation&)> callback) {
  if (done_) {
    callback(*this);
    return;
  }
  on_completed_.push_back(std::move(callback));
}

// done_ is set before the callbacks run, so one that registers another callback has it called at
// once rather than added to a list nobody reads again. One throwing callback doesn't keep the rest
// from running.
void SceneLoadOperation::Complete() {
  progress_ = 1;
  done_ = true;
  auto callbacks = std::move(on_completed_);
  for (auto& cb : callbacks) {
    try {
      cb(*this);
    } catch (...) {
      UnhandledErrors::Report(std::current_exception());
    }
  }
}

Engine::ConstructionBatch::ConstructionBatch(Engine& engine) : engine_(engine) { ++engine_.batch_depth_; }

Engine::ConstructionBatch::~ConstructionBatch() {
  // Only the outermost batch runs the hooks: closing an inner one takes the depth from 2 to 1 and
  // returns. The depth is already 0 while hooks run, so a batch opened by a hook drains its own
  // additions when it closes.
  if (--engine_.batch_depth_ > 0) return;
  // Hooks may add components (to the list) and open batches of their own; take the list in rounds.
  while (!engine_.batch_pending_.empty()) {
    auto pending = std::move(engine_.batch_pending_);
    engine_.batch_pending_.clear();
    // Every component of the round gets Awake before the first gets Enable, so Enable can rely on
    // its neighbours being awake. Handles are resolved again in each loop because an earlier hook
    // may have destroyed the component.
    for (auto& h : pending)
      if (Component* c = h.Get()) Lifecycle::Awake(*c);
    for (auto& h : pending)
      if (Component* c = h.Get()) Lifecycle::Enable(*c);
  }
}

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(const Options& options)
    : workers_(options.worker_threads),
      routines_(*this),
      active_(std::make_unique<Scene>(*this, "", -1)),
      persistent_(std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1)),
      serial_(++engines_made) {
  if (current_engine) Log::Warning("a second engine replaces the running one");
  current_engine = this;
  WorkerPool::SetShared(&workers_);
  UnhandledErrors::SetMainDispatcher(&main_queue_);
  AudioClock::Reset();
}

Engine::~Engine() {
  // Set first, so a hook that calls Quit during teardown returns at once and sends no
  // OnApplicationQuit.
  quit_requested_ = true;
  UnloadScene(*active_);
  UnloadScene(*persistent_);
  routines_.StopEverything();
  FreeGraveyard();
  for (auto& hooks : hooks_) hooks.DisconnectAll();
  UnhandledErrors::SetMainDispatcher(nullptr);
  WorkerPool::SetShared(nullptr);
  if (current_engine == this) current_engine = nullptr;
}

Engine* Engine::Current() { return current_engine; }

// Negative scales become 0, which stops scaled time and with it new fixed steps; real time and the
// audio clock still advance.
void Engine::SetTimeScale(double scale) { time_.time_scale = std::max(0.0, scale); }

Connection Engine::AddHook(Phase phase, std::function<void()> hook) {
  return hooks_[static_cast<int>(phase)].Connect(std::move(hook));
}

// A negative dt counts as 0. With dt 0.02 and scale 0.5, real_delta is 0.02 and delta 0.01.
void Engine::RunFrame(double dt) {
  if (dt < 0) dt = 0;
  ++time_.frame;
  time_.real_delta = dt;
  time_.delta = dt * time_.time_scale;
  time_.real_time += dt;
  time_.time += time_.delta;
  AudioClock::Advance(dt);

  // 1. input
  input_.BeginFrame(time_.frame);
  hooks_[static_cast<int>(Phase::Input)].Emit();
  // 2. main-thread queue
  main_queue_.Drain();
  // 3. fixed steps
  RunFixedSteps();
  // 4. pending scene activation
  ActivatePendingScene();
  // 5. start, update, UI event system, animation
  RunStarts();
  // Collected after RunStarts, so a component started in this frame also gets its first Update in
  // it.
  CollectLive(scratch_);
  CallEach(scratch_, &Component::Update);
  hooks_[static_cast<int>(Phase::AfterUpdate)].Emit();
  hooks_[static_cast<int>(Phase::Animation)].Emit();
  // 6. routines, then timers, streams and tweens
  routines_.Step();
  hooks_[static_cast<int>(Phase::Timers)].Emit();
  hooks_[static_cast<int>(Phase::Streams)].Emit();
  hooks_[static_cast<int>(Phase::Tweens)].Emit();
  // 7. late update
  CollectLive(scratch_);
  CallEach(scratch_, &Component::LateUpdate);
  hooks_[static_cast<int>(Phase::LateUpdate)].Emit();
  // 8. render
  hooks_[static_cast<int>(Phase::Render)].Emit();
  // 9. end of frame
  routines_.StepEndOfFrame();
  hooks_[static_cast<int>(Phase::EndOfFrame)].Emit();
  // The queue goes before the graveyard, so what was queued during the frame is destroyed and its
  // memory released in the same frame.
  ProcessDestroyQueue();
  FreeGraveyard();
}

// Turns uneven frame times into whole steps and carries the rest over. With fixed_delta 0.02 and
// delta 0.05, two steps run and 0.01 stays; the same delta next frame makes 0.06 and runs three.
// fixed_delta must be above zero for the loop to end.
void Engine::RunFixedSteps() {
  fixed_accumulator_ += time_.delta;
  time_.fixed_steps_this_frame = 0;
  while (fixed_accumulator_ + kStepEpsilon >= time_.fixed_delta) {
    fixed_accumulator_ -= time_.fixed_delta;
    time_.fixed_time += time_.fixed_delta;
    ++time_.fixed_steps_this_frame;
    time_.in_fixed_step = true;
    // Collected anew for each step, since the previous step may have added, removed or disabled
    // components.
    CollectLive(scratch_);
    CallEach(scratch_, &Component::FixedUpdate);
    hooks_[static_cast<int>(Phase::FixedStep)].Emit();
    hooks_[static_cast<int>(Phase::Physics)].Emit();
    hooks_[static_cast<int>(Phase::PhysicsNotices)].Emit();
    time_.in_fixed_step = false;
  }
  // A step taken up to a nanosecond early leaves a tiny negative remainder, which is dropped here.
  if (fixed_accumulator_ < 0) fixed_accumulator_ = 0;
}

// Lists the active scene's components before the persistent scene's, in tree order. Components
// still waiting for Start are left out, so no update hook runs before it.
void Engine::CollectLive(std::vector<Component*>& out) const {
  out.clear();
  for (Scene* scene : LoadedScenes())
    for (const auto& root : scene->roots_)
      root->VisitDepthFirst(false, [&](const GameObject& o) {
        for (const auto& c : o.components_)
          if (c->live_ && c->started_) out.push_back(c.get());
        return true;
      });
}

template <typename Hook>
void Engine::CallEach(const std::vector<Component*>& components, Hook hook) {
  // Components destroyed at once during the phase stay in memory until the end of the frame; skip them.
  std::vector<Component*> snapshot = components;
  // live_ is tested right before each call, not just when collecting, so a component switched off
  // by an earlier one in the same pass is skipped.
  for (Component* c : snapshot)
    if (c->live_ && !c->IsDestroyed()) Lifecycle::Call(*c, hook);
}

// The flag keeps a component to one queue entry however often it is asked for.
void Engine::QueueStart(Component& component) {
  if (component.start_queued_) return;
  component.start_queued_ = true;
  start_queue_.push_back(component.SelfHandle());
}

void Engine::RunStarts() {
  // The queue is taken whole, so components queued by a Start hook wait for the next frame.
  auto queue = std::move(start_queue_);
  start_queue_.clear();
  for (auto& h : queue) {
    Component* c = h.Get();
    if (!c) continue;
    // Cleared before the live check, so a component that isn't live now can be queued again later.
    c->start_queued_ = false;
    if (!c->live_ || c->started_) continue;
    // Set before the call, so Start runs at most once even if the component is queued again from
    // inside it.
    c->started_ = true;
    Lifecycle::Call(*c, &Component::Start);
  }
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  GameObject* object = active_->CreateObject(std::move(name));
  if (parent) object->SetParent(parent, false);
  return object;
}

// Only marks and queues: the object stays usable until the end of the frame, and repeated calls do
// nothing.
void Engine::Destroy(GameObject* object) {
  if (!object || object->IsDestroyed() || object->destroy_queued_) return;
  object->destroy_queued_ = true;
  destroy_objects_.push_back(object->SelfHandle());
}

void Engine::Destroy(Component* component) {
  if (!component || component->IsDestroyed() || component->destroy_queued_) return;
  component->destroy_queued_ = true;
  destroy_components_.push_back(component->SelfHandle());
}

void Engine::DestroyImmediate(GameObject* object) {
  if (!object || object->IsDestroyed()) return;
  Lifecycle::DestroyTrees({object});
}

void Engine::DestroyImmediate(Component* component) {
  if (component) Lifecycle::DestroyComponent(*component);
}

void Engine::ProcessDestroyQueue() {
  // Destroying may queue more (OnDestroy hooks); those wait for the next frame's end.
  auto components = std::move(destroy_components_);
  destroy_components_.clear();
  auto objects = std::move(destroy_objects_);
  destroy_objects_.clear();
  for (auto& h : components)
    if (Component* c = h.Get()) Lifecycle::DestroyComponent(*c);
  for (auto& h : objects)
    if (GameObject* o = h.Get()) Lifecycle::DestroyTrees({o});
}

void Engine::FreeGraveyard() {
  // Destructors of components may destroy more; loop until quiet.
  while (!graveyard_components_.empty() || !graveyard_objects_.empty() || !graveyard_scenes_.empty()) {
    // Moved into locals that die at the end of each round, so destructors that add to the
    // graveyard write to the emptied member lists and not to the ones being freed.
    auto components = std::move(graveyard_components_);
    auto objects = std::move(graveyard_objects_);
    auto scenes = std::move(graveyard_scenes_);
    graveyard_components_.clear();
    graveyard_objects_.clear();
    graveyard_scenes_.clear();
  }
}

// Moves the whole tree, even when object is a child deep in it. The root then belongs to the
// persistent scene, which Activate never unloads.
void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object || object->IsDestroyed()) return;
  GameObject* root = object->Root();
  if (root->scene_ == persistent_.get()) return;
  auto owned = Lifecycle::Detach(*root);
  if (!owned) return;
  persistent_->roots_.push_back(std::move(owned));
  Lifecycle::SetSceneOfTree(*root, persistent_.get());
}

bool Engine::IsPersistent(const GameObject* object) const { return object && object->scene_ == persistent_.get(); }

void Engine::Register(std::string name, ScenePlanMaker plan) {
  // A known name gets its plan replaced in place, so names stay unique and build indices don't
  // shift.
  for (auto& s : registry_)
    if (s.name == name) {
      s.plan = std::move(plan);
      return;
    }
  registry_.push_back({std::move(name), std::move(plan)});
}

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  Register(std::move(name), [builder = std::move(builder)] { return ScenePlan{{}, builder}; });
}

void Engine::RegisterSceneDocument(std::string name, std::string resource_path) {
  Register(std::move(name), [resource_path = std::move(resource_path)] {
    return DocumentPlan([resource_path] {
      auto document = Resources::Load<SceneDocument>(resource_path);
      if (!document) Log::Error("scene document \"" + resource_path + "\" not found among the built-in resources");
      return document;
    });
  });
}

// Looks at registered scenes only; LoadScene may still find a name in an open bundle when this
// returns false.
bool Engine::HasScene(std::string_view name) const {
  return std::any_of(registry_.begin(), registry_.end(), [&](const auto& s) { return s.name == name; });
}

// Registered scenes win over bundle scenes of the same name. A bundle scene has no place in the
// registry and gets build index -1.
bool Engine::PlanLoad(std::string_view name, PendingLoad& out) const {
  auto it = std::find_if(registry_.begin(), registry_.end(), [&](const auto& s) { return s.name == name; });
  if (it != registry_.end()) {
    out = {std::make_shared<SceneLoadOperation>(std::string(name)), static_cast<int>(it - registry_.begin()),
           it->plan()};
    return true;
  }
  if (BundleScene found = FindBundleScene(name); found.bundle) {
    // Held weakly, so a waiting load doesn't keep the bundle open. If it closes before the first
    // step, the load logs an error and activates an empty scene.
    std::weak_ptr<AssetBundle> bundle = found.bundle;
    out = {std::make_shared<SceneLoadOperation>(std::string(name)), -1, DocumentPlan([bundle, entry = found.entry] {
             auto open = bundle.lock();
             auto document = open ? open->Load<SceneDocument>(entry) : nullptr;
             if (!document) Log::Error("scene document \"" + entry + "\" could not be read from its bundle");
             return document;
           })};
    return true;
  }
  Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build list");
  return false;
}

// Only queues the load; RunFrame does the work later. Returns nullptr when the name is unknown.
std::shared_ptr<SceneLoadOperation> Engine::LoadScene(std::string_view name) {
  PendingLoad load;
  if (!PlanLoad(name, load)) return nullptr;
  auto operation = load.operation;
  pending_loads_.push_back(std::move(load));
  return operation;
}

std::shared_ptr<SceneLoadOperation> Engine::LoadScene(int build_index) {
  if (build_index < 0 || build_index >= SceneCount()) {
    Log::Error("Scene with build index " + std::to_string(build_index) + " couldn't be loaded: out of range");
    return nullptr;
  }
  return LoadScene(registry_[build_index].name);
}

// Runs the loading steps now, but the swap still waits for ActivatePendingScene, behind loads
// queued earlier.
std::shared_ptr<SceneLoadOperation> Engine::LoadSceneImmediate(std::string_view name) {
  PendingLoad load;
  if (!PlanLoad(name, load)) return nullptr;
  for (; load.steps_done < load.plan.steps.size(); ++load.steps_done) RunStep(load.plan.steps[load.steps_done]);
  load.operation->progress_ = 0.9f;
  auto operation = load.operation;
  pending_loads_.push_back(std::move(load));
  return operation;
}

void Engine::UnloadScene(Scene& scene) {
  unloading_ = &scene;
  Lifecycle::DestroyTrees(scene.RootObjects());
  unloading_ = nullptr;
}

// Does one thing per frame, for the front load only. A two-step document plan shows progress 0.45,
// then 0.9, and activates on the third frame.
void Engine::ActivatePendingScene() {
  if (pending_loads_.empty()) return;
  PendingLoad& load = pending_loads_.front();
  SceneLoadOperation& op = *load.operation;
  const size_t total = load.plan.steps.size();
  if (load.steps_done < total) {
    const auto step = load.plan.steps[load.steps_done++];
    RunStep(step);
    op.progress_ = 0.9f * static_cast<float>(load.steps_done) / static_cast<float>(total);
    return;
  }
  // A load held back here also holds up those queued behind it.
  if (!op.allow_activation_) {
    op.progress_ = 0.9f;
    return;
  }
  // Taken off the queue before it runs, so loads requested by the builder or by completion
  // callbacks just line up for later frames.
  PendingLoad ready = std::move(load);
  pending_loads_.erase(pending_loads_.begin());
  Activate(std::move(ready));
}

void Engine::Activate(PendingLoad load) {
  SceneLoadOperation& op = *load.operation;
  UnloadScene(*active_);
  // The old scene object is kept until the end of the frame, since hooks and routines may still
  // refer to it.
  graveyard_scenes_.push_back(std::move(active_));
  active_ = std::make_unique<Scene>(*this, op.scene_name_, load.build_index);
  {
    // The catch lies inside the batch, so objects built before an exception still get their Awake
    // and Enable. The batch closes before Complete, so callbacks see a scene that is already
    // awake.
    ConstructionBatch batch(*this);
    try {
      load.plan.builder(*active_);
    } catch (...) {
      Log::Error("scene '" + op.scene_name_ + "' failed to build; what was built stays");
      UnhandledErrors::Report(std::current_exception());
    }
  }
  op.Complete();
}

std::vector<Scene*> Engine::LoadedScenes() const { return {active_.get(), persistent_.get()}; }

// With a slash, the first name must match an active root and the rest is looked up below it:
// "Canvas/Panel" seeks "Panel" under the root "Canvas". Without one, the name is sought at any
// depth. The active scene is searched first.
GameObject* Engine::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  GameObject* found = nullptr;
  for (Scene* scene : LoadedScenes())
    for (const auto& root : scene->roots_) {
      if (found) break;
      if (slash != std::string_view::npos) {
        if (root->ActiveInHierarchy() && root->Name() == first) {
          GameObject* child = root->FindChild(path.substr(slash + 1));
          // An inactive match leaves found empty, so the search goes on with other roots of the
          // same name.
          if (child && child->ActiveInHierarchy()) found = child;
        }
        continue;
      }
      root->VisitDepthFirst(false, [&](const GameObject& o) {
        if (o.Name() == path) found = const_cast<GameObject*>(&o);
        return found == nullptr;
      });
    }
  return found;
}

void Engine::Quit() {
  if (quit_requested_) return;
  // Set before the hooks run, so OnApplicationQuit may call Quit again without recursion. Nothing
  // is torn down here.
  quit_requested_ = true;
  for (Scene* scene : LoadedScenes())
    for (GameObject* root : scene->RootObjects()) Lifecycle::CallFor(*root, false, &Component::OnApplicationQuit);
}

}  // namespace platform
