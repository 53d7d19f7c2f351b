// The navigator's scene jumps: lesson parts by location, the next part, and named scenes.
#include <atomic>
#include <exception>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "foundation/corvix/await_extensions.h"
#include "foundation/corvix/resource_loader.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/settings/settings.h"
#include "platform/task/frame_scheduler.h"
#include "services/cache_helper.h"
#include "services/trace_helper.h"
#include "services/value_text.h"
#include "shell/navigator.h"

// Marks the one jump that loads; released explicitly or when the jump's coroutine ends.
class JumpSlot {
 public:
  JumpSlot() { Navigator::jumping_ = true; }
  ~JumpSlot() { Release(); }
  JumpSlot(const JumpSlot&) = delete;
  JumpSlot& operator=(const JumpSlot&) = delete;
  void Release() {
    if (held_) Navigator::jumping_ = false;
    held_ = false;
  }

 private:
  bool held_ = true;
};

namespace {

using platform::Log;
using platform::Task;

std::string LocationText(const std::vector<int>& loc) { return fmt::format("[{}]", fmt::join(loc, ", ")); }

// The progress slots of one lesson-part jump: slot 0 the scene load, slot i + 1 download i. Download
// callbacks write their slot on worker threads; the per-frame report reads the mean on the main thread.
class JumpProgress {
 public:
  explicit JumpProgress(size_t count) : slots_(count) {}
  void Set(size_t slot, float value) { slots_[slot].store(value, std::memory_order_relaxed); }
  float Mean() const {
    float sum = 0;
    for (const auto& slot : slots_) sum += slot.load(std::memory_order_relaxed);
    return slots_.empty() ? 0.0f : sum / static_cast<float>(slots_.size());
  }

 private:
  std::vector<std::atomic<float>> slots_;
};

// Tells the menu the mean progress every frame until stopped (at the latest when it goes out of scope).
class ProgressReport {
 public:
  explicit ProgressReport(std::shared_ptr<const JumpProgress> progress) {
    work_ = platform::FrameScheduler::OfCurrent().EachFrame([progress] {
      try {
        Navigator::Menu().OnLoadLevelProgress(progress->Mean());
        return false;
      } catch (const std::exception& e) {
        Log::Warning(fmt::format("jump progress report stops: {}", e.what()));
        return true;
      }
    });
  }
  ~ProgressReport() { Stop(); }
  ProgressReport(const ProgressReport&) = delete;
  ProgressReport& operator=(const ProgressReport&) = delete;
  void Stop() { work_.Cancel(); }

 private:
  platform::ScheduledWork work_;
};

// A jump's failure, naming the step and the bundle or scene it concerned.
class JumpFailure : public std::runtime_error {
 public:
  JumpFailure(const std::string& step, const std::string& subject, const std::string& reason)
      : std::runtime_error(fmt::format("{} \"{}\" failed: {}", step, subject, reason)) {}
};

// Opens the downloaded bundle through the filter that serves it, so the engine finds its scenes.
void OpenDownloadedBundle(const std::string& bundle_path, const std::string& local_file) {
  const std::optional<CorvixEngine::Tools::BundleFilter> filter = CorvixEngine::Tools::FilterOfLocalBundle(local_file);
  if (!filter) {
    Log::Warning(fmt::format("no bundle filter serves \"{}\"", bundle_path));
    return;
  }
  if (!CorvixEngine::Tools::LoadAssetBundle(*filter))
    throw JumpFailure("opening of bundle", bundle_path, "the bundle does not open");
}

Task<void> Download(std::string path, std::shared_ptr<JumpProgress> progress, size_t slot) {
  auto stream = CacheHelper::DownloadAsset(path, [progress, slot](int64_t loaded, int64_t total) {
    progress->Set(slot, total > 0 ? static_cast<float>(static_cast<double>(loaded) / static_cast<double>(total)) : 0);
  });
  auto delivered = stream.ToTask();
  std::string local;
  try {
    local = co_await std::move(delivered);
  } catch (...) {
    throw JumpFailure("download of bundle", path, ErrorText(std::current_exception()));
  }
  progress->Set(slot, 1);  // a cached bundle reports no progress at all
  OpenDownloadedBundle(path, local);
}

// Ends when the load completes: inside its completion, after the new scene's creation hooks and before any of
// its start hooks, so the menu has prepared the canvas before the scene's objects start. Each progress report
// of the load lands in slot 0.
Task<void> LoadScene(std::string scenename, std::shared_ptr<JumpProgress> progress) {
  auto operation = platform::Engine::Current()->LoadScene(scenename);
  if (!operation) throw JumpFailure("load of scene", scenename, "no such scene");
  platform::TaskSource<void> loaded;
  Task<void> done = loaded.GetTask();
  AwaitExtensions::ToObservable(operation).Subscribe([progress](float p) { progress->Set(0, p); });
  operation->OnCompleted([loaded](platform::SceneLoadOperation&) { loaded.TrySetResult(); });
  co_await std::move(done);
}

// A failure of a jump task that JumpToAsync has logged already: nothing is left to report.
void SwallowLogged(Task<void> task) {
  try {
    task.GetResult();
  } catch (...) {
  }
}

// A scene jump whose load fails tells the menu that the scene change ended in the scene still active, so its
// loading panel hides and its back action returns: the child is never left on the panel with nothing to press.
Task<void> SceneJump(std::string scenename, bool show_loading) {
  JumpSlot slot;
  bool began = false;
  try {
    Navigator::Menu().OnSceneChangeBegan(show_loading);
    began = true;
    auto operation = platform::Engine::Current()->LoadScene(scenename);
    if (!operation) throw JumpFailure("load of scene", scenename, "no such scene");
    platform::TaskSource<void> loaded;
    Task<void> done = loaded.GetTask();
    operation->OnCompleted([loaded](platform::SceneLoadOperation&) { loaded.TrySetResult(); });
    co_await std::move(done);
    slot.Release();
    Navigator::Menu().OnSceneChangeEnded();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    Log::Error(fmt::format("jump to scene \"{}\" failed: {}", scenename, ErrorText(failure)));
    slot.Release();
    if (began) {
      try {
        Navigator::Menu().OnSceneChangeEnded();
      } catch (const std::exception& e) {
        Log::Error(fmt::format("the menu could not take back the scene \"{}\": {}",
                               platform::Engine::Current()->ActiveScene().Name(), e.what()));
      }
    }
    std::rethrow_exception(failure);
  }
}

}  // namespace

