#pragma once
// The data an animator runs: parameters, states with lengths, and transitions between states. Built in code or read
// from documents (every type describes its fields). Immutable once shared with animators.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/describe.h"

namespace platform {

enum class AnimatorParameterType { Trigger, Bool, Int, Float };
enum class ConditionMode { If, IfNot, Equals, NotEqual, Greater, Less };

template <>
struct EnumNames<AnimatorParameterType> {
  static constexpr std::array<std::pair<AnimatorParameterType, std::string_view>, 4> kValues{{
      {AnimatorParameterType::Trigger, "Trigger"},
      {AnimatorParameterType::Bool, "Bool"},
      {AnimatorParameterType::Int, "Int"},
      {AnimatorParameterType::Float, "Float"},
  }};
};
template <>
struct EnumNames<ConditionMode> {
  static constexpr std::array<std::pair<ConditionMode, std::string_view>, 6> kValues{{
      {ConditionMode::If, "If"},
      {ConditionMode::IfNot, "IfNot"},
      {ConditionMode::Equals, "Equals"},
      {ConditionMode::NotEqual, "NotEqual"},
      {ConditionMode::Greater, "Greater"},
      {ConditionMode::Less, "Less"},
  }};
};

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Trigger;
  float default_value = 0;  // bools: 0 or 1
  template <typename V>
  void Describe(V& v) {
    v.Field("name", name);
    v.Field("type", type);
    v.Field("default_value", default_value);
  }
};

// A clip's call of a method by name when its playback passes a time: the clip's start (0) or end (its length),
// or a moment between. The method is looked up in the method tables of the components on the animated object
// (CallComponentMethods); a method taking a text gets `text`.
struct AnimationEvent {
  float time = 0;  // seconds into the clip
  std::string function;
  std::string text{};
  template <typename V>
  void Describe(V& v) {
    v.Field("time", time);
    v.Field("function", function);
    v.Field("text", text);
  }
  bool operator==(const AnimationEvent&) const = default;
};

struct AnimatorState {
  std::string name;
  float length = 1;  // seconds of one cycle
  float speed = 1;
  bool loop = false;
  std::vector<AnimationEvent> events{};
  template <typename V>
  void Describe(V& v) {
    v.Field("name", name);
    v.Field("length", length);
    v.Field("speed", speed);
    v.Field("loop", loop);
    v.Field("events", events);
  }
};

// If/IfNot test a trigger or bool; Equals/NotEqual/Greater/Less compare an int or float with the threshold.
struct AnimatorCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
  template <typename V>
  void Describe(V& v) {
    v.Field("parameter", parameter);
    v.Field("mode", mode);
    v.Field("threshold", threshold);
  }
};

// From `from` ("" = any state) to `to` when every condition holds and, with has_exit_time, the normalized time of
// the current state has reached exit_time. A transition without conditions always waits for its exit time.
// Transitions switch at once (no blending).
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool has_exit_time = false;
  float exit_time = 1;
  template <typename V>
  void Describe(V& v) {
    v.Field("from", from);
    v.Field("to", to);
    v.Field("conditions", conditions);
    v.Field("has_exit_time", has_exit_time);
    v.Field("exit_time", exit_time);
  }
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::string default_state;  // "" = the first state
  std::vector<AnimatorTransition> transitions;
  template <typename V>
  void Describe(V& v) {
    v.Field("name", name);
    v.Field("parameters", parameters);
    v.Field("states", states);
    v.Field("default_state", default_state);
    v.Field("transitions", transitions);
  }

  const AnimatorState* FindState(std::string_view state) const;
  const AnimatorParameter* FindParameter(std::string_view parameter) const;
  // Problems that would make the controller misbehave (unknown states or parameters, non-positive lengths), one
  // line each; empty when sound.
  std::vector<std::string> Validate() const;
};

}  // namespace platform
