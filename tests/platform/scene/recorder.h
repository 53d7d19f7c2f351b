#pragma once
// A component that writes each hook it receives, as "<name>.<Hook>", into a shared journal; the per-frame hooks
// only when note_frame_hooks is set.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace platform::testing {

using Journal = std::vector<std::string>;

class Recorder : public Component {
 public:
  Recorder(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  std::function<void(Recorder&)> on_awake, on_start, on_update;
  int updates = 0;
  bool note_frame_hooks = false;  // FixedUpdate, Update and LateUpdate too

 protected:
  void Awake() override {
    Note("Awake");
    if (on_awake) on_awake(*this);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override {
    Note("Start");
    if (on_start) on_start(*this);
  }
  void FixedUpdate() override {
    if (note_frame_hooks) Note("FixedUpdate");
  }
  void Update() override {
    ++updates;
    if (note_frame_hooks) Note("Update");
    if (on_update) on_update(*this);
  }
  void LateUpdate() override {
    if (note_frame_hooks) Note("LateUpdate");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* hook) { journal_->push_back(name_ + "." + hook); }
  Journal* journal_;
  std::string name_;
};

}  // namespace platform::testing
