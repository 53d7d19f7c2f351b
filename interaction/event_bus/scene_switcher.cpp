/*
 * Turns a scene event on the bus into calls to the registered loaders and ends it when they are
 * done. TrySwitch only sends; the switch itself starts in OnBusEvent, which keeps the argument for
 * GetSceneArg, opens a new Pending and gives each loader its own callback. The callbacks lead to
 * LoaderDone, which counts down that Pending and calls FinishEvent after the last report.
 */
#include "interaction/event_bus/scene_switcher.h"

#include <algorithm>

#include "platform/core/log.h"

namespace CorvixEngine {

using EventSystem::EventCore;
using platform::Log;

std::unique_ptr<SceneSwitcher>& SceneSwitcher::_instance() {
  static auto* instance = new std::unique_ptr<SceneSwitcher>();
  return *instance;
}

SceneSwitcher& SceneSwitcher::Instance() {
  if (!_instance()) {
    _instance().reset(new SceneSwitcher());
    EventCore::UnShiftHandler(_instance()->BusHandler());
  }
  return *_instance();
}

EventCore::EventCoreHandler SceneSwitcher::BusHandler() {
  return EventCore::EventCoreHandler::Of<&SceneSwitcher::OnBusEvent>(this);
}

void SceneSwitcher::ResetRun() { _instance().reset(); }

SceneSwitcher::~SceneSwitcher() {
  if (EventCore::Existing()) EventCore::ShiftHandler(BusHandler());
}

void SceneSwitcher::Register(ISceneLoader* loader) { Instance()._sceneLoaders.push_back(loader); }

void SceneSwitcher::UnRegister(ISceneLoader* loader) {
  std::vector<ISceneLoader*>& loaders = Instance()._sceneLoaders;
  const auto it = std::find(loaders.begin(), loaders.end(), loader);
  if (it == loaders.end()) {
    Log::Error("no given loader");
    return;
  }
  // The count of a scene event already in process stays as it is, so a loader removed meanwhile
  // still owes its report.
  loaders.erase(it);
  Log::Info("unregister loader");
}

void SceneSwitcher::TrySwitch(const std::string& name, std::any arg) {
  // Creates the service if needed, so that this device's handler is on the bus before the event
  // goes out.
  Instance();
  EventCore::EventCoreArgs args;
  args.isTemp = false;
  args.level = 0;
  args.evt = SceneEvent{name, std::move(arg)};
  EventCore::SendEvent(std::move(args));
}

std::any SceneSwitcher::GetSceneArg() { return Instance()._sceneArg; }

bool SceneSwitcher::OnBusEvent(EventCore&, EventCore::EventCoreArgs& args) {
  const auto* event = std::any_cast<SceneEvent>(&args.evt);
  if (!event) return false;
  const SceneEvent scene = *event;
  _sceneArg = scene.arg;
  // The loop runs over a copy, so a loader may register or unregister from within LoadScene
  // without invalidating the iteration.
  const std::vector<ISceneLoader*> loaders = _sceneLoaders;
  const size_t live = static_cast<size_t>(std::count_if(loaders.begin(), loaders.end(), [](auto* l) { return l; }));
  // A late report for an earlier scene event must not finish this one.
  if (pending_) pending_->finished = true;
  // The full count is set before the first call, because a loader may report at once. With {A,
  // nullptr, B} it starts at 2: A's immediate report leaves 1, and only B's brings it to 0.
  auto pending = std::make_shared<Pending>(Pending{live, live == 0});
  pending_ = pending;
  if (loaders.empty()) Log::Warning("you should set sceneloader");
  for (ISceneLoader* loader : loaders) {
    if (!loader) {
      Log::Warning("you should set sceneloader");
      continue;
    }
    auto reported = std::make_shared<bool>(false);
    loader->LoadScene(scene.name, scene.arg, [pending, reported] { LoaderDone(pending, reported); });
  }
  return live > 0;
}

// Static, with its state in shared pointers, so a callback that a loader kept stays valid even
// after the service is reset.
void SceneSwitcher::LoaderDone(const std::shared_ptr<Pending>& pending, const std::shared_ptr<bool>& reported) {
  if (*reported || pending->finished) return;
  *reported = true;
  if (--pending->remaining > 0) return;
  pending->finished = true;
  Log::Info("Finish SceneEvent");
  EventCore::FinishEvent();
}

}  // namespace CorvixEngine
