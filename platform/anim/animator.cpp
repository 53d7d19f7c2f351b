/*
 * Runs animator state machines and plays legacy clips, calling their timed events on the way. A
 * stepper shared by the engine advances the animators, while an Animation advances itself in
 * Update. An Animator step moves the state's time on, sends the events passed and then tries the
 * transitions; Play, transitions and the default state all go through Enter. Handlers may call
 * back into the component, so both classes count their starts (entries_, plays_) and drop the rest
 * of a step once the count has moved.
 */
#include "platform/anim/animator.h"

#include <utility>

#include "platform/anim/animation_events.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/task/engine_service.h"

namespace platform {
namespace {

// Steps every enabled animator once a frame at the animation phase, in hierarchy order whatever the order they
// were enabled in; walks the hierarchy only while an animator is enabled.
class AnimatorStepper final : public EngineService<AnimatorStepper> {
 public:
  explicit AnimatorStepper(Engine& engine) : engine_(engine) {
    engine.AddHook(Phase::Animation, [this] { Step(); });
  }
  void Enabled() { ++enabled_; }
  void Disabled() {
    // Without the guard the unsigned count would wrap to its maximum, and the next Enabled() would
    // bring it back to 0, making Step skip an enabled animator.
    if (enabled_ > 0) --enabled_;
  }

 private:
  void Step() {
    if (enabled_ == 0) return;
    const double delta = engine_.Time().delta;
    // An animator that a state-entered callback disables or destroys during the step is skipped from then on.
    for (Animator* animator : engine_.FindObjectsOfType<Animator>())
      if (animator->IsActiveAndEnabled()) animator->Advance(delta);
  }

