/*
 * Helpers for scene objects, delayed calls, small animations and point sets. The object helpers
 * walk or empty a hierarchy. The delays are routines that wait and then call back, and
 * DelayedTrigger adds a handle to such a routine so that it can be cancelled or restarted. The
 * shakes drive a sine from a tween running from 0 to 1. matchCosts and Cluster are plain
 * calculations without shared state.
 */
#include "foundation/corvix/tools.h"

#include <algorithm>
#include <numbers>
#include <numeric>

#include <fmt/format.h>

#include "foundation/corvix/extension.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/camera.h"

namespace CorvixEngine {

using platform::GameObject;

// Searches below the parent, never returning the parent itself, whereas Tools::FindObject also
// tests the object it is given.
platform::GameObject* Extension::Extension::GetChildByName(const GameObject* parent, std::string_view name) {
  if (!parent || name.empty()) return nullptr;
  for (GameObject* child : parent->Children())
    if (GameObject* found = Tools::FindObject(child, name)) return found;
  return nullptr;
}

void Extension::Extension::RemoveAllChildren(GameObject& parent, bool includeInactive) {
  // Collected first, because detaching objects during the walk would change the tree being walked.
  std::vector<GameObject*> listed;
  parent.VisitDepthFirst(includeInactive, [&](const GameObject& o) {
    if (&o != &parent) listed.push_back(const_cast<GameObject*>(&o));
    return true;
  });
  platform::Engine& engine = parent.engine();
  for (GameObject* object : listed) {
    object->SetParent(nullptr);
    engine.Destroy(object);
  }
}

namespace Tools {

void RemoveAllChildren(GameObject& target) {
  for (GameObject* child : target.Children()) target.engine().Destroy(child);
}

void RemoveAllChildrenImmediate(GameObject& parent) {
  // Works on a copy, since each DestroyImmediate takes a child away at once.
  const std::vector<GameObject*> children = parent.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) parent.engine().DestroyImmediate(*it);
}

GameObject* FindObject(GameObject* parent, std::string_view name) {
  if (!parent) return nullptr;
  GameObject* found = nullptr;
  parent->VisitDepthFirst(true, [&](const GameObject& o) {
    if (o.Name() == name) found = const_cast<GameObject*>(&o);
    // Returning false ends the walk, so the first match in depth-first order wins.
    return found == nullptr;
  });
  return found;
}

platform::Vec3 TransToWorldPosition(platform::Vec3 pos) {
  const platform::Camera* camera = platform::Camera::Main();
  if (!camera) return pos;
  // The z passed on is a distance from the camera: with the camera at z -10 and pos.z 0 it is 10.
  // It uses the camera's local z, so it fits a camera whose parents do not shift it.
  return camera->ScreenToWorldPoint({pos.x, pos.y, pos.z - camera->gameObject().LocalPosition().z});
}

platform::Routine DelayOneFrame(std::function<void()> cb) {
  co_await platform::NextFrame{};
  cb();
}

platform::Routine DelayMultiFrame(std::function<void()> cb, int count) {
  co_await platform::WaitFrames{count};
  cb();
}

platform::Routine DelayAction(std::function<void()> action, double delayTime) {
  co_await platform::WaitSeconds{delayTime};
  action();
}

DelayedTrigger::DelayedTrigger(platform::Component& host, std::function<void()> cb)
    : _host(host.SelfHandle()), _cb(std::move(cb)) {}

DelayedTrigger::DelayedTrigger(platform::Component& host, double delay, std::function<void()> cb)
    : DelayedTrigger(host, std::move(cb)) {
  Arm(delay);
}

DelayedTrigger::~DelayedTrigger() { Cancel(); }

// Tells whether a call was still waiting. When the host is gone there is no routine to stop, and
// only the handle is cleared.
bool DelayedTrigger::Cancel() {
  const bool pending = IsPending();
  if (pending)
    if (platform::Component* host = _host.Get()) host->StopRoutine(_coroutine);
  _coroutine = {};
  return pending;
}

// Restarts the wait only if one was running; a trigger that has fired or was cancelled stays idle
// unless force is set. The result tells the state before the call.
bool DelayedTrigger::ReDelay(double delay, bool force) {
  const bool pending = Cancel();
  if (pending || force) Arm(delay);
  return pending;
}

void DelayedTrigger::Reset(platform::Component& host, std::function<void()> cb, bool active, double delay) {
  // Must come before the host is replaced, because the running routine has to be stopped on the
  // old one.
  Cancel();
  _host = host.SelfHandle();
  _cb = std::move(cb);
  if (active) Arm(delay);
}

// Callers cancel first: the handle is overwritten here, and a routine still waiting could no
// longer be stopped. A negative delay counts as 0, and without a living host nothing is started.
void DelayedTrigger::Arm(double delay) {
  if (platform::Component* host = _host.Get()) _coroutine = host->StartRoutine(Wait(this, std::max(0.0, delay)));
}

// Holds a plain pointer to the trigger, which is why the destructor cancels the wait.
platform::Routine DelayedTrigger::Wait(DelayedTrigger* trigger, double delay) {
  co_await platform::WaitSeconds{delay};
  // Cleared before the callback, so the callback sees the trigger as no longer pending and may arm
  // it again; clearing afterwards would wipe the new handle.
  trigger->_coroutine = {};
  if (trigger->_cb) trigger->_cb();
}

platform::Sequence DOPlayAudio(platform::AudioSource& audio_source, std::shared_ptr<const platform::AudioClip> clip,
                               double ratio) {
  platform::Sequence sequence = platform::Tweens::Sequence();
  // The callback runs later, so it holds a handle and skips the sound if the source has been
  // destroyed by then. The interval still runs: a 4 s clip with ratio 0.5 gives 2 s.
  const platform::Handle<platform::AudioSource> source = audio_source.HandleAs<platform::AudioSource>();
  sequence.AppendCallback([source, clip] {
    if (source) source->PlayOneShot(clip);
  });
  sequence.AppendInterval(clip ? clip->Length() * ratio : 0.0);
  return sequence;
}

namespace {

// A tween of t from 0 to 1 over duration, each t applied by apply.
platform::Tween Progress01(platform::GameObject& owner, double duration, std::function<void(float)> apply) {
  return platform::Tweens::To<float>([] { return 0.0f; }, std::move(apply), 1.0f, duration, owner);
}

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

}  // namespace

// Makes count full swings around the angle held at the call. With magnitude 10 and count 2 the
// first peak, +10 degrees, is at t = 0.125. A whole count ends at the starting angle.
platform::Tween DOShakeRotZ(GameObject& transform, double duration, float magnitude, float count) {
  const platform::Vec3 start = transform.LocalEulerAngles();
  GameObject* object = &transform;
  return Progress01(transform, duration, [object, start, magnitude, count](float t) {
    object->SetLocalEulerAngles({start.x, start.y, start.z + magnitude * std::sin(kTwoPi * count * t)});
  });
}

// The start value is a phase in full turns: with start 0.25 and magnitude 0.1 the tween begins at
// 1.1 times the scale.
platform::Tween DOShakeScale(GameObject& transform, double duration, float magnitude, float start, float count) {
  const platform::Vec3 scale = transform.LocalScale();
  GameObject* object = &transform;
  return Progress01(transform, duration, [object, scale, magnitude, start, count](float t) {
    object->SetLocalScale(scale * (1.0f + magnitude * std::sin(kTwoPi * (start + count * t))));
  });
}

void detail::LogUnequalPointSets(size_t size1, size_t size2) {
  platform::Log::Error(fmt::format("matchPointSets: sets of unequal size ({} and {}) cannot be paired", size1, size2));
}

// Gives each row its column, starting from row i with column i and swapping two partners whenever
// that lowers their joint cost. For {{1, 2}, {0, 5}} the sum falls from 6 to 2 and the result is
// {1, 0}. It ends when no single swap helps, which need not be the smallest total. A table that is
// not square gives an empty result.
std::vector<int> matchCosts(const std::vector<std::vector<double>>& costs) {
  const size_t n = costs.size();
  for (size_t row = 0; row < n; ++row) {
    if (costs[row].size() != n) {
      platform::Log::Error(fmt::format("matchCosts: the cost table is not square (row {} of {} has {} columns)", row, n,
                                       costs[row].size()));
      return {};
    }
  }
  std::vector<int> partner(n);
  std::iota(partner.begin(), partner.end(), 0);
  auto cost = [&](size_t row, int column) { return costs[row][static_cast<size_t>(column)]; };
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (size_t a = 0; a < n; ++a) {
      for (size_t b = a + 1; b < n; ++b) {
        if (cost(a, partner[b]) + cost(b, partner[a]) < cost(a, partner[a]) + cost(b, partner[b])) {
          std::swap(partner[a], partner[b]);
          exchanged = true;
          break;  // on with row a + 1
        }
      }
    }
  }
  return partner;
}

