#pragma once
// The camera component: starts a camera recognition task in the native library, optionally shows the camera's
// preview on a renderer or a UI image, and hands each recognition result (a text event on the bus that does
// not begin with "Mic:") to its listeners as a CameraResult. It can also fake a result, for runs without a
// camera. TangramCore sends a tangram target of seven pieces to the library.
//
// One CameraTrigger per process: a second one logs an error and destroys itself without touching the bus, the
// task or the instance. The instance takes part in the bus while it is enabled; when the scene starts it
// starts its task after DelayTimeOnActive seconds of game time (when ActiveOnLoad); when destroyed it stops
// the task
// ("NONE"). Preview frames are pulled every frame while the preview runs; the frame buffer and the texture
// are reused while the size and format stay. Frames the library hands over out of bounds are skipped with a
// log line; BGR and BGRA frames are shown with their colours in place. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interaction/camera/camera_result.h"
#include "interaction/event_bus/event_core.h"
#include "interaction/native/native.h"
#include "platform/anim/animator.h"
#include "platform/anim/renderers.h"
#include "platform/core/describe.h"
#include "platform/core/signal.h"
#include "platform/scene/component.h"
#include "platform/scene/json_utility.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_event.h"

namespace CorvixEngine::Camera {

// The camera task; the value's name is the task text sent to the library.
enum class CameraMode : int32_t {
  NONE = 0,
  CARD = 1,
  CARDMULTI = 2,
  DESKCARD = 3,
  TANGRAM = 4,
  PAINT = 5,
  DESKCOUNT = 6,
  DESKCARD_NEW = 7,
  FuncZone = 8,
  DeskPaint = 9,
  Standby = 10,
  DeskPaintCard = 11,
  CARD3D = 12,
};

}  // namespace CorvixEngine::Camera

template <>
struct platform::EnumNames<CorvixEngine::Camera::CameraMode> {
  using M = CorvixEngine::Camera::CameraMode;
  static constexpr std::array<std::pair<M, std::string_view>, 13> kValues{{
      {M::NONE, "NONE"},
      {M::CARD, "CARD"},
      {M::CARDMULTI, "CARDMULTI"},
      {M::DESKCARD, "DESKCARD"},
      {M::TANGRAM, "TANGRAM"},
      {M::PAINT, "PAINT"},
      {M::DESKCOUNT, "DESKCOUNT"},
      {M::DESKCARD_NEW, "DESKCARD_NEW"},
      {M::FuncZone, "FuncZone"},
      {M::DeskPaint, "DeskPaint"},
      {M::Standby, "Standby"},
      {M::DeskPaintCard, "DeskPaintCard"},
      {M::CARD3D, "CARD3D"},
  }};
};

namespace CorvixEngine::Camera {

class CameraTrigger : public platform::Component {
 public:
  // The result listeners: the scene's bindings, and code listeners that get (this component, the result).
  struct CameraResultTrigger {
    platform::UiEvent<platform::Component*, const CameraResult&> m_ResultEvent;
    template <typename V>
    void Describe(V& v) {
      v.Field("m_ResultEvent", m_ResultEvent);
    }
  };

  // Sends its text to the library as the tangram target.
  class Tangram {
   public:
    // Raises NativeUnavailable when the library is missing.
    void SetParam(std::string_view text);
  };

  // Callback shapes of the library's paint and face functions, which this system declares and never calls.
  using PaintCallback = void (*)(int32_t state, const uint8_t* const* images, const int32_t* lengths, int32_t count);
  using FaceCallback = void (*)(const char* json, const uint8_t* const* images, const int32_t* lengths, int32_t count);
  static int32_t Native_getPaintResult(PaintCallback callback);
  static int32_t Native_getPaintCardResult(PaintCallback callback);
  static int32_t Native_triggerFace();
  static int32_t Native_getFaceResult(FaceCallback callback);

  // The library's results -2, -11 and -12 negated, and its frame formats.
  static constexpr int32_t kENOENT = 2;
  static constexpr int32_t kEAGAIN = 11;
  static constexpr int32_t kENOMEM = 12;
  static constexpr int32_t FMT_COLOR_RGBA = 0;
  static constexpr int32_t FMT_COLOR_RGB = 1;
  static constexpr int32_t FMT_COLOR_BGRA = 2;
  static constexpr int32_t FMT_COLOR_BGR = 3;

  // The task started when the scene starts.
  CameraMode mode = CameraMode::CARD;
  std::string param;
  bool ActiveOnLoad = true;
  float DelayTimeOnActive = 1;  // seconds of game time; the editor offers 1 to 10
  bool NeedPreview = false;     // start the preview with each task
  // Surfaces that show the preview (optional).
  platform::Handle<platform::MeshRenderer> meshRenderer;
  platform::Handle<platform::Image> image;
  CameraResultTrigger m_cameraResultTrigger;
  // Receives the preview texture as its main texture ("_MainTex") when present; set by code, not by the scene.
  std::shared_ptr<platform::Material> material;

