#pragma once
// The engine: owns the scenes, the frame, engine time, input, the main-thread queue, the worker pool and the
// routine scheduler. One engine exists at a time (Engine::Current()); construct it on the main thread.
//
// RunFrame(dt) runs one whole frame, dt being real seconds since the last one. Each phase in order, with who runs
// in it (hooks of one phase run in the order they were connected):
//   1 input           queued key and pointer events become this frame's state
//                     Phase::Input          (no owner yet)
//   2 main queue      jobs posted from other threads, in the order posted
//   3 fixed steps     while the accumulated scaled time holds a step of 0.02 s, each step:
//                     FixedUpdate of components in hierarchy order
//                     Phase::FixedStep      fixed-step callbacks and streams (task/frame_scheduler)
//                     Phase::Physics        the 2D world's step and the 3D trigger overlaps (physics)
//                     Phase::PhysicsNotices trigger enter and exit notices, after the step (physics)
//   4 scene load      the first pending scene load takes one preparation step, or, when prepared and allowed,
//                     activates: the old scene's objects are disabled, then destroyed; the new scene is built and
//                     all its creation hooks run; then the load operation completes
//   5 update          Start of components not yet started, then Update in hierarchy order
//                     Phase::AfterUpdate    the UI event system: pointer and key events, clicks (ui/event_system)
//                     Phase::Animation      one step of every enabled animator, in hierarchy order (anim/animator)
//   6 timers          routines whose wait for the next frame or for time is over (routine)
//                     Phase::Timers         timed and timer-phase callbacks (task/frame_scheduler)
//                     Phase::Streams        every-frame callbacks and streams (task/frame_scheduler)
//                     Phase::Tweens         tweens and sequences (tween)
//   7 late update     LateUpdate of components in hierarchy order
//                     Phase::LateUpdate     (no owner yet)
//   8 render          Phase::Render         drawing and screenshots (render/renderer)
//   9 end of frame    routines waiting for the end of the frame (routine)
//                     Phase::EndOfFrame     the engine services' keep-alive hooks (task/engine_service)
//                     then the destroy queue: components, then objects destroyed during the frame
// Scaled by the time scale: the frame delta, timed waits, tweens, timers, fixed steps. Not scaled: the real
// delta, per-frame callbacks, the audio clock. Hierarchy order: loaded scenes in load order, then the objects that
// survive scene loads; roots in order; depth first.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/core/signal.h"
#include "platform/input/input.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace platform {

enum class Phase {
  Input,
  FixedStep,
  Physics,
  PhysicsNotices,
  AfterUpdate,
  Animation,
  Timers,
  Streams,
  Tweens,
  LateUpdate,
  Render,
  EndOfFrame,
  Count
};

struct FrameTime {
  int64_t frame = 0;          // 1 in the first frame
  double delta = 0;           // scaled seconds of this frame
  double real_delta = 0;      // unscaled seconds of this frame
  double time = 0;            // scaled seconds since start
  double real_time = 0;       // unscaled seconds since start
  double time_scale = 1;      // 0 stops what it scales
  double fixed_delta = 0.02;  // seconds per fixed step
  double fixed_time = 0;      // scaled seconds of fixed steps done
  int fixed_steps_this_frame = 0;
  bool in_fixed_step = false;
};

// A scene load: progress in [0, 1], done once the scene is active. A load is prepared in steps, one per frame
// (a scene built by code has none; a scene document is read and parsed in one, its templates loaded in the next),
// progress rising to 0.9 as they are done; the next frame activates it and progress becomes 1. Activation may be
// held back: progress then stops at 0.9 until allowed. Completion callbacks run after the new scene's creation
// hooks and before any of its Start hooks. Main thread only.
class SceneLoadOperation {
 public:
  explicit SceneLoadOperation(std::string scene_name) : scene_name_(std::move(scene_name)) {}
  const std::string& SceneName() const { return scene_name_; }
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool AllowSceneActivation() const { return allow_activation_; }
  void SetAllowSceneActivation(bool allow) { allow_activation_ = allow; }
  // Runs at completion; at once when already done.
  void OnCompleted(std::function<void(SceneLoadOperation&)> callback);

 private:
  friend class Engine;
  void Complete();
  std::string scene_name_;
  float progress_ = 0;
  bool done_ = false;
  bool allow_activation_ = true;
  std::vector<std::function<void(SceneLoadOperation&)>> on_completed_;
};

// Builds a scene's objects into the given scene. Runs inside a construction batch.
using SceneBuilder = std::function<void(Scene&)>;

class SceneDocument;

class Engine final : private RoutineClock {
 public:
  struct Options {
    size_t worker_threads = 4;
  };
  Engine();
  explicit Engine(const Options& options);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The running engine; nullptr when none.
  static Engine* Current();
  // A number of its own, different for every engine the process makes: what outlives one engine (static slots)
  // tells by it whether it belongs to the running one.
  uint64_t Serial() const { return serial_; }

  void RunFrame(double dt);
  const FrameTime& Time() const { return time_; }
  void SetTimeScale(double scale);

  Input& GetInput() { return input_; }
  MainThreadDispatcher& MainQueue() { return main_queue_; }
  WorkerPool& Workers() { return workers_; }
  RoutineScheduler& Routines() { return routines_; }

  // Hooks of other platform layers into the frame (see the phases above). Run in connection order.
  Connection AddHook(Phase phase, std::function<void()> hook);

  // Objects.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  void Destroy(GameObject* object);  // at the end of the frame; twice is harmless
  void Destroy(Component* component);
  void DestroyImmediate(GameObject* object);
  void DestroyImmediate(Component* component);
  // Moves the object's root into the objects that survive scene loads.
  void DontDestroyOnLoad(GameObject* object);
  bool IsPersistent(const GameObject* object) const;

