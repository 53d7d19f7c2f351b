/*
 * Implements small, mostly independent scene components driven by lifecycle hooks, scene events or
 * clip events. The one pair that works together is the hint voice and its silencer:
 * Scan_TiShi_Controller writes the isPlay and _time fields that AudioTiShi_Controller::Update
 * counts with. References set in the scene are tested before use, so an unset one skips its step.
 */
#include "shell/lesson_part_components.h"

#include "foundation/corvix/tools.h"
#include "platform/core/log.h"
#include "platform/input/key_code.h"
#include "platform/render/camera_capture.h"
#include "platform/rx/observable.h"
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

// Counts down by frame time and restarts from the full interval, without carrying the overshoot.
// With 0.01 s left, a 0.02 s frame gives -0.01, so the hint plays and _time is 30 again; a 70 s
// frame also plays it once.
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
  // With isPlay false, Update returns before counting, so the 30 s set here stays untouched until
  // OnDisable lets the count run again.
  hint->isPlay = false;
  hint->_time = AudioTiShi_Controller::kInterval;
  if (hint->_audio) hint->_audio->Stop();
}

void Scan_TiShi_Controller::OnDisable() {
  if (AudioTiShi_Controller* hint = _audio_tishi.Get()) hint->isPlay = true;
}

// Scene bindings find the methods by these texts, so renaming one breaks the scenes that use it.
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

void PageTurnController::Awake() {
  if (m_SkinRenderer) m_Page1Mat = m_SkinRenderer->material;
}

void PageTurnController::OnEnable() {
  // The snapshot is taken before ShowBook runs, so the book objects this component has yet to show
  // are not part of their own page picture.
  m_Page1Text = CaptureScreen({0, 0, kWidth, kHeight});
  if (m_SkinRenderer && m_SkinRenderer->material)
    m_SkinRenderer->material->SetTexture(platform::MeshRenderer::kMainTexture, m_Page1Text);
  platform::Log::Info("设置贴图");
  // The delayed call holds a handle rather than this, because the component may be gone when the
  // delay ends.
  auto self = HandleAs<PageTurnController>();
  StartRoutine(CorvixEngine::Tools::DelayAction(
      [self] {
        if (self) self->ShowBook();
      },
      kShowDelay));
}

void PageTurnController::OnDisable() {
  for (const auto& object : m_BookObjs)
    if (object) object->SetActive(false);
}

void PageTurnController::ShowBook() {
  for (const auto& object : m_BookObjs)
    if (object) object->SetActive(true);
}

std::shared_ptr<platform::Texture> PageTurnController::CaptureScreen(platform::PixelRect rect) {
  return platform::CaptureScreen(rect);
}

platform::MethodTable<AnimationEventTrigger> AnimationEventTrigger::Methods() {
  return {platform::MakeMethod<AnimationEventTrigger>("AnimationStart", &AnimationEventTrigger::AnimationStart),
          platform::MakeMethod<AnimationEventTrigger>("AnimationEnd", &AnimationEventTrigger::AnimationEnd)};
}

void AnimationEventTrigger::AnimationStart(const std::string& animation) { startEvent.Invoke(animation); }

void AnimationEventTrigger::AnimationEnd(const std::string& animation) { endEvent.Invoke(animation); }

// Without a main camera the handle is cleared and nothing else happens. The aspect is set once, so
// a camera that becomes the main one later is not adjusted.
void CameraResolution::Start() {
  platform::Camera* camera = platform::Camera::Main();
  mainCamera = camera ? camera->HandleAs<platform::Camera>() : nullptr;
  if (camera) camera->SetAspect(kAspect);
}

void Test::Update() {
  // Each press starts a chain of its own, so presses less than four seconds apart overlap. Each
  // SelectMany starts the next timer only when the previous one fires, which puts the four logs at
  // about 1, 2, 3 and 4 s.
  if (!engine().GetInput().GetKeyDown(platform::KeyCode::S)) return;
  // One second apart, each with the timer's value.
  platform::Observable<>::Timer(1.0)
      .SelectMany([](int64_t v) {
        platform::Log::Info("第1次打印----  _= " + std::to_string(v));
        return platform::Observable<>::Timer(1.0);
      })
      .SelectMany([](int64_t v) {
        platform::Log::Info("第2次打印----  _= " + std::to_string(v));
        return platform::Observable<>::Timer(1.0);
      })
      .SelectMany([](int64_t v) {
        platform::Log::Info("_AppDomain=" + std::to_string(v));
        return platform::Observable<>::Timer(1.0);
      })
      .Subscribe([](int64_t) { platform::Log::Info("第4次打印"); })
      .AddTo(*this);
}

// Renders in LateUpdate so that the picture includes what the Update calls of the same frame have
// moved.
void Test::LateUpdate() {
  if (!shotCam || !rawImage) return;
  rawImage->texture = platform::RenderCameraToTexture(*shotCam, kShotWidth, kShotHeight);
}
