#pragma once
// One stroke of a phone drawing: the line renderer of its object, drawn black and 0.2 wide from the moment the
// component is created. Main thread only.

#include <string>

#include "platform/anim/renderers.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace PY_Jiayouzhan {

class PhoneLine : public platform::Component {
 public:
  static constexpr float kWidth = 0.2f;
  platform::Handle<platform::LineRenderer> lineRenderer;

  std::string TypeName() const override { return "PY_Jiayouzhan.PhoneLine"; }

 protected:
  void Awake() override;
};

}  // namespace PY_Jiayouzhan
