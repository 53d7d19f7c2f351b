#pragma once
// Animators: run an AnimatorController on an object. Every frame (scaled time, at the engine's animation phase after
// the components' updates, every animator in hierarchy order) the current state's time advances and the first
// transition whose conditions hold is taken; triggers stay set until a transition uses them (or ResetTrigger).
// Normalized time is the state's time over its length: it passes 1 at the end of the first cycle and keeps growing (2
// after two cycles of a loop; a state that does not loop stays in its last pose). A disabled animator stands still; its
// parameters can still be set. Main thread only.
//
// A state's events (and a legacy clip's) are called in the step that passes their time (see EventsPassed): those
// at the entry time in the first step after the state was entered, then the transitions of that step are taken.
// An event that moves the animator to another state, or disables or destroys it, ends the step.

#include <map>
#include <memory>
#include <string>

#include "platform/anim/animator_controller.h"
#include "platform/core/signal.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"

namespace platform {

class Animator : public Component {
 public:
  template <typename V>
  void Describe(V& v) {
    v.Field("controller", controller_);
  }
  std::string TypeName() const override { return "Animator"; }
  static MethodTable<Animator> Methods();

  // Sets the controller and starts its default state with fresh parameters. Problems found by Validate are logged
  // as warnings.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const { return controller_.get(); }

  // Unknown parameters (or a kind that does not match) are logged as warnings and change nothing.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;

  // Switches to the state at once, at the given normalized time; unknown names are logged as warnings.
  void Play(const std::string& state, float normalized_time = 0);
  const std::string& CurrentStateName() const { return state_; }
  bool IsInState(std::string_view state) const { return state_ == state; }
  float NormalizedTime() const;
  float StateTime() const { return time_; }
  // Steps the animator by `seconds` of its time (the frame hook calls it with the scaled frame delta).
  void Advance(double seconds);

  // Raised with the state's name whenever a state is entered (by transition or Play).
  Signal<void(const std::string&)> state_entered;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  float* Parameter(const std::string& name, AnimatorParameterType type, const char* what);
  const float* Parameter(const std::string& name, AnimatorParameterType type) const;
  bool Holds(const AnimatorCondition& condition) const;
  void TakeTransitions();
  void Enter(const std::string& state, float time);
  // Calls the state's events passed since `from`; false when one of them ended the step.
  bool RunEvents(const AnimatorState& state, float from, bool from_included);

  std::shared_ptr<const AnimatorController> controller_;
  std::map<std::string, float, std::less<>> values_;
  std::string state_;
  float time_ = 0;
  uint64_t entries_ = 0;               // states entered so far
  bool events_from_included_ = false;  // the next step passes the events at the entry time too
};

// An object's own named animations, played on request (a legacy single-clip player): each clip has a length;
// Play starts one from its beginning and IsPlaying holds until its length has passed (looping clips play on).
class Animation : public Component {
 public:
  struct Clip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationEvent> events{};
    template <typename V>
    void Describe(V& v) {
      v.Field("name", name);
      v.Field("length", length);
      v.Field("loop", loop);
      v.Field("events", events);
    }
  };
  std::vector<Clip> clips;
  std::string default_clip;  // "" = the first clip
  bool play_automatically = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("clips", clips);
    v.Field("default_clip", default_clip);
    v.Field("play_automatically", play_automatically);
  }
  std::string TypeName() const override { return "Animation"; }
  static MethodTable<Animation> Methods();

  // Plays the named clip ("" = the default one); false (logged) when there is no such clip.
  bool Play(const std::string& clip = "");
  void Stop();
  bool IsPlaying() const;
  bool IsPlaying(const std::string& clip) const { return IsPlaying() && playing_ == clip; }
  const std::string& PlayingClip() const { return playing_; }
  float Time() const { return time_; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  const Clip* Find(const std::string& name) const;
  std::string playing_;
  float time_ = 0;
  uint64_t plays_ = 0;
  bool events_from_included_ = false;
};

}  // namespace platform
