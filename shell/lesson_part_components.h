#pragma once
// Small components that lesson-part scenes and the shell's pages carry, each working through its lifecycle hooks
// or through events bound in its scene: two pass-through parts, a page-turn effect over a snapshot of the screen,
// an animation-event relay, a hint voice repeated while it is shown with its silencer, a two-picture highlight, a
// fixed camera aspect, and a developer test. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/renderers.h"
#include "platform/assets/texture.h"
#include "platform/audio/audio_source.h"
#include "platform/rx/disposable.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/material.h"
#include "platform/ui/ui_event.h"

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

// A page-turn effect over a snapshot of the screen: each time it is enabled the screen's rectangle from the top left,
// 1920 x 1080 pixels at most (clamped to a smaller screen), becomes the book's page texture ("_MainTex" of its
// renderer's material), and the book's objects show 0.1 s later; disabling hides them.
class PageTurnController : public platform::Component {
 public:
  static constexpr float kWidth = 1920, kHeight = 1080;  // pixels
  static constexpr double kShowDelay = 0.1;              // seconds

  std::shared_ptr<platform::Texture> m_Page1Text;  // the snapshot, made at run time
  std::shared_ptr<platform::Material> m_Page1Mat;  // the renderer's material, taken when created
  platform::Handle<platform::MeshRenderer> m_SkinRenderer;
  std::vector<platform::Handle<platform::GameObject>> m_BookObjs;

  template <typename V>
  void Describe(V& v) {
    v.Field("m_SkinRenderer", m_SkinRenderer);
    v.Field("m_BookObjs", m_BookObjs);
  }
  std::string TypeName() const override { return "PageTurnController"; }

  void ShowBook();
  // The rectangle of the screen as the main camera shows it, in a new picture (nullptr without a main camera).
  static std::shared_ptr<platform::Texture> CaptureScreen(platform::PixelRect rect);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

// Relays a clip's animation events: the clip calls AnimationStart and AnimationEnd by name with a text, and the
// events pass it on to their code listeners (bindings of the scene call their method with their own argument).
class AnimationEventTrigger : public platform::Component {
 public:
  using StartEvent = platform::UiEvent<const std::string&>;
  using EndEvent = platform::UiEvent<const std::string&>;
  StartEvent startEvent;
  EndEvent endEvent;

  template <typename V>
  void Describe(V& v) {
    v.Field("startEvent", startEvent);
    v.Field("endEvent", endEvent);
  }
  std::string TypeName() const override { return "AnimationEventTrigger"; }
  // What a clip's events may call: "AnimationStart", "AnimationEnd" (a text).
  static platform::MethodTable<AnimationEventTrigger> Methods();

  void AnimationStart(const std::string& animation);
  void AnimationEnd(const std::string& animation);
};

// Gives the main camera a fixed aspect ratio of 1.78 when it starts, whatever the screen's shape.
class CameraResolution : public platform::Component {
 public:
  static constexpr float kAspect = 1.78f;
  platform::Handle<platform::Camera> mainCamera;

  std::string TypeName() const override { return "CameraResolution"; }

 protected:
  void Start() override;
};

// A developer test of no lesson flow: the key S starts a chain of one-second timers that log four lines; after each
// frame it shows what `shotCam` sees, drawn into a new 1920 x 1080 picture, in `rawImage` (the previous picture is
// released).
class Test : public platform::Component {
 public:
  static constexpr int kShotWidth = 1920, kShotHeight = 1080;
  platform::Handle<platform::Camera> shotCam;
  platform::Handle<platform::RawImage> rawImage;

  template <typename V>
  void Describe(V& v) {
    v.Field("shotCam", shotCam);
    v.Field("rawImage", rawImage);
  }
  std::string TypeName() const override { return "Test"; }

 protected:
  void Update() override;
  void LateUpdate() override;
};
