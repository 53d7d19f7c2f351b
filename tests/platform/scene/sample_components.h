/*
 * Supplies components whose fields cover many kinds of value: numbers, enums, colours, handles,
 * lists, nested records, assets, optionals and event bindings. Each lists its stored fields in a
 * Describe template, and the visitor passed in decides what is done with them. Types derived from
 * Noting also report their hooks through one global journal pointer. RegisterSampleTypes connects
 * the classes with the names that documents use.
 */
#pragma once
// The component types that the sample scene documents of content/ name, registered as "sample.*", and a journal
// of their creation and start hooks ("<object>.<type>.<hook>").

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/assets/audio_clip.h"
#include "platform/assets/text_asset.h"
#include "platform/assets/texture.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"
#include "tests/platform/scene/recorder.h"

namespace platform::testing {

enum class SpinMode { Idle, Spin };

}  // namespace platform::testing

// The testing namespace is closed and reopened around this, because a specialization must be
// declared in a namespace that encloses the template, and platform::testing does not enclose
// platform.
template <>
struct platform::EnumNames<platform::testing::SpinMode> {
  // The size is written out, so a new enumerator needs both a pair here and a higher count. Too
  // low a count does not compile, while too high a one leaves an entry with an empty name.
  static constexpr std::array<std::pair<platform::testing::SpinMode, std::string_view>, 2> kValues{
      {{platform::testing::SpinMode::Idle, "Idle"}, {platform::testing::SpinMode::Spin, "Spin"}}};
};

namespace platform::testing {

// Not owned. A test that points it at its journal must reset it before that journal goes away.
// While it is null, nothing is recorded.
inline Journal* sample_journal = nullptr;

// A derived class that overrides one of these hooks must call the version here, as Counter does in
// Awake, or its entry is lost.
class Noting : public Component {
 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }

 private:
  void Note(const char* hook) {
    // A Spinner on an object named "a" writes "a.Spinner.Awake". Kind is virtual and called from
    // hooks, after construction, so it reaches the derived class.
    if (sample_journal) sample_journal->push_back(gameObject().Name() + "." + Kind() + "." + hook);
  }
  virtual std::string Kind() const = 0;
};

struct Waypoint {
  std::string name;
  Vec2 at;
  template <typename V>
  void Describe(V& v) {
    v.Field("name", name);
    v.Field("at", at);
  }
};

class Spinner : public Noting {
 public:
  float speed = 0;
  SpinMode mode = SpinMode::Idle;
  Color tint;
  // A handle rather than a pointer, so it turns false when the target is destroyed.
  Handle<GameObject> target;
  std::vector<int> steps;
  std::vector<Waypoint> waypoints;
  std::shared_ptr<Sprite> icon;
  std::shared_ptr<AudioClip> sound;
  std::shared_ptr<TextAsset> note;

  template <typename V>
  void Describe(V& v) {
    v.Field("speed", speed);
    v.Field("mode", mode);
    v.Field("tint", tint);
    v.Field("target", target);
    v.Field("steps", steps);
    v.Field("waypoints", waypoints);
    v.Field("icon", icon);
    v.Field("sound", sound);
    v.Field("note", note);
  }

 protected:
  // Turns around z only, in proportion to elapsed time: a speed of 90 and a delta of 0.5 add 45
  // degrees. The sum is not wrapped here.
  void Update() override {
    if (mode != SpinMode::Spin) return;
    Vec3 e = gameObject().LocalEulerAngles();
    e.z += speed * static_cast<float>(engine().Time().delta);
    gameObject().SetLocalEulerAngles(e);
  }

 private:
  std::string Kind() const override { return "Spinner"; }
};

class Counter : public Noting {
 public:
  int count = 0;
  std::string label;
  Handle<Spinner> spinner;
  // Left out of Describe, like spinner_seen_at_awake, so it is set by Select and not by a
  // document.
  Handle<GameObject> selected;
  bool spinner_seen_at_awake = false;

  void Add(int n) { count += n; }
  void Reset() { count = 0; }
  void SetLabel(const std::string& text) { label = text; }
  // Null clears the selection. Otherwise a handle is stored, so a destroyed object does not leave
  // a dangling pointer.
  void Select(GameObject* object) { selected = object ? object->SelfHandle() : nullptr; }
  // Gives callers a method that throws, to see how a failing call is handled.
  void Fail() { throw std::runtime_error("counter failed"); }
  // Between them the entries take a number, nothing, a text and an object, so calls by name can be
  // tried with each kind of argument.
  static MethodTable<Counter> Methods() {
    return {MakeMethod<Counter>("Add", &Counter::Add), MakeMethod<Counter>("Reset", &Counter::Reset),
            MakeMethod<Counter>("SetLabel", &Counter::SetLabel), MakeMethod<Counter>("Select", &Counter::Select),
            MakeMethod<Counter>("Fail", &Counter::Fail)};
  }
  template <typename V>
  void Describe(V& v) {
    v.Field("count", count);
    v.Field("label", label);
    v.Field("spinner", spinner);
  }

 protected:
  void Awake() override {
    // Keeps what the reference looked like at this moment. It is true only if the handle was
    // filled in and its spinner was alive before the creation hook ran.
    spinner_seen_at_awake = static_cast<bool>(spinner);
    Noting::Awake();
  }

 private:
  std::string Kind() const override { return "Counter"; }
};

class Clicker : public Component {
 public:
  EventList onClick;
  void Click() { onClick.Invoke(); }
  template <typename V>
  void Describe(V& v) {
    v.Field("onClick", onClick);
  }
};

// Stands in for the UI layer's events: takes the bindings a document gives it.
struct SampleEvent {
  std::vector<EventList> given;
  // Each call appends a separate list, so the size of given tells how often bindings were handed
  // over.
  void AddPersistentCalls(EventList calls) { given.push_back(std::move(calls)); }
};

// Fields of the kinds that are optional, shared records and events.
class Shaped : public Component {
 public:
  // Empty is distinct from 0, so a field that was left out can be told from one set to zero.
  std::optional<float> limit;
  // Points to a const record, so components that share it cannot change it through this field.
  std::shared_ptr<const Waypoint> home;
  SampleEvent changed;
  template <typename V>
  void Describe(V& v) {
    v.Field("limit", limit);
    v.Field("home", home);
    v.Field("changed", changed);
  }
};

// Stands in for the UI layer's rect transform.
class SampleRect : public Component {
 public:
  Vec2 size;
  Vec2 pivot{0.5f, 0.5f};
  template <typename V>
  void Describe(V& v) {
    v.Field("size", size);
    v.Field("pivot", pivot);
  }
};

// Changes the registry shared by the whole process, so the effect outlasts the test that calls it.
// The alias lets the short name "Spinner" lead to the registered type, and the rect type is picked
// by its registered name.
inline void RegisterSampleTypes() {
  ComponentRegistry& registry = ComponentRegistry::Shared();
  registry.Register<Spinner>("sample.Spinner");
  registry.Register<Counter>("sample.Counter");
  registry.Register<Clicker>("sample.Clicker");
  registry.Register<SampleRect>("sample.Rect");
  registry.Register<Shaped>("sample.Shaped");
  registry.AddAlias("Spinner", "sample.Spinner");
  registry.SetRectType("sample.Rect");
}

}  // namespace platform::testing
