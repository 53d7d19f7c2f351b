/*
 * Shows the server's address as a QR code and runs the spoken reminder as a cycle: a prompt plays,
 * its end starts the countdown, and the countdown's end starts the next prompt. Both panels enter
 * that cycle from OnEnable. QRCodePanel advances and stores the address index through its button,
 * while ParentPanel only reads the stored index.
 */
#include "navigation/qr_code_panel.h"

#include "platform/routine/routine.h"
#include "platform/scene/engine.h"
#include "platform/settings/settings.h"

namespace QEVUtils_1_0 {

namespace {

// Waits for the clip's length, so awaiting it keeps two prompts from overlapping. Without a source
// or clip the wait is 0 seconds and the sequence goes on.
platform::Routine PlayPrompt(platform::AudioSource* audio, std::shared_ptr<const platform::AudioClip> clip) {
  double length = 0;
  if (audio && clip) {
    audio->SetClip(clip);
    audio->Play();
    length = clip->Length();
  }
  co_await platform::WaitSeconds{length};
}

// In the next frame: each prompt in turn, then the reminder countdown runs.
platform::Routine Prompts(VoicePromptPanel* panel, std::shared_ptr<const platform::AudioClip> first,
                          std::shared_ptr<const platform::AudioClip> second) {
  co_await platform::NextFrame{};
  co_await PlayPrompt(panel->_audio.Get(), first);
  if (second) co_await PlayPrompt(panel->_audio.Get(), second);
  panel->is_jishi = true;
}

// Shows the current address by way of the button's own step: the index goes back by one and
// SwitchIP adds it again, so 2 becomes 1 and then 2. The listener added in Start must be in place
// by then.
platform::Routine SwitchNextFrame(QRCodePanel* panel) {
  co_await platform::NextFrame{};
  QRCodePanel::_cur_ip -= 1;
  if (platform::Button* button = panel->_buttonSwitchIP.Get()) button->on_click.Invoke(*button);
}

int StoredIpIndex() { return platform::Settings::Default().GetInt(kIpIndexSetting, 0); }

}  // namespace

int WrapIndex(int value, int count) {
  // The remainder takes the sign of the value in C++: -1 % 3 is -1, corrected to 2, while 5 % 3 is
  // 2 already.
  const int r = value % count;
  return r < 0 ? r + count : r;
}

void VoicePromptPanel::Update() {
  if (!is_jishi) return;
  jishi_time -= static_cast<float>(engine().Time().delta);
  if (jishi_time < 0) {
    StartRoutine(Prompts(this, ReminderClip(), nullptr));
    jishi_time = kReminderSeconds;
    // Stops the countdown while the reminder plays; Prompts sets it again at the end, so the 10
    // seconds count from the end of the voice.
    is_jishi = false;
  }
}

void VoicePromptPanel::OnDisable() {
  play_index = 0;
  jishi_time = kReminderSeconds;
}

void QRCodePanel::SwitchIP() {
  EmbeddedWebServer* ews = _ews.Get();
  const std::vector<std::string> ips = ews ? ews->GetIPs() : std::vector<std::string>{};
  // Without an address the index and the stored setting stay untouched, so the choice is still
  // there when the network returns.
  if (ips.empty()) {
    if (auto* text = _textIP.Get()) text->SetText(kNoNetworkText);
    return;
  }
  _cur_ip = WrapIndex(_cur_ip + 1, static_cast<int>(ips.size()));
  platform::Settings::Default().SetInt(kIpIndexSetting, _cur_ip);
  if (auto* text = _textIP.Get()) text->SetText(ips[_cur_ip]);
  // The server pointer needs no test here: a non-empty list can only have come from it.
  if (auto* image = _imageQRCode.Get()) image->texture = ews->GetQRCode(ips[_cur_ip]);
}

void QRCodePanel::Start() {
  if (auto* button = _buttonSwitchIP.Get()) button->on_click.AddListener([this] { SwitchIP(); });
}

void QRCodePanel::OnEnable() {
  // Loaded only while the index is negative. A negative stored value becomes 0; one that is too
  // large is reduced by SwitchIP, so 7 with three addresses shows index 1.
  if (_cur_ip < 0) _cur_ip = std::max(0, StoredIpIndex());
  StartRoutine(SwitchNextFrame(this));
  StartRoutine(Prompts(this, _clip_yiqiwan, _clip_saoma));
}

void ParentPanel::OnEnable() {
  EmbeddedWebServer* ews = _ews.Get();
  const std::vector<std::string> ips = ews ? ews->GetIPs() : std::vector<std::string>{};
  platform::GameObject* image = _imageQRCode ? _imageQRCode->Object() : nullptr;
  if (ips.empty()) {
    // Hidden rather than left showing an old code; the next OnEnable that finds an address shows
    // it again.
    if (image) image->SetActive(false);
  } else {
    _ip_index = WrapIndex(StoredIpIndex(), static_cast<int>(ips.size()));
    if (image) {
      image->SetActive(true);
      _imageQRCode->texture = ews->GetQRCode(ips[_ip_index]);
    }
  }
  StartRoutine(Prompts(this, _clip_jiazhangchuti, nullptr));
}

}  // namespace QEVUtils_1_0
