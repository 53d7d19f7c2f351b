#pragma once
// The native sensing library (camera and microphone tasks, camera frames, the cross-device event network),
// loaded at run time from one absolute path, never from the working directory or a search path. Main thread
// only; the library may run threads of its own.
//
// A library that cannot be loaded, or a function it lacks, makes each call that needs it raise
// NativeUnavailable, whose text says why; a load is tried once per path. What the library hands back is
// bounded before anyone uses it: an event within the buffer it was given, a needed size under a cap, a frame
// of a sane size and format whose byte count matches; an answer outside those bounds comes back as
// kOtherFailure with a `problem` text. Texts passed in are copied into NUL-terminated UTF-8 owned here; a
// text that is not UTF-8 or holds a NUL raises std::invalid_argument.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::native {

class NativeUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Results of the library's calls.
inline constexpr int32_t kNoEntry = -2;       // no such texture
inline constexpr int32_t kAgain = -11;        // nothing now
inline constexpr int32_t kNoMemory = -12;     // the buffer is too small; the size holds the bytes needed
inline constexpr int32_t kOtherFailure = -1;  // what an answer out of bounds becomes

inline constexpr int32_t kMaxEventBytes = 16 << 20;
inline constexpr int32_t kMaxFrameSide = 4096;
inline constexpr int32_t kMaxFrameBytes = kMaxFrameSide * kMaxFrameSide * 4;

struct EventPoll {
  // 0 or more: an event of `size` bytes (within the buffer) is in the buffer. kNoMemory: the buffer is too
  // small and `size` (above 0, at most kMaxEventBytes) is the bytes needed. Other negative values: nothing is
  // taken.
  int32_t result = kAgain;
  bool is_temp = false;
  uint16_t level = 0;
  int32_t size = 0;
  // Set (with result kOtherFailure) when the library offers an event that cannot be taken: a size past the
  // buffer or over kMaxEventBytes. The caller finishes the event to drop it.
  std::string problem;
};

struct FramePoll {
  // 0: a new frame of width x height pixels in `format` (0 RGBA, 1 RGB, 2 BGRA, 3 BGR), `size` bytes in the
  // buffer. kNoMemory: the buffer is too small and `size` (at most kMaxFrameBytes) is the bytes needed.
  // kAgain: no new frame. kNoEntry: no such texture. Anything else (with `problem` set for frames out of
  // bounds): nothing.
  int32_t result = kAgain;
  int32_t width = 0, height = 0, format = 0, size = 0;
  std::string problem;
};

class NativeLibrary {
 public:
  // The path the library is loaded from. Default: <folder of the executable>/lib/libNative.so.
  static std::filesystem::path Path();
  // Takes effect at the next call of Current(); an empty path brings back the default. A relative path is
  // refused at the load, with a text saying so.
  static void SetPath(std::filesystem::path path);
  // The library of Path(), loaded at the first call after the path was set. Lives until SetPath: ask again
  // rather than keep the reference.
  static NativeLibrary& Current();

  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  // Empty when the library is loaded; else why it is not.
  const std::string& LoadProblem() const { return load_problem_; }

  void StartEventServer(int32_t port);
  void StartEventClient(std::string_view address, int32_t port, uint8_t role);
  void SendEvent(bool is_temp, uint16_t level, std::span<const uint8_t> bytes);
  // buffer holds max_size bytes (none when max_size is 0).
  EventPoll GetEvent(uint8_t* buffer, int32_t max_size);
  void FinishEvent();
  void SetCameraTask(int32_t role, std::string_view task, std::span<const uint8_t> param);
  void SetPreviewTask();
  void SwitchNextCamera();
  void SetTangram(std::string_view target);
  FramePoll GetCameraTexture(int32_t id, uint8_t* buffer, int32_t max_size);
  // The library's result: non-zero when the task was started.
  int32_t SetMicTask(int32_t role, std::string_view task, std::span<const uint8_t> param);

 private:
  struct Functions;
  explicit NativeLibrary(const std::filesystem::path& path);
  template <typename F>
  F* Need(F* function, const char* name) const;

  std::string path_;
  std::string load_problem_;
  std::unique_ptr<Functions> functions_;
};

}  // namespace platform::native
