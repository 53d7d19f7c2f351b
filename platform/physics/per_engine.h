#pragma once
// Internal to platform/physics: one world of a kind per running engine. A world is made when its first member
// arrives and dropped when it holds nothing. A world whose engine is gone (its frame hooks were cut when the
// engine was destroyed) is never handed out again, even to a later engine at the same address. Main thread
// only.
//
// World must offer: World(Engine&), bool Empty() const, bool Attached() const (its hooks still connected).

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/scene/engine.h"

namespace platform::physics_detail {

template <typename World>
class PerEngine {
 public:
  // The engine's world; nullptr when it has none.
  static World* Find(const Engine& engine) {
    for (const auto& world : Worlds())
      if (&world->GetEngine() == &engine && world->Attached()) return world.get();
    return nullptr;
  }
  static World& Get(Engine& engine) {
    if (World* world = Find(engine)) return *world;
    std::erase_if(Worlds(), [&](const auto& world) { return &world->GetEngine() == &engine; });
    Worlds().push_back(std::make_unique<World>(engine));
    return *Worlds().back();
  }
  // Drops the world when it holds nothing. The world must not be used by the caller afterwards.
  static void DropIfEmpty(World& world) {
    if (world.Empty()) std::erase_if(Worlds(), [&](const auto& w) { return w.get() == &world; });
  }

 private:
  static std::vector<std::unique_ptr<World>>& Worlds() {
    static std::vector<std::unique_ptr<World>> worlds;
    return worlds;
  }
};

}  // namespace platform::physics_detail
