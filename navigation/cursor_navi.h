#pragma once
// Focus navigators: components that, while they are the top of an input hub's navigator stack, read the remote's
// direction keys and place the hub's virtual pointer on one of their targets. Main thread only.
//
// Conventions of every navigator here: keys are read and the pointer placed only while the component is enabled and
// active (the top of the stack); placements made by a key step pass by_user true, those made by code false. A
// navigator never attaches itself: its owner attaches it (the navigator facade or the hub) and detaches it again,
// and a navigator destroyed while attached detaches itself. The hub is held through a handle, so a navigator that
// outlives its hub (scene unload order) never calls into the destroyed hub.

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace QEVUtils_1_0 {

class MultiInputHelper;

// What the hub expects of a navigator on its stack.
class ICursorNavi {
 public:
  virtual ~ICursorNavi() = default;
  virtual void OnAttach(MultiInputHelper* mih) = 0;  // put on mih's stack
  virtual void OnDetach() = 0;                       // taken off it
  virtual void SetActive(bool is_active) = 0;        // true only for the top of the stack
  virtual bool IsCursorVisible() = 0;                // whether the cursor may show while this one is on top
  // The text the hub's stack log lines name the navigator by.
  virtual std::string DisplayText() const = 0;
};

class CursorNaviBase : public platform::Component, public ICursorNavi {
 public:
  void OnAttach(MultiInputHelper* mih) override;
  void OnDetach() override;
  void SetActive(bool is_active) override;
  bool IsCursorVisible() override { return _is_visible; }
  // Marks the cursor visible and, when attached, has the hub re-evaluate it at once.
  virtual void ShowCursor();
  // Marks the cursor hidden and, when attached, has the hub re-evaluate it after delay seconds (scaled time).
  virtual void HideCursor(float delay);
  std::string DisplayText() const override;

  bool IsActive() const { return _is_active; }
  bool IsAttached() const { return static_cast<bool>(_mih); }
  MultiInputHelper* Hub() const { return _mih.Get(); }

 protected:
  // Destroyed while attached: leaves the hub's stack (when the hub still exists).
  void OnDestroy() override;
  // Enabled and the top of the stack: the state in which keys are read and the pointer placed.
  bool IsLive() const { return IsActiveAndEnabled() && _is_active; }

  platform::Handle<MultiInputHelper> _mih;
  bool _is_active = false;
  bool _is_visible = true;
};

// Reads no key and hides the cursor: attached on top, it makes every navigator below inactive.
class DummyNavi final : public CursorNaviBase {
 public:
  bool IsCursorVisible() override { return false; }
  std::string TypeName() const override { return "QEVUtils_1_0.DummyNavi"; }
};

}  // namespace QEVUtils_1_0