std::string Navigator::UnitBundlePath(int unit_index) { return fmt::format("QEV2/v1.0.3/py{:02d}.ab", unit_index + 1); }

std::string Navigator::ProgressKey(int unit_index) { return fmt::format("progress_{}", unit_index); }

const Navigator::GameParam& Navigator::PartAt(const std::vector<int>& loc) {
  if (!LessonInfo) throw std::logic_error("no lesson table");
  if (loc.size() < 2) throw std::out_of_range(fmt::format("location {} names no part", LocationText(loc)));
  const int unit = loc[0], part = loc[1];
  if (unit < 0 || unit >= static_cast<int>(LessonInfo->size()) || part < 0 ||
      part >= static_cast<int>((*LessonInfo)[unit].size()))
    throw std::out_of_range(fmt::format("location {} names no part", LocationText(loc)));
  return (*LessonInfo)[unit][part];
}

void Navigator::Next() {
  Log::Warning("Next tttttttttttttt");
  try {
    std::vector<int> next = Location;
    if (next.size() == 2) TraceHelper::ClassOut(1);
    if (next.size() < 2) throw std::out_of_range("no part is running");
    ++next[1];
    PartAt(next);
    JumpTo(next);
  } catch (const std::exception&) {
    JumpToScene(kRootScene, true);
  }
}

void Navigator::JumpTo(const std::vector<int>& loc) {
  if (jumping_) {
    Log::Warning(fmt::format("jump to {} refused: another jump is loading", LocationText(loc)));
    return;
  }
  const GameParam part = PartAt(loc);
  PrevLocation = Location;
  Location = loc;
  TraceHelper::ClassIn();
  std::optional<std::vector<std::string>> downloads;
  if (loc.size() == 2 && loc[1] == 0) downloads = std::vector<std::string>{UnitBundlePath(loc[0])};
  JumpToAsync(part.ID, "M" + std::to_string(part.unit), std::move(downloads)).ContinueWith(SwallowLogged);
  // Written only when it rises (or is first stored): every write is a durable commit.
  platform::Settings& settings = platform::Settings::Default();
  const std::string key = ProgressKey(loc[0]);
  if (!settings.HasKey(key) || loc[1] > settings.GetInt(key, 0)) settings.SetInt(key, loc[1]);
}

Task<void> Navigator::JumpToAsync(std::string scenename, std::string unitID,
                                  std::optional<std::vector<std::string>> downloads) {
  JumpSlot slot;
  const std::vector<std::string> paths = downloads.value_or(std::vector<std::string>{});
  bool began = false;
  try {
    Navigator::scenename = scenename;
    Menu().OnSceneChangeBegan(true);
    began = true;
    Param = unitID;
    auto progress = std::make_shared<JumpProgress>(1 + paths.size());
    ProgressReport report(progress);
    std::vector<Task<void>> fetches;
    for (size_t i = 0; i < paths.size(); ++i) fetches.push_back(Download(paths[i], progress, i + 1));
    Task<void> all_fetched = Task<>::WhenAll(std::move(fetches));
    co_await std::move(all_fetched);
    Task<void> loaded = LoadScene(scenename, progress);
    co_await std::move(loaded);
    report.Stop();
    slot.Release();
    Menu().OnSceneChangeEnded();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    Log::Error(fmt::format("jump to \"{}\" failed: {}", scenename, ErrorText(failure)));
    slot.Release();
    if (began) JumpToScene(kRootScene, false);
    std::rethrow_exception(failure);
  }
}

void Navigator::JumpToScene(const std::string& scenename, bool show_loading) {
  if (jumping_) {
    Log::Warning(fmt::format("jump to scene \"{}\" refused: another jump is loading", scenename));
    return;
  }
  PrevLocation = Location;
  Location.clear();
  Navigator::scenename = scenename;
  SceneJump(scenename, show_loading).ContinueWith(SwallowLogged);
}
