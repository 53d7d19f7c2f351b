#pragma once
// The bridge to the activity of the host application: calls by method name with text and integer arguments,
// and opening a web address in the user's browser. Main thread; each call has happened when it returns, and a
// failure (no host, no such method, a failure inside the host) arrives as a HostError.

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host/video_player.h"

namespace platform::host {

class HostNotices;

using HostArgument = std::variant<std::string, int32_t>;

struct HostCall {
  std::string method;
  std::vector<HostArgument> arguments;
  bool operator==(const HostCall&) const = default;
};

// "PlayVideo(\"https://x/y.mp4\")", "StartLevel(\"class_01_02\", 3)": a readable form for logs and tests.
std::string FormatHostCall(const HostCall& call);

// True for http and https addresses without blanks or control characters: the only ones handed to a browser.
bool IsBrowsableUrl(std::string_view url);
// The same for https addresses alone: the only ones a video is played from.
bool IsHttpsUrl(std::string_view url);

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostBridge {
 public:
  virtual ~HostBridge() = default;
  // Calls the host's method. A "PlayVideo" whose one argument is not an https address is refused with a HostError
  // before the host gets it.
  void Call(const std::string& method, const std::vector<HostArgument>& arguments);
  // Throws std::invalid_argument for an address that is not browsable.
  virtual void OpenUrl(const std::string& url) = 0;

 protected:
  // The host's side of Call, for calls that passed its checks.
  virtual void CallHost(const std::string& method, const std::vector<HostArgument>& arguments) = 0;
};

// What the desktop host does without the host activity.
struct DesktopHostOptions {
  VideoPlayerOptions video{};
  // The object and method that hear of a video's end: the video part's object.
  std::string video_object = "SingleVideo";
  std::string video_ended_method = "VideoComplete";
};

// Runs without the host activity: logs each call as an information line "host call: " + FormatHostCall, plays
// "PlayVideo" with the video player (ffplay) until it ends by itself, when it delivers the video-ended notice
// through the notices (when given), or until "HideView" ends it, when nothing is delivered; opens addresses with
// the desktop's opener (xdg-open), logging a warning when there is none. No ffplay makes PlayVideo a HostError.
// The notices must outlive the bridge.
class DesktopHostBridge final : public HostBridge {
 public:
  explicit DesktopHostBridge(DesktopHostOptions options = {}, HostNotices* notices = nullptr);
  void OpenUrl(const std::string& url) override;
  bool VideoPlaying() const { return video_.Playing(); }

 protected:
  void CallHost(const std::string& method, const std::vector<HostArgument>& arguments) override;

 private:
  DesktopHostOptions options_;
  HostNotices* notices_;
  VideoPlayer video_;
};

// Keeps every call and opened address for tests and headless runs, logging each call as the desktop bridge does
// when asked to. After FailWith, every call throws HostError with that text (what running without the host looks
// like); the failed calls are still recorded. Any thread.
class RecordingHostBridge final : public HostBridge {
 public:
  explicit RecordingHostBridge(bool log_calls = false) : log_calls_(log_calls) {}
  void OpenUrl(const std::string& url) override;
  void FailWith(std::string message);
  void Succeed();
  std::vector<HostCall> Calls() const;
  std::vector<std::string> OpenedUrls() const;
  void Clear();

 protected:
  void CallHost(const std::string& method, const std::vector<HostArgument>& arguments) override;

 private:
  const bool log_calls_;
  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
  std::vector<std::string> opened_;
  std::string failure_;
};

// The bridge in use: a logging RecordingHostBridge until one is set (tests and headless runs reach no real
// player or browser). Main thread.
class Host {
 public:
  static HostBridge& Bridge();
  // nullptr restores the logging recording bridge.
  static void SetBridge(std::shared_ptr<HostBridge> bridge);
};

}  // namespace platform::host
