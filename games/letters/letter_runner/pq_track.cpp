/*
 * Scrolls the track by frame time and turns the runner's trigger contacts into events and
 * animations. Step moves a tile or layer and decides whether it wraps; a wrapped ground tile is
 * emptied before its event goes out, so a listener fills a tile with no old obstacle or sign part
 * showing. Contacts are judged by isAnswerRight at the moment of touch, so it must be set before
 * the runner reaches the obstacle.
 */
#include "games/letters/letter_runner/pq_track.h"

#include "platform/anim/animator.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace QEV_PQ_1_0 {

using platform::GameObject;

void PQ_MoveBG::Start() { pos_Start = gameObject().LocalPosition(); }

void PQ_MoveBG::Update() { Step(engine().Time().delta); }

void PQ_MoveBG::Step(double dt) {
  const float x = gameObject().LocalPosition().x - static_cast<float>(dt) * speed_Move * number;
  gameObject().SetLocalPosition({x, pos_Start.y, pos_Start.z});
  if (x <= -kWidth) Wrap();
}

void PQ_MoveBG::Wrap() {
  const float x = gameObject().LocalPosition().x;
  // Adding two widths keeps the overshoot: a tile at -1930 goes to 1910, exactly 1920 right of its
  // partner at -10.
  gameObject().SetLocalPosition({x + 2 * kWidth, pos_Start.y, pos_Start.z});
  if (GameObject* obstacles = gameObject().GetChild(0))
    for (GameObject* obstacle : obstacles->Children()) {
      // The river's capsule is switched on again here, so a tile that comes round can be hit even
      // if the collider was disabled on the last pass.
      if (obstacle->Name() == "river")
        if (auto* capsule = obstacle->GetComponent<platform::CapsuleCollider3D>()) capsule->SetEnabled(true);
      obstacle->SetActive(false);
    }
  if (GameObject* signs = gameObject().GetChild(3)) {
    signs->SetActive(true);
    for (GameObject* sign : signs->Children())
      if (GameObject* part = sign->GetChild(0)) part->SetActive(false);
  }
  Event_ChangeLetter.Invoke(gameObject());
}

void PQ_MoveBG1::Update() { Step(engine().Time().delta); }

void PQ_MoveBG1::Step(double dt) {
  platform::Vec3 p = gameObject().LocalPosition();
  p.x -= static_cast<float>(dt) * speed_Move * number;
  // A layer at -1925 continues at -5, so the overshoot is not lost.
  if (p.x < -PQ_MoveBG::kWidth) p.x += PQ_MoveBG::kWidth;
  gameObject().SetLocalPosition(p);
}

void PQ_Player::Start() { SetPlayerState(anim_Idle); }

void PQ_Player::SetPlayerState(const std::string& animName) {
  if (auto* animator = GetComponent<platform::Animator>()) animator->Play(animName);
}

void PQ_Player::OnTriggerEnter(platform::Collider3D& other) {
  const GameObject& met = other.gameObject();
  const bool river = met.Name() == "river";
  if (met.CompareTag("Obstacle")) {
    if (isAnswerRight) {
      // The event runs before the animation is set, so the jump clip wins over one a listener may
      // choose.
      OnJump.Invoke(river ? "3" : "5");
      SetPlayerState(anim_Jump);
      platform::Sequence s = platform::Tweens::Sequence(*this);
      s.AppendInterval(1.3);
      s.AppendCallback([this] { SetPlayerState(anim_Run); });
    } else if (river) {
      OnRushObstacle.Invoke("1");
      SetPlayerState(anim_Strike2);
    } else {
      OnRushObstacle.Invoke("0");
      SetPlayerState(anim_Strike);
      if (effect) effect->SetActive(true);
    }
  }
  if (met.CompareTag("Succeed")) {
    OnSucceed.Invoke(*this);
    SetPlayerState(anim_Idle);
  }
}

void PQ_End::Update() {
  if (end) gameObject().SetPosition(end->Position());
}

}  // namespace QEV_PQ_1_0