  // While a batch is open, creation hooks of added components wait; closing the outermost batch runs them in the
  // order the components were added (Awake, then OnEnable, for each).
  class ConstructionBatch {
   public:
    explicit ConstructionBatch(Engine& engine);
    ~ConstructionBatch();
    ConstructionBatch(const ConstructionBatch&) = delete;
    ConstructionBatch& operator=(const ConstructionBatch&) = delete;

   private:
    Engine& engine_;
  };

  // Scenes. Registration order is the build list; registering a name again replaces its content in place.
  void RegisterScene(std::string name, SceneBuilder builder);
  // A scene built from the built-in scene document at resource_path (without extension: "Scenes/Menu" for
  // Scenes/Menu.scene.json), read when the scene loads.
  void RegisterSceneDocument(std::string name, std::string resource_path);
  bool HasScene(std::string_view name) const;
  int SceneCount() const { return static_cast<int>(registry_.size()); }
  // Queues a load, prepared frame by frame (see SceneLoadOperation). A name not in the build list is looked for
  // among the scene documents of the open asset bundles (FindBundleScene; build index -1). Unknown names are
  // logged as errors and give nullptr. Loads activate in the order they were queued: a held-back load keeps later
  // ones waiting.
  std::shared_ptr<SceneLoadOperation> LoadScene(std::string_view name);
  std::shared_ptr<SceneLoadOperation> LoadScene(int build_index);
  // The plain load: prepared at once, never held back; the scene replaces the active one at the next scene phase
  // (in this frame when called before it).
  std::shared_ptr<SceneLoadOperation> LoadSceneImmediate(std::string_view name);
  Scene& ActiveScene() { return *active_; }
  // Whether the scene's objects are being disabled and destroyed (a scene change, or the engine's end): what they
  // create then would be lost with the scene.
  bool IsUnloading(const Scene& scene) const { return unloading_ == &scene; }
  Scene& PersistentScene() { return *persistent_; }
  std::vector<Scene*> LoadedScenes() const;  // the active scene, then the persistent objects' scene

  // Every live component of type T on objects active in the hierarchy (enabled or not unless only_enabled), in
  // hierarchy order. include_inactive also lists those on inactive objects.
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool include_inactive = false) const {
    std::vector<T*> out;
    for (Scene* scene : LoadedScenes())
      for (const auto& root : scene->roots_)
        root->VisitDepthFirst(include_inactive, [&](const GameObject& o) {
          for (T* t : o.GetComponents<T>())
            if (include_inactive || t->Enabled()) out.push_back(t);
          return true;
        });
    return out;
  }
  template <typename T>
  T* FindObjectOfType(bool include_inactive = false) const {
    auto all = FindObjectsOfType<T>(include_inactive);
    return all.empty() ? nullptr : all.front();
  }
  // An active object by name, or by path from a root ("Canvas/Panel"); nullptr when absent.
  GameObject* Find(std::string_view name_or_path) const;

  // Quit: OnApplicationQuit on every component, then QuitRequested() turns true for the host loop. It is also true
  // while the engine is torn down, for whatever its objects' destroy hooks ask.
  void Quit();
  bool QuitRequested() const { return quit_requested_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Scene;
  friend struct Lifecycle;

  // RoutineClock
  int64_t Frame() const override { return time_.frame; }
  double ScaledTime() const override { return time_.time; }
  double RealTime() const override { return time_.real_time; }

  void RunFixedSteps();
  void ActivatePendingScene();
  void RunStarts();
  void CollectLive(std::vector<Component*>& out) const;
  template <typename Hook>
  void CallEach(const std::vector<Component*>& components, Hook hook);
  void ProcessDestroyQueue();
  void FreeGraveyard();
  void UnloadScene(Scene& scene);
  void QueueStart(Component& component);
  void AddPendingAwake(Component& component) { batch_pending_.push_back(component.SelfHandle()); }

  // A scene's content: steps that prepare it (one per frame), then the builder. Made afresh for every load.
  struct ScenePlan {
    std::vector<std::function<void()>> steps;
    SceneBuilder builder;
  };
  using ScenePlanMaker = std::function<ScenePlan()>;
  struct RegisteredScene {
    std::string name;
    ScenePlanMaker plan;
  };
  struct PendingLoad {
    std::shared_ptr<SceneLoadOperation> operation;
    int build_index;
    ScenePlan plan;
    size_t steps_done = 0;
  };
  void Register(std::string name, ScenePlanMaker plan);
  static ScenePlan DocumentPlan(std::function<std::shared_ptr<SceneDocument>()> fetch);
  // The pending load for name, not yet queued; false (logged) when the name is unknown.
  bool PlanLoad(std::string_view name, PendingLoad& out) const;
  void Activate(PendingLoad load);

  MainThreadDispatcher main_queue_;
  WorkerPool workers_;
  FrameTime time_;
  double fixed_accumulator_ = 0;
  Input input_;
  RoutineScheduler routines_;
  Signal<void()> hooks_[static_cast<int>(Phase::Count)];

  std::vector<RegisteredScene> registry_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::vector<PendingLoad> pending_loads_;
  const Scene* unloading_ = nullptr;

  int batch_depth_ = 0;
  std::vector<Handle<Component>> batch_pending_;
  std::vector<Handle<Component>> start_queue_;
  std::vector<Handle<GameObject>> destroy_objects_;
  std::vector<Handle<Component>> destroy_components_;
  std::vector<std::unique_ptr<GameObject>> graveyard_objects_;
  std::vector<std::unique_ptr<Component>> graveyard_components_;
  std::vector<std::unique_ptr<Scene>> graveyard_scenes_;
  std::vector<Component*> scratch_;
  bool quit_requested_ = false;
  uint64_t serial_;
};

}  // namespace platform
