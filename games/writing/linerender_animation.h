#pragma once
// The model letter of the writing game: LinerenderAnimation turns a key of the stroke table into one drawn line
// per stroke (with a full outline copy of each) and animates the strokes in writing order; DrawLineRender, on
// every drawn stroke, shows the first part of its stroke given by a fraction. A single letter is animated one
// stroke per step, a multi-letter key one letter per step (the strokes of a letter follow each other one frame
// apart within the step). Main thread only.
//
// Units: table points (x, y) are drawn at (x / 30, y / 30, 0) in the stroke objects' local space; lines are 0.3
// wide. Time: every stroke waits 0.4 s, then grows in 100 steps of 0.01 s (at least one frame each).
//
// Events (static, process-wide; listeners are connections the listener owns and must release before it dies):
//   writeStep        at the start of every step, with the step text: for a single letter the stroke index ("0",
//                    "1", ...), for a multi-letter key the letter's index followed by the letter ("0z", "1h", "2i");
//   writeAutoFinish  once, when the last stroke of the key has been drawn in an endless run, with the animator;
//   writeStepStop    when StopAnimation stops a started stroke routine.

#include <string>
#include <vector>

#include "games/writing/stroke_table.h"
#include "platform/anim/renderers.h"
#include "platform/core/signal.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/game_object.h"
#include "platform/scene/handle.h"

namespace PY_Jiayouzhan {

// One drawn stroke: its points (object space) and the fraction of them its line renderer shows. Setting percent
// takes effect in the frame's late update.
class DrawLineRender : public platform::Component {
 public:
  float percent = 1;                   // fraction of the stroke to show, clamped to [0, 1]
  float percentTemp = 1;               // fraction last drawn
  std::vector<platform::Vec2> points;  // the stroke in object space

  template <typename V>
  void Describe(V& v) {
    v.Field("percent", percent);
    v.Field("points", points);
  }
  std::string TypeName() const override { return "PY_Jiayouzhan.DrawLineRender"; }

  // Shows the fraction now (what the late update does when percent changed).
  void Refresh();

 protected:
  void LateUpdate() override { Refresh(); }
};

class LinerenderAnimation : public platform::Component {
 public:
  using Pathdata = PY_Jiayouzhan::Pathdata;

  // The scene's animator: the last one created that still lives; empty otherwise.
  static inline platform::Handle<LinerenderAnimation> _instance;

  const StrokePaths& PointData = StrokeTable();
  platform::Handle<platform::LineRenderer> lineBuilder;  // template of a drawn stroke (carries a DrawLineRender)
  platform::Handle<platform::LineRenderer> lineShadow;   // template of a stroke's outline copy
  platform::Handle<platform::GameObject> container;      // parent of the drawn strokes
  platform::Handle<platform::GameObject> shadow;         // parent of the outline copies
  std::string letter = "x";
  bool parriallineStepLock = false;  // a run is under way and further steps follow
  int lineStepCount = 0;             // strokes started in the current run
  int stepstepCount = 0;             // current letter of a multi-letter key

  static inline platform::Signal<void(const std::string&)> writeStep;
  static inline platform::Signal<void(LinerenderAnimation&)> writeAutoFinish;
  static inline platform::Signal<void()> writeStepStop;

  template <typename V>
  void Describe(V& v) {
    v.Field("lineBuilder", lineBuilder);
    v.Field("lineShadow", lineShadow);
    v.Field("container", container);
    v.Field("shadow", shadow);
  }
  std::string TypeName() const override { return "PY_Jiayouzhan.LinerenderAnimation"; }
  static platform::MethodTable<LinerenderAnimation> Methods();

  void SetLetter(const std::string& str) { SetLine(str); }
  void SelectItem(const std::string& word) { SetLine(word); }
  void SetLineByGo(platform::GameObject* go);
  // Builds the key's strokes (a key not in the table draws "a"): outlines whole, drawn strokes empty, no run.
  void SetLine(const std::string& l);
  // A new run from the first step.
  void PlayAnimation(bool endless);
  // The next step of the current run, or a new run when none is under way. An endless run goes on by itself.
  void PlayAnimationStep(bool endless);
  void AutoPlayAnimationStep(bool endless) { PlayAnimationStep(endless); }
  // Stops the stroke routine; every drawn stroke shows nothing (isclear) or all of its stroke.
  void StopAnimation(bool isclear);
  std::vector<int> GetStepStep(const std::string& key) const { return PY_Jiayouzhan::GetStepStep(key); }

  // The current key's stroke drawers in stroke order, as the last SetLine made them (old ones leave the
  // container only at the end of the frame). Destroyed ones read as empty handles.
  const std::vector<platform::Handle<DrawLineRender>>& Drawers() const { return drawers_; }
  // Whether every drawer shows more than `fraction` of its stroke (false without drawers).
  bool AllDrawnBeyond(float fraction) const;
  // Sets every drawer's fraction.
  void SetAllPercent(float fraction);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void StartStep(int index, int end, bool endless, const std::string& step_text);

  std::vector<platform::Handle<DrawLineRender>> drawers_;
  platform::RoutineHandle routine_;
  bool routine_started_ = false;
};

}  // namespace PY_Jiayouzhan
