#include "shell/lesson_part_components.h"

#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"
#include "shell/navigator.h"

void LPC_Controller::Start() { Navigator::Next(); }

void TYCC_Controller::Start() { Navigator::Next(); }

void AudioTiShi_Controller::OnEnable() {
  if (_audio) _audio->Play();
  isPlay = true;
  _time = kInterval;
}

void AudioTiShi_Controller::Update() {
  if (!isPlay) return;
  _time -= static_cast<float>(engine().Time().delta);
  if (_time >= 0) return;
  _time = kInterval;
  if (_audio) _audio->Play();
}

void AudioTiShi_Controller::OnDisable() {
  if (_audio) _audio->Stop();
  isPlay = false;
  _time = kInterval;
}

void Scan_TiShi_Controller::OnEnable() {
  AudioTiShi_Controller* hint = _audio_tishi.Get();
  if (!hint) return;
  hint->isPlay = false;
  hint->_time = AudioTiShi_Controller::kInterval;
  if (hint->_audio) hint->_audio->Stop();
}

void Scan_TiShi_Controller::OnDisable() {
  if (AudioTiShi_Controller* hint = _audio_tishi.Get()) hint->isPlay = true;
}

platform::MethodTable<Btns_light> Btns_light::Methods() {
  return {platform::MakeMethod<Btns_light>("Btn_Light", &Btns_light::Btn_Light),
          platform::MakeMethod<Btns_light>("Btn_Normal", &Btns_light::Btn_Normal)};
}

void Btns_light::Btn_Light() {
  if (auto* image = GetComponent<platform::Image>()) image->sprite = sprite_light;
}

void Btns_light::Btn_Normal() {
  if (auto* image = GetComponent<platform::Image>()) image->sprite = sprite_normal;
}
