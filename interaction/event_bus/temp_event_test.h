#pragma once
// A test panel that exchanges typed texts between the devices of the event network through the named event
// "ttest": Input() raises it on the bus with the input field's text; every device that takes it adds a line
// "<its own device name>:<the text>" to `ttt`, keeping the last kMaxLines lines. The texts come from any
// device: they are shown as text and nothing else. Main thread only.

#include <any>
#include <string>

#include "interaction/event_bus/event_dispatcher.h"
#include "platform/scene/component.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_components.h"

namespace CorvixEngine {

class TempEventTest : public platform::Component {
 public:
  static constexpr size_t kMaxLines = 200;

  platform::Handle<platform::Text> ttt;  // collects the received lines
  platform::Handle<platform::InputField> input;

  template <typename V>
  void Describe(V& v) {
    v.Field("ttt", ttt);
    v.Field("input", input);
  }
  std::string TypeName() const override { return "CorvixEngine.TempEventTest"; }
  static platform::MethodTable<TempEventTest> Methods();

  // Sends the input's text as "ttest" through the bus, then empties the input.
  void Input();

 protected:
  void Start() override;

 private:
  void OnTtest(const std::any& arg);
  std::string device_name_;
};

}  // namespace CorvixEngine