  Engine& engine_;
  size_t enabled_ = 0;
};

}  // namespace

// With duplicate names the first state wins. The pointer leads into the controller's own list, so
// it lasts only as long as that list is unchanged.
const AnimatorState* AnimatorController::FindState(std::string_view state) const {
  for (const auto& s : states)
    if (s.name == state) return &s;
  return nullptr;
}

const AnimatorParameter* AnimatorController::FindParameter(std::string_view parameter) const {
  for (const auto& p : parameters)
    if (p.name == parameter) return &p;
  return nullptr;
}

std::vector<std::string> AnimatorController::Validate() const {
  std::vector<std::string> problems;
  for (const auto& s : states) {
    // The test is negated so that a NaN length is reported as well; the event check below does the
    // same for times.
    if (!(s.length > 0)) problems.push_back("state \"" + s.name + "\" has no positive length");
    for (const auto& e : s.events)
      if (!(e.time >= 0 && e.time <= s.length))
        problems.push_back("event \"" + e.function + "\" of state \"" + s.name + "\" lies outside the state's length");
  }
  if (!default_state.empty() && !FindState(default_state))
    problems.push_back("default state \"" + default_state + "\" does not exist");
  for (const auto& t : transitions) {
    if (!t.from.empty() && !FindState(t.from)) problems.push_back("transition from unknown state \"" + t.from + "\"");
    if (!FindState(t.to)) problems.push_back("transition to unknown state \"" + t.to + "\"");
    for (const auto& c : t.conditions)
      if (!FindParameter(c.parameter)) problems.push_back("condition on unknown parameter \"" + c.parameter + "\"");
  }
  return problems;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  // With no state name Advance does nothing, so a null controller, or one whose default state does
  // not exist, leaves the animator idle until something enters a state.
  state_.clear();
  time_ = 0;
  if (!controller_) return;
  for (const auto& problem : controller_->Validate())
    Log::Warning("Animator on \"" + gameObject().Name() + "\": " + problem);
  // All kinds share one float store: a Bool is 0 or 1, and a Trigger starts unset whatever its
  // default_value says.
  for (const auto& p : controller_->parameters)
    values_[p.name] = p.type == AnimatorParameterType::Trigger ? 0.0f : p.default_value;
  const std::string& first = controller_->default_state.empty() && !controller_->states.empty()
                                 ? controller_->states.front().name
                                 : controller_->default_state;
  if (controller_->FindState(first)) Enter(first, 0);
}

void Animator::Awake() {
  // The controller may have been filled in through Describe without passing SetController; this
  // starts it. A state already entered is left running.
  if (controller_ && state_.empty()) SetController(controller_);
}

void Animator::OnEnable() { AnimatorStepper::Of(engine()).Enabled(); }

void Animator::OnDisable() { AnimatorStepper::Of(engine()).Disabled(); }

float* Animator::Parameter(const std::string& name, AnimatorParameterType type, const char* what) {
  const AnimatorParameter* p = controller_ ? controller_->FindParameter(name) : nullptr;
  if (!p || p->type != type) {
    Log::Warning(std::string("Animator on \"") + gameObject().Name() + "\": " + what + " \"" + name +
                 "\": no parameter of that name and kind");
    return nullptr;
  }
  // The lookup creates a missing entry at 0, so a declared parameter can be written even before
  // SetController has filled the values.
  return &values_[name];
}

// The reading overload logs nothing: on an unknown name or another kind it returns null, and the
// getters answer false or 0.
const float* Animator::Parameter(const std::string& name, AnimatorParameterType type) const {
  const AnimatorParameter* p = controller_ ? controller_->FindParameter(name) : nullptr;
  if (!p || p->type != type) return nullptr;
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

void Animator::SetTrigger(const std::string& name) {
  if (float* v = Parameter(name, AnimatorParameterType::Trigger, "SetTrigger")) *v = 1;
}
void Animator::ResetTrigger(const std::string& name) {
  if (float* v = Parameter(name, AnimatorParameterType::Trigger, "ResetTrigger")) *v = 0;
}
void Animator::SetBool(const std::string& name, bool value) {
  if (float* v = Parameter(name, AnimatorParameterType::Bool, "SetBool")) *v = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(const std::string& name) const {
  const float* v = Parameter(name, AnimatorParameterType::Bool);
  return v && *v != 0;
}
void Animator::SetInteger(const std::string& name, int value) {
  if (float* v = Parameter(name, AnimatorParameterType::Int, "SetInteger")) *v = static_cast<float>(value);
}
int Animator::GetInteger(const std::string& name) const {
  const float* v = Parameter(name, AnimatorParameterType::Int);
  return v ? static_cast<int>(*v) : 0;
}
void Animator::SetFloat(const std::string& name, float value) {
  if (float* v = Parameter(name, AnimatorParameterType::Float, "SetFloat")) *v = value;
}
float Animator::GetFloat(const std::string& name) const {
  const float* v = Parameter(name, AnimatorParameterType::Float);
  return v ? *v : 0.0f;
}

void Animator::Play(const std::string& state, float normalized_time) {
  const AnimatorState* s = controller_ ? controller_->FindState(state) : nullptr;
  if (!s) {
    Log::Warning("Animator on \"" + gameObject().Name() + "\": Play(\"" + state + "\"): no such state");
    return;
  }
  // In a state 2 seconds long, a normalized time of 0.5 starts at 1 second. Naming the current
  // state restarts it.
  Enter(state, normalized_time * s->length);
}

void Animator::Enter(const std::string& state, float time) {
  state_ = state;
  time_ = time;
  ++entries_;
  events_from_included_ = true;
  // Raised last, so a listener sees the new state complete, and a Play it calls is not overwritten
  // by this entry.
  state_entered.Emit(state_);
}

float Animator::NormalizedTime() const {
  const AnimatorState* s = controller_ ? controller_->FindState(state_) : nullptr;
  // A length that is not positive gives 0 instead of a division by zero, so a transition waiting
  // for an exit time above 0 is not taken from such a state.
  if (!s || !(s->length > 0)) return 0;
  return time_ / s->length;
}

bool Animator::Holds(const AnimatorCondition& c) const {
  const AnimatorParameter* p = controller_->FindParameter(c.parameter);
  // An unknown parameter fails the condition in every mode, IfNot included, and so blocks its
  // transition.
  if (!p) return false;
  auto it = values_.find(c.parameter);
  const float v = it == values_.end() ? 0.0f : it->second;
  switch (c.mode) {
    case ConditionMode::If: return v != 0;
    case ConditionMode::IfNot: return v == 0;
    case ConditionMode::Equals: return v == c.threshold;
    case ConditionMode::NotEqual: return v != c.threshold;
    case ConditionMode::Greater: return v > c.threshold;
    case ConditionMode::Less: return v < c.threshold;
  }
  return false;
}

void Animator::TakeTransitions() {
  // One transition per step keeps a chain of instant transitions from looping within a frame.
  for (const auto& t : controller_->transitions) {
    if (!t.from.empty() && t.from != state_) continue;
    if (t.from.empty() && t.to == state_) continue;  // an any-state transition does not re-enter its target
    // A transition without conditions waits for exit_time even when has_exit_time is off. With
    // exit_time 0.9 and a length of 2 it is ready from 1.8 seconds; the time does not wrap, so it
    // stays ready in later cycles.
    const bool wait_exit = t.has_exit_time || t.conditions.empty();
    if (wait_exit && NormalizedTime() < t.exit_time) continue;
    bool all = true;
    for (const auto& c : t.conditions) all = all && Holds(c);
    if (!all) continue;
    // Triggers are used up only once all conditions hold, so a failed attempt leaves them set.
    // Clearing comes before Enter so that a trigger set by a state_entered listener survives.
    for (const auto& c : t.conditions)
      if (const auto* p = controller_->FindParameter(c.parameter); p && p->type == AnimatorParameterType::Trigger)
        values_[c.parameter] = 0;
    Enter(t.to, 0);
    // A listener may have replaced the controller and freed t, so nothing may read it after Enter.
    return;
  }
}

void Animator::Advance(double seconds) {
  if (!controller_ || state_.empty()) return;
  const std::shared_ptr<const AnimatorController> controller = controller_;  // an event may replace it
  if (const AnimatorState* s = controller->FindState(state_)) {
    const float from = time_;
    time_ += static_cast<float>(seconds) * s->speed;
    // Cleared before the events run, because an event that calls Play sets the flag again for the
    // new entry.
    const bool from_included = std::exchange(events_from_included_, false);
    if (!s->events.empty() && !RunEvents(*s, from, from_included)) return;
  }
  TakeTransitions();
}

bool Animator::RunEvents(const AnimatorState& state, float from, bool from_included) {
  // Comparing the count rather than the name also catches an event that enters the same state
  // again.
  const uint64_t entry = entries_;
  for (const AnimationEvent* e : EventsPassed(state.events, state.length, state.loop, from, time_, from_included)) {
    SendAnimationEvent(gameObject(), *e, state.name);
    // An event that moved the animator to another state, or disabled or destroyed it, ends this step.
    if (entries_ != entry || !IsActiveAndEnabled()) return false;
  }
  return true;
}

// ---- Animation

const Animation::Clip* Animation::Find(const std::string& name) const {
  // An empty name falls back to default_clip, then to the first clip; with no clips at all the
  // search finds nothing.
  const std::string& wanted =
      name.empty() ? (default_clip.empty() && !clips.empty() ? clips.front().name : default_clip) : name;
  for (const auto& c : clips)
    if (c.name == wanted) return &c;
  return nullptr;
}

bool Animation::Play(const std::string& clip) {
  const Clip* c = Find(clip);
  if (!c) {
    Log::Warning("Animation on \"" + gameObject().Name() + "\": no clip \"" + clip + "\"");
    return false;
  }
  // Stores the name found, not the argument, so after Play("") PlayingClip gives the default
  // clip's real name.
  playing_ = c->name;
  time_ = 0;
  ++plays_;
  events_from_included_ = true;
  return true;
}

void Animation::Stop() {
  playing_.clear();
  time_ = 0;
}

bool Animation::IsPlaying() const {
  // Needed because Find would turn an empty name into the default clip and report a stopped player
  // as playing.
  if (playing_.empty()) return false;
  const Clip* c = Find(playing_);
  // A clip of length 1 that does not loop counts as finished at exactly 1 second, though playing_
  // keeps its name until Stop or another Play.
  return c && (c->loop || time_ < c->length);
}

void Animation::OnEnable() {
  // Each enabling starts the default clip from its beginning; it does not resume where it stood.
  if (play_automatically) Play();
}

void Animation::Update() {
  if (playing_.empty()) return;
  const float from = time_;
  time_ += static_cast<float>(engine().Time().delta);
  const bool from_included = std::exchange(events_from_included_, false);
  const Clip* c = Find(playing_);
  if (!c || c->events.empty()) return;
  // The event pointers from EventsPassed lead into this copy, so they stay valid when a handler
  // edits the list.
  const Clip clip = *c;  // an event may change the clips
  const uint64_t play = plays_;
  for (const AnimationEvent* e : EventsPassed(clip.events, clip.length, clip.loop, from, time_, from_included)) {
    SendAnimationEvent(gameObject(), *e, clip.name);
    // A Play made by the event, even of the same clip, raises plays_; the old clip's remaining
    // events are then dropped.
    if (plays_ != play || !IsActiveAndEnabled()) return;
  }
}

}  // namespace platform
