/*
 * Loads the native library with dlopen, keeps its functions in a table of typed pointers and wraps
 * each in a method that checks what goes in and what comes out. Path and SetPath choose the file,
 * and Current creates the one shared object on demand. A failed load does not throw: the object
 * keeps the reason, and Need raises it when a method is called. Each method passes its function
 * pointer through Need first, then converts its arguments; the two polling methods also test the
 * returned sizes before the caller may rely on them.
 */
#include "platform/native/native_library.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <climits>
#include <optional>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/native/native_abi.h"

namespace platform::native {

// The types are taken from the declarations in native_abi.h, so a changed signature there shows up
// at the calls below when compiling. A null pointer means the symbol was not found.
struct NativeLibrary::Functions {
  decltype(&Native_startEventServer) startEventServer = nullptr;
  decltype(&Native_startEventClient) startEventClient = nullptr;
  decltype(&Native_sendEvent) sendEvent = nullptr;
  decltype(&Native_getEvent) getEvent = nullptr;
  decltype(&Native_finishEvent) finishEvent = nullptr;
  decltype(&Native_setCameraTask) setCameraTask = nullptr;
  decltype(&Native_setPreviewTask) setPreviewTask = nullptr;
  decltype(&Native_switchNextCamera) switchNextCamera = nullptr;
  decltype(&Native_setTangram) setTangram = nullptr;
  decltype(&Native_getCameraTexture) getCameraTexture = nullptr;
  decltype(&Native_setMicTask) setMicTask = nullptr;
};

namespace {

// No value means the default path. Being local to the function, the static is created at first
// use, whatever the order in which other files' globals are initialised.
std::optional<std::filesystem::path>& ConfiguredPath() {
  static std::optional<std::filesystem::path> path;
  return path;
}

// Empty until Current fills it, and again after SetPath. It also holds an object whose load
// failed.
std::unique_ptr<NativeLibrary>& Loaded() {
  static std::unique_ptr<NativeLibrary> library;
  return library;
}

// A text the library may keep reading until its NUL: ours, UTF-8, without a NUL of its own.
std::string OwnedText(std::string_view text, const char* what) {
  // A NUL inside the text would cut it short for a C reader: "ab", NUL, "cd" would arrive as "ab".
  if (!text::IsValidUtf8(text) || text.find('\0') != std::string_view::npos)
    throw std::invalid_argument(std::string(what) + " is not a UTF-8 text without NUL characters");
  return std::string(text);
}

int32_t ByteCount(std::span<const uint8_t> bytes) {
  // The cast would otherwise wrap: 4294967297 bytes would be announced as 1.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw std::invalid_argument("more bytes than the library takes");
  return static_cast<int32_t>(bytes.size());
}

// An empty span may still carry a non-null pointer, while the library's convention for no bytes is
// null.
const uint8_t* BytesOrNull(std::span<const uint8_t> bytes) { return bytes.empty() ? nullptr : bytes.data(); }

void CheckBuffer(const uint8_t* buffer, int32_t max_size) {
  // A null buffer with max_size 0 is allowed; a caller can use it to learn the needed size from a
  // kNoMemory answer.
  if (max_size < 0 || (max_size > 0 && !buffer)) throw std::invalid_argument("a buffer of no bytes or a negative size");
}

template <typename F>
F* Symbol(void* handle, const char* name) {
  // A missing symbol is no error at this point: it gives null, and only a call of that function
  // raises, through Need. The rest of the library stays usable.
  return handle ? reinterpret_cast<F*>(dlsym(handle, name)) : nullptr;
}

}  // namespace

std::filesystem::path NativeLibrary::Path() {
  if (ConfiguredPath()) return *ConfiguredPath();
  return Paths::ExecutableFolder() / "lib" / "libNative.so";
}

void NativeLibrary::SetPath(std::filesystem::path path) {
  if (path.empty()) ConfiguredPath().reset();
  else ConfiguredPath() = std::move(path);
  // Destroys the wrapper object, so references from an earlier Current() are dangling after this.
  // The library itself stays mapped, since no handle is closed.
  Loaded().reset();
}

NativeLibrary& NativeLibrary::Current() {
  // The object is stored even when its load failed, so later calls find the same load problem
  // without trying again until SetPath is called. The constructor is private, which rules out
  // make_unique.
  if (!Loaded()) Loaded().reset(new NativeLibrary(Path()));
  return *Loaded();
}

NativeLibrary::NativeLibrary(const std::filesystem::path& path)
    : path_(path.string()), functions_(std::make_unique<Functions>()) {
  // Given a bare file name dlopen would go through its search path, and given another relative
  // path it would start from the working directory.
  if (!path.is_absolute()) {
    load_problem_ = "the native library path \"" + path_ + "\" is not absolute";
    return;
  }
  // Kept open for the rest of the run: the library may run threads of its own.
  void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Reading dlerror also clears it, so its text is fetched once and kept.
    const char* reason = dlerror();
    load_problem_ = "the native library " + path_ + " cannot be loaded: " + (reason ? reason : "unknown reason");
    return;
  }
  Functions& f = *functions_;
  // The table holds pointer types while Symbol expects the function type, hence remove_pointer_t,
  // here and in the lines below.
  f.startEventServer = Symbol<std::remove_pointer_t<decltype(f.startEventServer)>>(handle, "Native_startEventServer");
  f.startEventClient = Symbol<std::remove_pointer_t<decltype(f.startEventClient)>>(handle, "Native_startEventClient");
  f.sendEvent = Symbol<std::remove_pointer_t<decltype(f.sendEvent)>>(handle, "Native_sendEvent");
  f.getEvent = Symbol<std::remove_pointer_t<decltype(f.getEvent)>>(handle, "Native_getEvent");
  f.finishEvent = Symbol<std::remove_pointer_t<decltype(f.finishEvent)>>(handle, "Native_finishEvent");
  f.setCameraTask = Symbol<std::remove_pointer_t<decltype(f.setCameraTask)>>(handle, "Native_setCameraTask");
  f.setPreviewTask = Symbol<std::remove_pointer_t<decltype(f.setPreviewTask)>>(handle, "Native_setPreviewTask");
  f.switchNextCamera = Symbol<std::remove_pointer_t<decltype(f.switchNextCamera)>>(handle, "Native_switchNextCamera");
  f.setTangram = Symbol<std::remove_pointer_t<decltype(f.setTangram)>>(handle, "Native_setTangram");
  f.getCameraTexture = Symbol<std::remove_pointer_t<decltype(f.getCameraTexture)>>(handle, "Native_getCameraTexture");
  f.setMicTask = Symbol<std::remove_pointer_t<decltype(f.setMicTask)>>(handle, "Native_setMicTask");
}

