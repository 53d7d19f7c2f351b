#pragma once
// Scene-object, timing, tween, collection and geometry helpers of the framework. Main thread only.
// The timing helpers return frame-stepped routines that the caller starts on one of its components; they end
// with that component's disable or destroy.

#include <cmath>
#include <functional>
#include <list>
#include <string_view>
#include <vector>

#include "foundation/corvix/random_order.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/routine/routine.h"
#include "platform/scene/field_copy.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace CorvixEngine::Tools {

namespace detail {
void LogUnequalPointSets(size_t size1, size_t size2);
}

// Children.
// Destroys every direct child at the end of the frame; until then they stay attached.
void RemoveAllChildren(platform::GameObject& target);
// Destroys every direct child at once, from the last to the first.
void RemoveAllChildrenImmediate(platform::GameObject& parent);
// parent or a descendant (depth first, inactive ones included, parent first) named name; nullptr.
platform::GameObject* FindObject(platform::GameObject* parent, std::string_view name);

// Adds to destination a component of T, with every described field (the Describe visitor) copied from
// original, as object copies copy them (platform/scene/field_copy.h). T is original's exact type.
template <typename T>
T* CopyComponent(T& original, platform::GameObject& destination);

// The world point of the screen point (pos.x, pos.y) at world depth pos.z, through the main camera; pos itself
// when there is no main camera.
platform::Vec3 TransToWorldPosition(platform::Vec3 pos);

// Timing.
platform::Routine DelayOneFrame(std::function<void()> cb);
// count frames (none when count <= 0: cb runs in the first step), then cb.
platform::Routine DelayMultiFrame(std::function<void()> cb, int count);
// delayTime seconds of game time (at least one frame), then action.
platform::Routine DelayAction(std::function<void()> action, double delayTime);

// A restartable one-shot timer whose wait runs on a host component. At the end of a wait the trigger becomes idle
// first, then calls its callback. The host must outlive the trigger or its waits end with the host; the trigger
// cancels its wait when destroyed.
class DelayedTrigger {
 public:
  DelayedTrigger(platform::Component& host, std::function<void()> cb);                // idle
  DelayedTrigger(platform::Component& host, double delay, std::function<void()> cb);  // armed
  ~DelayedTrigger();
  DelayedTrigger(const DelayedTrigger&) = delete;
  DelayedTrigger& operator=(const DelayedTrigger&) = delete;

  // Stops the pending wait; whether one was pending.
  bool Cancel();
  // Cancels, then waits delay seconds anew (0 when negative) if a wait was pending or force; whether one was.
  bool ReDelay(double delay, bool force);
  // Cancels, takes the new host and callback, and arms with delay when active.
  void Reset(platform::Component& host, std::function<void()> cb, bool active, double delay);
  bool IsPending() const { return _coroutine.IsRunning(); }

 private:
  static platform::Routine Wait(DelayedTrigger* trigger, double delay);
  void Arm(double delay);

  platform::Handle<platform::Component> _host;
  std::function<void()> _cb;
  platform::RoutineHandle _coroutine;
};

// Tweens.
// Plays clip once over whatever the source plays (its own clip unchanged), then pauses for the clip's length
// times ratio: append it to a sequence so that the next steps start when the voice ends.
platform::Sequence DOPlayAudio(platform::AudioSource& audio_source, std::shared_ptr<const platform::AudioClip> clip,
                               double ratio);
// t from 0 to 1 over duration: the local z angle captured at the call plus magnitude * sin(2π count t) degrees.
platform::Tween DOShakeRotZ(platform::GameObject& transform, double duration, float magnitude, float count);
// t from 0 to 1 over duration: the local scale captured at the call times (1 + magnitude sin(2π (start + count t))).
platform::Tween DOShakeScale(platform::GameObject& transform, double duration, float magnitude, float start,
                             float count);

