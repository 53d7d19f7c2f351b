#pragma once
// The letter runner's track and runner: two ground tiles of 1920 layout units moving left side by side, background
// layers scrolling behind them, the running character that reports what its 3D trigger met, and a follower. None of
// them knows the questions: the tiles tell when they wrap, the character what it ran into, and the game decides.
//
// Units: layout units (canvas units) and seconds. Main thread only: per-frame steps and the 3D physics' trigger
// notices after the fixed step.

#include <string>

#include "platform/core/math.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_event.h"

namespace QEV_PQ_1_0 {

// One ground tile. Children by index: 0 the obstacle group (three obstacles, the one named "river" with a capsule
// collider), 1 and 2 scenery, 3 the sign group (upper sign, lower sign).
class PQ_MoveBG : public platform::Component {
 public:
  static constexpr float kWidth = 1920;
  using Delegate_ChangeLetter = platform::UiEvent<platform::GameObject&>;
  Delegate_ChangeLetter Event_ChangeLetter;  // raised once per wrap, after the tile's contents were reset
  float speed_Move = 0;                      // layout units per second
  float number = 1;                          // speed factor; 0 stops the tile
  platform::Vec3 pos_Start;
  template <typename V>
  void Describe(V& v) {
    v.Field("speed_Move", speed_Move);
  }
  std::string TypeName() const override { return "QEV_PQ_1_0.PQ_MoveBG"; }

  // One frame's move of dt seconds, and the wrap when the tile has left the screen's left edge. A wrapped tile goes
  // one tile width right of the other tile (which stands kWidth to its right), overshoot and speed kept, at its start
  // height and depth, so the two never open a gap, however fast they run.
  void Step(double dt);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Wrap();
};

// A background layer: scrolls at its own speed and jumps back one tile width once past -1920.
class PQ_MoveBG1 : public platform::Component {
 public:
  float speed_Move = 0;
  float number = 1;
  template <typename V>
  void Describe(V& v) {
    v.Field("speed_Move", speed_Move);
  }
  std::string TypeName() const override { return "QEV_PQ_1_0.PQ_MoveBG1"; }
  void Step(double dt);

 protected:
  void Update() override;
};

// The running character: an animator and a 3D trigger collider on its object.
class PQ_Player : public platform::Component, public platform::TriggerListener3D {
 public:
  platform::UiEvent<const std::string&> OnRushObstacle;  // "1" the river, "0" any other obstacle
  platform::UiEvent<const std::string&> OnJump;          // the jump's speed factor: "3" the river, "5" any other
  platform::UiEvent<PQ_Player&> OnSucceed;
  platform::Handle<platform::GameObject> effect;
  bool isAnswerRight = false;
  std::string anim_Idle = "QEV_IP_pibbon_bance_idle";
  std::string anim_Run = "QEV_IP_pibbon_bance_pao";
  std::string anim_Jump = "QEV_IP_pibbon_bance_tiao";
  std::string anim_Strike = "QEV_IP_pibbon_bance_shuai2";
  std::string anim_Strike2 = "QEV_IP_pibbon_bance_cuo2";
  std::string anim_Celebrate = "QEV_IP_pibbon_bance_dui";
  template <typename V>
  void Describe(V& v) {
    v.Field("effect", effect);
  }
  std::string TypeName() const override { return "QEV_PQ_1_0.PQ_Player"; }

  void SetPlayerState(const std::string& animName);
  void OnTriggerEnter(platform::Collider3D& other) override;
  void OnTriggerExit(platform::Collider3D&) override {}

 protected:
  void Start() override;
};

// Copies the world position of `end` to its own object every frame.
class PQ_End : public platform::Component {
 public:
  platform::Handle<platform::GameObject> end;
  template <typename V>
  void Describe(V& v) {
    v.Field("end", end);
  }
  std::string TypeName() const override { return "PQ_End"; }

 protected:
  void Update() override;
};

}  // namespace QEV_PQ_1_0
