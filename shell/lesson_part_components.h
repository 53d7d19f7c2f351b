#pragma once
// Small components that lesson-part scenes and the shell's pages carry, each working through its lifecycle hooks
// or through events bound in its scene: two pass-through parts, a hint voice repeated while it is shown with its
// silencer, and a two-picture highlight. Main thread only.

#include <memory>
#include <string>

#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"

// A lesson part that is left for the next part of its unit as soon as it starts.
class LPC_Controller : public platform::Component {
 public:
  std::string TypeName() const override { return "LPC_Controller"; }

 protected:
  void Start() override;
};

class TYCC_Controller : public platform::Component {
 public:
  std::string TypeName() const override { return "TYCC_Controller"; }

 protected:
  void Start() override;
};

// A hint voice played when shown and again every 30 s (scaled time) while shown; a long frame plays it once.
class AudioTiShi_Controller : public platform::Component {
 public:
  static constexpr float kInterval = 30.0f;  // seconds

  platform::Handle<platform::AudioSource> _audio;  // with the hint clip
  bool isPlay = false;                             // the 30-second count runs
  float _time = kInterval;                         // seconds to the next hint

  template <typename V>
  void Describe(V& v) {
    v.Field("_audio", _audio);
  }
  std::string TypeName() const override { return "AudioTiShi_Controller"; }

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
};

// Keeps a hint quiet while its own object (a scan prompt) is shown; once hidden, the hint sounds again a full
// 30 s later.
class Scan_TiShi_Controller : public platform::Component {
 public:
  platform::Handle<AudioTiShi_Controller> _audio_tishi;

  template <typename V>
  void Describe(V& v) {
    v.Field("_audio_tishi", _audio_tishi);
  }
  std::string TypeName() const override { return "Scan_TiShi_Controller"; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Puts one of two pictures on the image of its own object; the scene's events call Btn_Light and Btn_Normal.
class Btns_light : public platform::Component {
 public:
  std::shared_ptr<platform::Sprite> sprite_light, sprite_normal;

  template <typename V>
  void Describe(V& v) {
    v.Field("sprite_light", sprite_light);
    v.Field("sprite_normal", sprite_normal);
  }
  std::string TypeName() const override { return "Btns_light"; }
  static platform::MethodTable<Btns_light> Methods();

  void Btn_Light();
  void Btn_Normal();
};