// Collections and geometry.
// Goes through full_set in random order until subset_count are taken: accepted elements while fewer than
// max_valid_count accepted ones are taken (no limit when max_valid_count < min_valid_count), others while fewer
// than subset_count - min_valid_count of those are. The taken elements come out in a new random order.
template <typename T>
std::vector<T> RandomSubsetWithValidElements(const std::vector<T>& full_set,
                                             const std::function<bool(const T&)>& is_valid, int subset_count,
                                             int min_valid_count, int max_valid_count) {
  const bool unlimited = max_valid_count < min_valid_count;
  std::vector<T> taken;
  int valid = 0, others = 0;
  for (const T& item : RandomOrder(full_set)) {
    if (static_cast<int>(taken.size()) >= subset_count) break;
    if (is_valid(item)) {
      if (unlimited || valid < max_valid_count) {
        taken.push_back(item);
        ++valid;
      }
    } else if (others < subset_count - min_valid_count) {
      taken.push_back(item);
      ++others;
    }
  }
  return RandomOrder(std::move(taken));
}

// For a square table of n rows: the column of each row, from the pairing row i to column i improved by pairwise
// exchanges that strictly lower the summed cost, pass after pass until a pass changes nothing. A table that is not
// square pairs nothing: an error line, and an empty result.
std::vector<int> matchCosts(const std::vector<std::vector<double>>& costs);
// matchCosts of the table cost(s1[i], s2[j]); sets of unequal size pair nothing (an error line, an empty result).
template <typename P, typename Cost>
std::vector<int> matchPointSets(const std::vector<P>& s1, const std::vector<P>& s2, Cost&& cost) {
  if (s1.size() != s2.size()) {
    detail::LogUnequalPointSets(s1.size(), s2.size());
    return {};
  }
  std::vector<std::vector<double>> table(s1.size(), std::vector<double>(s2.size()));
  for (size_t i = 0; i < s1.size(); ++i)
    for (size_t j = 0; j < s2.size(); ++j) table[i][j] = cost(s1[i], s2[j]);
  return matchCosts(table);
}

// Groups of 2D points, linking the closest pairs first: fewer than two points make one group, two points two
// groups; otherwise pairs are merged shortest first until at most two groups remain and the next pair is farther
// apart than 1.5 times the last merged one. Groups in the order of their first point, each in input order.
std::vector<std::vector<platform::Vec2>> Cluster(const std::vector<platform::Vec2>& data);

struct Vector2Converter {
  float x = 0, y = 0;
  Vector2Converter() = default;
  Vector2Converter(float X, float Y) : x(X), y(Y) {}
  template <typename V>
  void Describe(V& v) {
    v.Field("x", x);
    v.Field("y", y);
  }
};

template <typename T>
T* CopyComponent(T& original, platform::GameObject& destination) {
  T* copy = destination.AddComponent<T>();
  platform::detail::FieldAddresses target;
  copy->Describe(target);
  platform::detail::FieldValues values{&target.addresses};
  original.Describe(values);
  return copy;
}

}  // namespace CorvixEngine::Tools

// The nodes of a linked list from first to last, as iterators, one at a time as the caller walks them.
class Extension {
 public:
  template <typename List>
  class NodeRange {
   public:
    using Node = typename List::iterator;
    class Iterator {
     public:
      explicit Iterator(Node node) : node_(node) {}
      Node operator*() const { return node_; }
      Iterator& operator++() {
        ++node_;
        return *this;
      }
      bool operator==(const Iterator&) const = default;

     private:
      Node node_;
    };
    explicit NodeRange(List& list) : list_(&list) {}
    Iterator begin() const { return Iterator(list_->begin()); }
    Iterator end() const { return Iterator(list_->end()); }

   private:
    List* list_;
  };
  template <typename T>
  static NodeRange<std::list<T>> Nodes(std::list<T>& list) {
    return NodeRange<std::list<T>>(list);
  }
};

class SequenceExtensions {
 public:
  // The last count elements (all when fewer; none when count <= 0).
  template <typename T>
  static std::vector<T> TakeLast(const std::vector<T>& source, int count) {
    const size_t n = count <= 0 ? 0 : std::min(source.size(), static_cast<size_t>(count));
    return std::vector<T>(source.end() - static_cast<std::ptrdiff_t>(n), source.end());
  }
};
