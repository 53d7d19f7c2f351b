#include "app/phone_sample.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/text.h"
#include "shell/navigator.h"

namespace qev {

void PhoneSample::Start() {
  const auto part = Navigator::Register("playmode");
  part->Do("Bind", {static_cast<PlayMode::DoubleMode*>(this)});
  part->Do("SetIndex", {std::string(kPhonePage)});
}

void PhoneSample::OnModeChanged(int v) {
  if (platform::Text* mode = _mode.Get()) mode->SetText(v == 1 ? "和手机一起玩" : "自己玩");
  platform::Log::Info(fmt::format("PhoneSample: mode {}", v));
}

void PhoneSample::OnMessaged(std::string v) {
  // Anyone on the network may send this: it is shown as text, cut to a line's length, and never logged.
  std::string shown = platform::text::SanitizeUtf8(v.substr(0, kShownBytes));
  if (platform::Text* heard = _heard.Get()) heard->SetText("手机说：" + shown);
  platform::Log::Info(fmt::format("PhoneSample: heard a message of {} bytes", v.size()));
}

void PhoneSample::OnScanSucceed() {
  if (platform::Text* heard = _heard.Get()) heard->SetText("手机已连接");
  platform::Log::Info("PhoneSample: a phone opened the page");
}

}  // namespace qev