// Defined here because unique_ptr needs the complete Functions type to delete it, and the header
// only declares that type.
NativeLibrary::~NativeLibrary() = default;

template <typename F>
F* NativeLibrary::Need(F* function, const char* name) const {
  // The load problem comes first: after a failed load every pointer is null, and "has no function"
  // would hide the real reason.
  if (!load_problem_.empty()) throw NativeUnavailable(load_problem_);
  if (!function) throw NativeUnavailable("the native library " + path_ + " has no function " + name);
  return function;
}

void NativeLibrary::StartEventServer(int32_t port) {
  Need(functions_->startEventServer, "Native_startEventServer")(port);
}

void NativeLibrary::StartEventClient(std::string_view address, int32_t port, uint8_t role) {
  auto* call = Need(functions_->startEventClient, "Native_startEventClient");
  // The temporary string lives until the end of this full expression, so the pointer is valid
  // during the call but not after it.
  call(OwnedText(address, "the host address").c_str(), port, role);
}

void NativeLibrary::SendEvent(bool is_temp, uint16_t level, std::span<const uint8_t> bytes) {
  auto* call = Need(functions_->sendEvent, "Native_sendEvent");
  call(is_temp ? 1 : 0, level, BytesOrNull(bytes), ByteCount(bytes));
}

