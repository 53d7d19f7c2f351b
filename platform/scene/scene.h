#pragma once
// A loaded scene: a name, its index in the build list (-1 when not in it) and its root objects. Owned by the
// engine. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/game_object.h"

namespace platform {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name, int build_index);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  int BuildIndex() const { return build_index_; }
  Engine& engine() const { return *engine_; }

  // A new root object. Inside a construction batch its components' creation hooks wait for the batch's end.
  GameObject* CreateObject(std::string name);
  std::vector<GameObject*> RootObjects() const;
  size_t RootCount() const { return roots_.size(); }

 private:
  friend class Engine;
  friend class GameObject;
  friend struct Lifecycle;
  Engine* engine_;
  std::string name_;
  int build_index_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace platform
