#pragma once
// Small components of the shell's screens: the card strip that scrolls the focused card to the middle, a
// picture chosen at random among children, a two-page introduction panel under the grid focus, and a voice
// queue whose empty slots the caller fills. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "navigation/multi_input_helper.h"
#include "platform/assets/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/task/task.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

// On a scroll view whose first child is the viewport and whose viewport's first child is the moving strip:
// while `moving`, slides the strip (in layout units) so that its child `cur_sel` comes to the middle of the
// viewport, clamped so that the strip never shows past its ends. Each frame it moves a quarter of what is
// left, never less than `scrollSpeed` units a second, and snaps once less than one frame's minimum is left.
// It waits, still moving, while a real mouse or finger moves the pointer or while `cur_sel` names no child.
class ScrollToSelection : public platform::Component {
 public:
  float scrollSpeed = 20;  // layout units per second
  int cur_sel = -1;        // the child of the strip to bring into view; -1: none
  bool moving = false;

  template <typename V>
  void Describe(V& v) {
    v.Field("scrollSpeed", scrollSpeed);
    v.Field("cur_sel", cur_sel);
    v.Field("moving", moving);
  }
  std::string TypeName() const override { return "ScrollToSelection"; }

  // Brings child `index` of the strip into view.
  void ScrollTo(int index) {
    cur_sel = index;
    moving = true;
  }
  // The strip's offset that centres child `index`, clamped to the strip's ends; 0 when the strip is narrower
  // than the viewport.
  static float TargetOffset(float child_x, float viewport_width, float strip_width);
  // The strip's next position from `position` towards `goal` in a frame of `dt` seconds at minimum speed
  // `speed`; arrived tells whether it snapped onto the goal.
  static float Step(float position, float goal, float speed, double dt, bool& arrived);

 protected:
  void Start() override;
  void Update() override;

 private:
  platform::Handle<QEVUtils_1_0::MultiInputHelper> _mih;
  platform::Handle<platform::RectTransform> _container;
  platform::Handle<platform::RectTransform> _content;
};

namespace RootScene {

// Shows one of its children, chosen uniformly by the global random source, each time it is enabled.
class RandomLoading : public platform::Component {
 public:
  std::string TypeName() const override { return "RootScene.RandomLoading"; }

 protected:
  void OnEnable() override;
};

// A two-page panel: next turns to p2, front back to p1; it always reopens on p1. The grid navigator on the
// same object has the active buttons of the page shown as its targets, the first one focused.
class Introduce : public platform::Component {
 public:
  platform::Handle<platform::GameObject> p1;
  platform::Handle<platform::GameObject> p2;
  platform::Handle<platform::Button> nextPageBtn;
  platform::Handle<platform::Button> frontPageBtn;

  template <typename V>
  void Describe(V& v) {
    v.Field("p1", p1);
    v.Field("p2", p2);
    v.Field("nextPageBtn", nextPageBtn);
    v.Field("frontPageBtn", frontPageBtn);
  }
  std::string TypeName() const override { return "RootScene.Introduce"; }

  // A page without an active button leaves the navigator without targets and is logged once.
  void SetHandGroup(platform::GameObject* page);

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  void ShowPage(bool first);
  bool reported_empty_page_ = false;
};

// Plays voices one after another on one source, with empty slots of `audioClips` filled from the caller's
// list.
class SoundQueueAsync : public platform::Component {
 public:
  platform::Handle<platform::AudioSource> audioSource;
  // nullopt: not set (the queue is the caller's list); an empty slot (nullptr) stands for a caller's voice.
  std::optional<std::vector<std::shared_ptr<const platform::AudioClip>>> audioClips;

  template <typename V>
  void Describe(V& v) {
    v.Field("audioSource", audioSource);
    v.Field("audioClips", audioClips);
  }
  std::string TypeName() const override { return "RootScene.SoundQueueAsync"; }

  using Clips = std::vector<std::shared_ptr<const platform::AudioClip>>;
  // The playing order: each empty slot of `slots` takes the next voice of `insert` while there is one (else
  // it stays empty, a one-frame pause), and what is left of `insert` follows; empty entries of `insert` are
  // dropped.
  static Clips BuildQueue(const std::optional<Clips>& slots, Clips insert);
  // Completes when the whole queue has played; fails when the source is missing or goes away on the way.
  platform::Task<void> WaitPlay(Clips insert);
};

}  // namespace RootScene
