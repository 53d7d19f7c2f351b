/*
 * Runs a camera task in the native library and brings its output back to the scene along two
 * paths. Results arrive as bus events and pass through OnBusEvent to the listeners; preview frames
 * are polled by Update through PullFrame and drawn by ShowFrame. Both paths serve only the
 * component held in the static Instance. Starts share one delayed routine that ends in StartTask,
 * where isPreviewAlive is set to open the polling. A second component builds a tangram text and
 * sends it to the same library.
 */
#include "interaction/camera/camera_trigger.h"

#include <algorithm>

#include "foundation/corvix/cor_global.h"
#include "interaction/event_bus/init_params.h"
#include "interaction/native/native.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace CorvixEngine::Camera {

using EventSystem::EventCore;
using platform::Log;

namespace {

// The role of the registered network parameters (a new record, role 0, when none are registered).
int32_t CurrentRole() {
  std::shared_ptr<InitParams> params = CorGlobal::getInstance<InitParams>();
  return params ? params->role : 0;
}

// Views the string's own bytes without copying, so the span is valid only while text lives
// unchanged.
std::span<const uint8_t> Utf8Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

void CameraTrigger::Tangram::SetParam(std::string_view text) { Native_setTangram(text); }

platform::MethodTable<CameraTrigger> CameraTrigger::Methods() {
  return {platform::MakeMethod<CameraTrigger>("SetMaterial", &CameraTrigger::SetMaterial),
          platform::MakeMethod<CameraTrigger>("ActivePreviewTask", &CameraTrigger::ActivePreviewTask),
          platform::MakeMethod<CameraTrigger>("FreePreviewBuf", &CameraTrigger::FreePreviewBuf)};
}

void CameraTrigger::Awake() {
  if (Instance && !IsInstance()) {
    Log::Error("there is already another same commponent exist,this will be destory");
    // The component may be gone after this call, so no member is touched again before returning.
    engine().DestroyImmediate(this);
    return;
  }
  Instance = HandleAs<CameraTrigger>();
}

EventCore::EventCoreHandler CameraTrigger::BusHandler() {
  return EventCore::EventCoreHandler::Of<&CameraTrigger::OnBusEvent>(this);
}

void CameraTrigger::OnEnable() {
  // UnShiftHandler adds the handler and ShiftHandler in OnDisable takes it away; both get one
  // built by BusHandler, so they name the same method and object.
  if (IsInstance()) EventCore::UnShiftHandler(BusHandler());
}

void CameraTrigger::OnDisable() {
  if (!IsInstance()) return;
  EventCore::ShiftHandler(BusHandler());
  // Cancels a start still waiting. A task already sent to the library is not ended here; OnDestroy
  // does that.
  StopRoutine(_cameraCoroutie);
}

void CameraTrigger::Start() {
  if (!IsInstance()) return;
  if (ActiveOnLoad) StartDelayed(DelayTimeOnActive);
  else Log::Info("auto active is false,camera will not be loaded");
}

void CameraTrigger::OnDestroy() {
  if (IsInstance()) {
    // Caught here so that a failing library call cannot keep Instance from being reset or the
    // frame buffer from being freed.
    try {
      Native_setCameraTask(CurrentRole(), "NONE", {});
    } catch (const std::exception& e) {
      Log::Error(std::string("set Camera None faild:") + e.what());
    }
    Instance.Reset();
  }
  FreePreviewBuf();
}

void CameraTrigger::ActiveTask(CameraMode mode, std::string param, float delayTime) {
  CameraTrigger* instance = Instance.Get();
  if (!instance) {
    Log::Error("no CameraTrigger to start the camera task");
    return;
  }
  instance->mode = mode;
  instance->param = std::move(param);
  instance->StartDelayed(std::max(0.1f, delayTime));
}

void CameraTrigger::StartDelayed(double delay) {
  StopRoutine(_cameraCoroutie);
  _cameraCoroutie = StartRoutine(DelayedStart(this, delay));
}

// The routine holds a raw pointer across the wait, so it must not outlive the component; OnDisable
// stops it through _cameraCoroutie.
platform::Routine CameraTrigger::DelayedStart(CameraTrigger* trigger, double delay) {
  co_await platform::WaitSeconds{delay};
  trigger->StartTask();
}

// Reads mode and param only now, after the wait, so values changed in the meantime are the ones
// sent. A mode without a listed name is sent as "NONE".
void CameraTrigger::StartTask() {
  const std::string task(platform::EnumToName(mode).value_or("NONE"));
  try {
    Native_setCameraTask(CurrentRole(), task, Utf8Bytes(param));
    if (NeedPreview) {
      Native_setPreviewTask();
      // Set only once both library calls have returned; if either throws, polling stays as it was.
      isPreviewAlive = true;
    }
  } catch (const std::exception& e) {
    Log::Error("camera task " + task + " faild " + e.what());
  }
}

void CameraTrigger::SwitchNextCamera() {
  try {
    Native_switchNextCamera();
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }
}

void CameraTrigger::ActivePreviewTask() {
  try {
    Native_setPreviewTask();
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }
}

void CameraTrigger::SetMaterial() {
  if (platform::MeshRenderer* renderer = meshRenderer.Get()) renderer->material = material;
  if (platform::Image* shown = image.Get()) shown->material = material;
}

void CameraTrigger::FreePreviewBuf() {
  Log::Info("free preview buf");
  // Buffer and _max_size change together because PullFrame passes them on as pointer and capacity.
  // The texture is kept.
  _buf = {};
  _max_size = 0;
  isPreviewAlive = false;
}

bool CameraTrigger::OnBusEvent(EventCore&, EventCore::EventCoreArgs& args) {
  // The pointer form of any_cast gives null for an event of another type instead of throwing, so
  // such events are passed over.
  const auto* text = std::any_cast<std::string>(&args.evt);
  if (text && !text->starts_with("Mic:")) m_cameraResultTrigger.m_ResultEvent.Invoke(this, CameraResult(*text));
  return false;
}

void CameraTrigger::Update() {
  if (IsInstance() && isPreviewAlive) PullFrame();
}

void CameraTrigger::PullFrame() {
  platform::native::FramePoll frame;
  try {
    frame = Native_getCameraTexture(preview_id, _buf.data(), _max_size);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    // Ends the polling, so a failing library is not asked and logged again every frame; the next
    // StartTask with NeedPreview can resume it.
    FreePreviewBuf();
    return;
  }
  switch (frame.result) {
    case 0: ShowFrame(frame); return;
    // Normal on the first pull, which offers 0 bytes: if the library then reports 1228800, the
    // buffer grows to that and a later Update fetches the frame. The else branch is the
    // contradictory case, a refusal although the reported size already fits.
    case -kENOMEM:
      Log::Info("need realloc");
      if (_max_size < frame.size) {
        Log::Info("realloc buf");
        _max_size = frame.size;
        _buf = std::vector<uint8_t>(static_cast<size_t>(_max_size));
      } else {
        Log::Error("BUG");
      }
      return;
    // Silent, since Update simply asks again on the next frame.
    case -kEAGAIN: return;
    case -kENOENT: Log::Warning("no such texture"); return;
    default: Log::Error(frame.problem.empty() ? "BUG" : frame.problem + "; the frame is skipped");
  }
}

void CameraTrigger::ShowFrame(const platform::native::FramePoll& frame) {
  // A change of format alone also needs a new texture. While all three values stay, the surfaces
  // keep the texture they were given here and only its pixels are replaced.
  if (!_tex || frame.width != _w || frame.height != _h || frame.format != _fmt) {
    Log::Info("recreate texture");
    _w = frame.width;
    _h = frame.height;
    _fmt = frame.format;
    _tex = std::make_shared<platform::Texture>("camera preview", _w, _h);
    if (material) material->SetTexture(platform::MeshRenderer::kMainTexture, _tex);
    if (platform::Image* shown = image.Get())
      shown->sprite = std::make_shared<platform::Sprite>(
          "camera preview", _tex, platform::PixelRect{0, 0, static_cast<float>(_w), static_cast<float>(_h)});
    if (isFirstPreview) {
      // Cleared before the signal so that a listener may set it again. Listeners run before this
      // frame's pixels are loaded into the texture.
      isFirstPreview = false;
      PreviewTrigger.Emit(nullptr);
    }
  }
  // Passes the frame's own size, not _max_size, since the buffer may still be larger from an
  // earlier frame.
  _tex->LoadRawTextureData(_buf.data(), static_cast<size_t>(frame.size), static_cast<platform::RawPixelFormat>(_fmt));
  _tex->Apply();
}

platform::MethodTable<TangramCore> TangramCore::Methods() {
  return {platform::MakeMethod<TangramCore>("SetTangramData", &TangramCore::SetTangramData),
          platform::MakeMethod<TangramCore>("InitProterty", &TangramCore::InitProterty)};
}

void TangramCore::InitProterty() {
  for (platform::GameObject* child : gameObject().Children()) {
    if (child->Name() == "coresback") coresBack = child->SelfHandle();
    if (child->Name() == "coresfont") coresFont = child->SelfHandle();
  }
}

// Always writes seven places: missing pieces become "[]" and elements past the seventh are
// ignored. With data holding just "1,2" the text is "[[[1,2],[],[],[],[],[],[]]]".
std::string TangramCore::SetTangramData() {
  std::string target = "[[";
  for (size_t i = 0; i < 7; ++i) {
    if (i > 0) target += ",";
    target += "[" + (i < data.size() ? data[i] : std::string()) + "]";
  }
  target += "]]";
  try {
    CameraTrigger::Tangram().SetParam(target);
  } catch (const std::exception&) {
    // The target goes to the library when it is there; the text is the caller's either way.
  }
  return target;
}

}  // namespace CorvixEngine::Camera