EventPoll NativeLibrary::GetEvent(uint8_t* buffer, int32_t max_size) {
  auto* call = Need(functions_->getEvent, "Native_getEvent");
  CheckBuffer(buffer, max_size);
  int32_t is_temp = 0, size = 0;
  uint16_t level = 0;
  EventPoll poll;
  poll.result = call(&is_temp, &level, buffer, &size, max_size);
  poll.is_temp = is_temp != 0;
  poll.level = level;
  poll.size = size;
  // A success is believed only if the size fits the buffer: an answer of 100 bytes for a buffer of
  // 64 becomes a problem, so the caller does not read past its end.
  if (poll.result >= 0 && (size < 0 || size > max_size)) {
    poll.problem = fmt::format("the native library gave an event of {} bytes for a buffer of {}", size, max_size);
  } else if (poll.result == kNoMemory && size > kMaxEventBytes) {
    poll.problem =
        fmt::format("the native library holds an event of {} bytes, over the cap of {}", size, kMaxEventBytes);
  } else if (poll.result == kNoMemory && size <= 0) {
    // "Too small" without a usable size gives the caller nothing to allocate. It becomes a failure
    // without a problem text, because the text marks an event that the caller has to finish to
    // drop.
    poll.result = kOtherFailure;
  }
  if (!poll.problem.empty()) poll.result = kOtherFailure;
  return poll;
}

void NativeLibrary::FinishEvent() { Need(functions_->finishEvent, "Native_finishEvent")(); }

void NativeLibrary::SetCameraTask(int32_t role, std::string_view task, std::span<const uint8_t> param) {
  auto* call = Need(functions_->setCameraTask, "Native_setCameraTask");
  call(role, OwnedText(task, "the camera task").c_str(), BytesOrNull(param), ByteCount(param));
}

void NativeLibrary::SetPreviewTask() { Need(functions_->setPreviewTask, "Native_setPreviewTask")(); }

void NativeLibrary::SwitchNextCamera() { Need(functions_->switchNextCamera, "Native_switchNextCamera")(); }

void NativeLibrary::SetTangram(std::string_view target) {
  auto* call = Need(functions_->setTangram, "Native_setTangram");
  call(OwnedText(target, "the tangram target").c_str());
}

FramePoll NativeLibrary::GetCameraTexture(int32_t id, uint8_t* buffer, int32_t max_size) {
  auto* call = Need(functions_->getCameraTexture, "Native_getCameraTexture");
  CheckBuffer(buffer, max_size);
  FramePoll poll;
  poll.result = call(id, &poll.width, &poll.height, &poll.format, &poll.size, buffer, max_size);
  // Only 0 announces a frame. kAgain and kNoEntry pass through unchanged, and kNoMemory has its
  // wanted size checked further down.
  if (poll.result == 0) {
    const bool sides = poll.width > 0 && poll.width <= kMaxFrameSide && poll.height > 0 && poll.height <= kMaxFrameSide;
    const bool format = poll.format >= 0 && poll.format <= 3;
    // Odd formats (1 RGB, 3 BGR) take 3 bytes a pixel, even ones 4: 320x240 in format 3 must be
    // 230400 bytes, in format 0 307200. The sides are checked before multiplying, and -1 marks a
    // side or format out of range.
    const int64_t expected = sides && format ? int64_t{poll.width} * poll.height * (poll.format % 2 ? 3 : 4) : -1;
    if (expected < 0 || poll.size != expected || poll.size > max_size)
      poll.problem =
          fmt::format("the native library gave a frame of {}x{} pixels, format {}, {} bytes for a buffer of {}",
                      poll.width, poll.height, poll.format, poll.size, max_size);
  } else if (poll.result == kNoMemory && (poll.size <= 0 || poll.size > kMaxFrameBytes)) {
    poll.problem = fmt::format("the native library asks for a frame buffer of {} bytes, outside 1 to {}", poll.size,
                               kMaxFrameBytes);
  }
  if (!poll.problem.empty()) poll.result = kOtherFailure;
  return poll;
}

int32_t NativeLibrary::SetMicTask(int32_t role, std::string_view task, std::span<const uint8_t> param) {
  auto* call = Need(functions_->setMicTask, "Native_setMicTask");
  // Unlike the other commands this one hands the library's result back, unchanged.
  return call(role, OwnedText(task, "the microphone task").c_str(), BytesOrNull(param), ByteCount(param));
}

}  // namespace platform::native
