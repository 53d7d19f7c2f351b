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

namespace platform::host {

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

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostBridge {
 public:
  virtual ~HostBridge() = default;
  virtual void Call(const std::string& method, const std::vector<HostArgument>& arguments) = 0;
  // Throws std::invalid_argument for an address that is not browsable.
  virtual void OpenUrl(const std::string& url) = 0;
};

// Runs without a host: logs each call as an information line "host call: " + FormatHostCall, and opens
// addresses with the desktop's opener (xdg-open), logging a warning when there is none.
class DesktopHostBridge final : public HostBridge {
 public:
  void Call(const std::string& method, const std::vector<HostArgument>& arguments) override;
  void OpenUrl(const std::string& url) override;
};

// Keeps every call and opened address for tests. After FailWith, every call throws HostError with that text
// (what running without the host looks like); the failed calls are still recorded.
class RecordingHostBridge final : public HostBridge {
 public:
  void Call(const std::string& method, const std::vector<HostArgument>& arguments) override;
  void OpenUrl(const std::string& url) override;
  void FailWith(std::string message);
  void Succeed();
  std::vector<HostCall> Calls() const;
  std::vector<std::string> OpenedUrls() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
  std::vector<std::string> opened_;
  std::string failure_;
};

// The bridge in use: a DesktopHostBridge until one is set. Main thread.
class Host {
 public:
  static HostBridge& Bridge();
  // nullptr restores the desktop bridge.
  static void SetBridge(std::shared_ptr<HostBridge> bridge);
};

}  // namespace platform::host
