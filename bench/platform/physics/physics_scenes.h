#pragma once
// Scenes of the physics benchmarks, shared with the benchmarks that compare against a physics step. A frame
// of 0.02 s runs exactly one fixed step.
#include <cmath>
#include <string>

#include "platform/physics/physics2d.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace platform::bench {

inline constexpr double kStepFrame = 0.02;

// 200 dynamic boxes and balls falling in a walled pit, most of them touching others once they settle.
inline void MakeBodies(Engine& engine, int count = 200) {
  GameObject* floor = engine.CreateObject("Floor");
  floor->SetPosition({0, -1, 0});
  floor->AddComponent<BoxCollider2D>()->size = {24, 1};
  for (float x : {-12.0f, 12.0f}) {
    GameObject* wall = engine.CreateObject("Wall");
    wall->SetPosition({x, 10, 0});
    wall->AddComponent<BoxCollider2D>()->size = {1, 24};
  }
  for (int i = 0; i < count; ++i) {
    GameObject* o = engine.CreateObject("Body" + std::to_string(i));
    o->SetPosition({-10.0f + static_cast<float>(i % 20), 1.0f + static_cast<float>(i / 20) * 1.2f, 0});
    if (i % 2) o->AddComponent<CircleCollider2D>()->radius = 0.45f;
    else o->AddComponent<BoxCollider2D>()->size = {0.9f, 0.9f};
    o->AddComponent<Rigidbody2D>();
  }
}

// Swings its object along x between 0 and 10 every fixed step, through the post at 5 and out again.
struct Shuttle final : Component {
  float phase = 0;
  void FixedUpdate() override {
    phase += 0.2f;
    Vec3 p = gameObject().Position();
    p.x = 5 + 5 * std::sin(phase);
    gameObject().SetPosition(p);
  }
};

// 50 moving 2D triggers among 50 static boxes, and 50 moving 3D trigger boxes and capsules among 50 static
// boxes.
inline void MakeTriggers(Engine& engine, int count = 50) {
  for (int i = 0; i < count; ++i) {
    const float y = static_cast<float>(i) * 1.5f;
    GameObject* post = engine.CreateObject("Post" + std::to_string(i));
    post->SetPosition({5, y, 0});
    post->AddComponent<BoxCollider2D>();
    GameObject* probe = engine.CreateObject("Probe" + std::to_string(i));
    probe->SetPosition({0, y, 0});
    probe->AddComponent<BoxCollider2D>()->is_trigger = true;
    probe->AddComponent<Shuttle>()->phase = static_cast<float>(i) * 0.1f;

    GameObject* block = engine.CreateObject("Block" + std::to_string(i));
    block->SetPosition({5, y, 10});
    block->AddComponent<BoxCollider3D>();
    GameObject* runner = engine.CreateObject("Runner" + std::to_string(i));
    runner->SetPosition({0, y, 10});
    if (i % 2) runner->AddComponent<CapsuleCollider3D>()->is_trigger = true;
    else runner->AddComponent<BoxCollider3D>()->is_trigger = true;
    runner->AddComponent<Shuttle>()->phase = static_cast<float>(i) * 0.1f;
  }
}

}  // namespace platform::bench
