/*
 * Sends the typed text as a named event and appends received texts to a capped log. Input and the
 * listener set up in Start meet only through the event name "ttest", which must match in both.
 */
#include "interaction/event_bus/temp_event_test.h"

#include "platform/host/device_info.h"

namespace CorvixEngine {

platform::MethodTable<TempEventTest> TempEventTest::Methods() {
  return {platform::MakeMethod<TempEventTest>("Input", &TempEventTest::Input)};
}

void TempEventTest::Start() {
  device_name_ = platform::host::ReadDeviceInfo().name;
  // The dispatcher calls it only while this component lives.
  EventDispatcher::AddListener(
      "ttest", [this](const EventSender&, const std::any& arg) { OnTtest(arg); }, this);
}

void TempEventTest::OnTtest(const std::any& arg) {
  if (!ttt) return;
  const std::string* text = std::any_cast<std::string>(&arg);
  std::string shown = ttt->GetText() + "\n" + device_name_ + ":" + (text ? *text : std::string());
  // Counts lines from the end. With 200 allowed, the 200th newline from the end raises lines to
  // 201, and everything up to and including it is erased, which leaves the last 200 lines.
  size_t lines = 1, cut = shown.size();
  while (cut > 0) {
    const size_t newline = shown.rfind('\n', cut - 1);
    if (newline == std::string::npos) break;
    if (++lines > kMaxLines) {
      shown.erase(0, newline + 1);
      break;
    }
    cut = newline;
  }
  ttt->SetText(shown);
}

void TempEventTest::Input() {
  if (!input) return;
  // The copy is explicitly a std::string because OnTtest casts to exactly that type; anything else
  // shows as an empty text.
  EventDispatcher::Dispatch("ttest", std::string(input->GetText()), false);
  input->SetText("");
}

}  // namespace CorvixEngine
