#include "platform/host/host_bridge.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/text.h"

extern char** environ;

namespace platform::host {

std::string FormatHostCall(const HostCall& call) {
  std::string text = call.method + "(";
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    if (i > 0) text += ", ";
    if (const auto* s = std::get_if<std::string>(&call.arguments[i]))
      text += "\"" + *s + "\"";
    else
      text += std::to_string(std::get<int32_t>(call.arguments[i]));
  }
  return text + ")";
}

bool IsBrowsableUrl(std::string_view url) {
  if (!text::StartsWithIgnoreCaseAscii(url, "https://") && !text::StartsWithIgnoreCaseAscii(url, "http://"))
    return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return url.size() > url.find("://") + 3;  // a host follows the scheme
}

void DesktopHostBridge::Call(const std::string& method, const std::vector<HostArgument>& arguments) {
  Log::Info("host call: " + FormatHostCall({method, arguments}));
}

void DesktopHostBridge::OpenUrl(const std::string& url) {
  if (!IsBrowsableUrl(url)) throw std::invalid_argument("not a web address: " + url);
  // The address goes to the opener as one argument, never through a shell.
  std::string program = "xdg-open", address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::Warning("no browser opener for " + url);
    return;
  }
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

void RecordingHostBridge::Call(const std::string& method, const std::vector<HostArgument>& arguments) {
  std::lock_guard lock(mutex_);
  calls_.push_back({method, arguments});
  if (!failure_.empty()) throw HostError(failure_);
}

void RecordingHostBridge::OpenUrl(const std::string& url) {
  if (!IsBrowsableUrl(url)) throw std::invalid_argument("not a web address: " + url);
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  if (!failure_.empty()) throw HostError(failure_);
}

void RecordingHostBridge::FailWith(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = message.empty() ? "host unavailable" : std::move(message);
}

void RecordingHostBridge::Succeed() {
  std::lock_guard lock(mutex_);
  failure_.clear();
}

std::vector<HostCall> RecordingHostBridge::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> RecordingHostBridge::OpenedUrls() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void RecordingHostBridge::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
  opened_.clear();
}

namespace {
std::shared_ptr<HostBridge>& CurrentBridge() {
  static std::shared_ptr<HostBridge> bridge = std::make_shared<DesktopHostBridge>();
  return bridge;
}
}  // namespace

HostBridge& Host::Bridge() { return *CurrentBridge(); }

void Host::SetBridge(std::shared_ptr<HostBridge> bridge) {
  CurrentBridge() = bridge ? std::move(bridge) : std::make_shared<DesktopHostBridge>();
}

}  // namespace platform::host