// Joins the closest groups first until two are left, then joins those only if their gap is at most
// 1.5 times the last joining distance. Points at x = 0, 1, 10 give {0, 1} and {10}, since 9 > 1.5;
// points at 0, 1, 2 give one group. Two points always stay apart, and empty input gives one empty
// group.
std::vector<std::vector<platform::Vec2>> Cluster(const std::vector<platform::Vec2>& data) {
  const size_t n = data.size();
  if (n < 2) return {data};
  if (n == 2) return {{data[0]}, {data[1]}};
  struct Pair {
    double distance;
    size_t a, b;
  };
  std::vector<Pair> pairs;
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b)
      pairs.push_back({std::hypot(data[a].x - data[b].x, data[a].y - data[b].y), a, b});
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& l, const Pair& r) { return l.distance < r.distance; });

  std::vector<size_t> group(n);
  std::iota(group.begin(), group.end(), 0);  // each point's group: the lowest index in it
  size_t groups = n;
  double last_merge = 0;
  for (const Pair& pair : pairs) {
    const size_t ga = group[pair.a], gb = group[pair.b];
    if (ga == gb) continue;
    if (groups <= 2 && pair.distance > 1.5 * last_merge) break;
    const size_t keep = std::min(ga, gb), gone = std::max(ga, gb);
    for (size_t& g : group)
      if (g == gone) g = keep;
    --groups;
    last_merge = pair.distance;
  }
  std::vector<std::vector<platform::Vec2>> out;
  // SIZE_MAX marks a group without an output slot yet. Slots are given at a group's first point,
  // so groups and their points keep the input order.
  std::vector<size_t> slot(n, SIZE_MAX);
  for (size_t i = 0; i < n; ++i) {
    if (slot[group[i]] == SIZE_MAX) {
      slot[group[i]] = out.size();
      out.emplace_back();
    }
    out[slot[group[i]]].push_back(data[i]);
  }
  return out;
}

}  // namespace Tools
}  // namespace CorvixEngine