  // The single component of the process.
  static inline platform::Handle<CameraTrigger> Instance;
  // Raised, with no sender, at the first preview texture of the process (again after isFirstPreview is set).
  static inline platform::Signal<void(platform::Component* sender)> PreviewTrigger;
  static inline bool isFirstPreview = true;

  template <typename V>
  void Describe(V& v) {
    v.Field("mode", mode);
    v.Field("param", param);
    v.Field("ActiveOnLoad", ActiveOnLoad);
    v.Field("DelayTimeOnActive", DelayTimeOnActive);
    v.Field("NeedPreview", NeedPreview);
    v.Field("meshRenderer", meshRenderer);
    v.Field("image", image);
    v.Field("m_cameraResultTrigger", m_cameraResultTrigger);
  }
  std::string TypeName() const override { return "CorvixEngine.Camera.CameraTrigger"; }
  static platform::MethodTable<CameraTrigger> Methods();

  // On the instance: takes mode and param, and starts them after max(0.1, delayTime) seconds, replacing a
  // start still pending. Without an instance it only logs.
  static void ActiveTask(CameraMode mode, std::string param, float delayTime = 0.1f);
  static void SwitchNextCamera();
  // Starts the library's preview stream; frame pulling is not switched on by it.
  void ActivePreviewTask();
  // Gives `material` to meshRenderer and image, each when present.
  void SetMaterial();
  // Frees the frame buffer and stops pulling frames.
  void FreePreviewBuf();

  // Fakes a camera result: the record written as JSON goes on the bus as a temporary text event. False, after
  // logging "data null", when the record cannot be written.
  template <typename T>
  bool SimuData(const T& result);
  // SimuData on the instance; false, logged, without one.
  template <typename T>
  static bool SimuResult(const T& result);

  // What the preview shows and holds (tests, diagnostics).
  const std::shared_ptr<platform::Texture>& PreviewTexture() const { return _tex; }
  bool IsPreviewAlive() const { return isPreviewAlive; }
  int32_t FrameBufferSize() const { return _max_size; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool IsInstance() const { return Instance.Get() == this; }
  EventSystem::EventCore::EventCoreHandler BusHandler();
  bool OnBusEvent(EventSystem::EventCore& sender, EventSystem::EventCore::EventCoreArgs& args);
  void StartDelayed(double delay);
  static platform::Routine DelayedStart(CameraTrigger* trigger, double delay);
  void StartTask();
  void PullFrame();
  void ShowFrame(const platform::native::FramePoll& frame);

  platform::RoutineHandle _cameraCoroutie;
  int32_t preview_id = 0;
  std::shared_ptr<platform::Texture> _tex;
  std::vector<uint8_t> _buf;
  int32_t _w = 0, _h = 0, _fmt = 0, _max_size = 0;
  bool isPreviewAlive = false;
};

// Sends the seven tangram pieces to the library as one target text.
class TangramCore : public platform::Component {
 public:
  platform::Handle<platform::GameObject> coresBack;             // the direct child named "coresback"
  platform::Handle<platform::GameObject> coresFont;             // the direct child named "coresfont"
  platform::Handle<platform::Animator> animator;                // set in the scene; nothing uses it
  std::vector<std::string> data = std::vector<std::string>(7);  // one text per piece

  template <typename V>
  void Describe(V& v) {
    v.Field("animator", animator);
    v.Field("data", data);
  }
  std::string TypeName() const override { return "CorvixEngine.Camera.TangramCore"; }
  static platform::MethodTable<TangramCore> Methods();

  // Finds the children "coresback" and "coresfont" (exact names; a later child of the same name wins).
  void InitProterty();
  // "[[" + the seven pieces, each in "[" and "]", separated by "," + "]]": sent (a failure is ignored) and
  // returned.
  std::string SetTangramData();

 protected:
  void OnEnable() override { InitProterty(); }
};

template <typename T>
bool CameraTrigger::SimuData(const T& result) {
  std::string error;
  std::optional<std::string> text = platform::JsonUtility::ToJson(result, error);
  if (!text) {
    platform::Log::Error(error);
    platform::Log::Error("data null");
    return false;
  }
  EventSystem::EventCore::EventCoreArgs args;
  args.isTemp = true;
  args.level = 0;
  args.evt = std::move(*text);
  EventSystem::EventCore::SendEvent(std::move(args));
  return true;
}

template <typename T>
bool CameraTrigger::SimuResult(const T& result) {
  if (CameraTrigger* instance = Instance.Get()) return instance->SimuData(result);
  platform::Log::Error("no CameraTrigger to fake a camera result");
  return false;
}

}  // namespace CorvixEngine::Camera
