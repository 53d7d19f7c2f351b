/*
 * Passes named calls to a host and opens web addresses, either on the desktop or into a record.
 * HostBridge::Call is not virtual: it checks a video's address and then hands over to CallHost, so
 * implementations receive checked arguments. OpenUrl is virtual, and each implementation here
 * repeats the address check itself. Host keeps the bridge in use for the whole process.
 */
#include "platform/host/host_bridge.h"

#include "platform/core/child_process.h"
#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/host/host_notices.h"

namespace platform::host {
namespace {

// scheme is lower-case and ends in "://".
bool IsWebAddressOf(std::string_view url, std::string_view scheme) {
  if (!text::StartsWithIgnoreCaseAscii(url, scheme)) return false;
  // Read as unsigned so that bytes above 0x7F pass; as negative values they would be refused as
  // control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return url.size() > scheme.size();  // a host follows the scheme
}

void LogCall(const std::string& method, const std::vector<HostArgument>& arguments) {
  Log::Info("host call: " + FormatHostCall({method, arguments}));
}

}  // namespace

std::string FormatHostCall(const HostCall& call) {
  std::string text = call.method + "(";
  for (size_t i = 0; i < call.arguments.size(); ++i) {
    if (i > 0) text += ", ";
    if (const auto* s = std::get_if<std::string>(&call.arguments[i])) text += "\"" + *s + "\"";
    else text += std::to_string(std::get<int32_t>(call.arguments[i]));
  }
  return text + ")";
}

bool IsBrowsableUrl(std::string_view url) { return IsWebAddressOf(url, "https://") || IsWebAddressOf(url, "http://"); }

bool IsHttpsUrl(std::string_view url) { return IsWebAddressOf(url, "https://"); }

void HostBridge::Call(const std::string& method, const std::vector<HostArgument>& arguments) {
  if (method == "PlayVideo") {
    // The count is tested first so that an empty list is not indexed; an integer argument gives a
    // null pointer.
    const auto* url = arguments.size() == 1 ? std::get_if<std::string>(&arguments[0]) : nullptr;
    if (!url) throw HostError("PlayVideo takes one text, the video's address");
    if (!IsHttpsUrl(*url)) throw HostError("PlayVideo: not an https address: " + *url);
  }
  CallHost(method, arguments);
}

// The parameter has been moved from by the time the player is built, so it reads options_. That
// needs options_ declared before video_, as members are initialized in declaration order.
DesktopHostBridge::DesktopHostBridge(DesktopHostOptions options, HostNotices* notices)
    : options_(std::move(options)), notices_(notices), video_(options_.video, [this](CancellationToken cancel) {
        if (notices_) notices_->Deliver(options_.video_object, options_.video_ended_method, {}, std::move(cancel));
      }) {}

void DesktopHostBridge::CallHost(const std::string& method, const std::vector<HostArgument>& arguments) {
  LogCall(method, arguments);
  // The argument is known to be a text because Call has checked it. Methods other than these two
  // are just logged.
  if (method == "PlayVideo") video_.Play(std::get<std::string>(arguments[0]));
  if (method == "HideView") video_.Stop();
}

void DesktopHostBridge::OpenUrl(const std::string& url) {
  if (!IsBrowsableUrl(url)) throw std::invalid_argument("not a web address: " + url);
  try {
    // The check above means the address begins with http, so the opener cannot take it for an
    // option.
    SpawnDetached({.arguments = {"xdg-open", url}});
  } catch (const ChildProcessError&) {
    Log::Warning("no browser opener for " + url);
  }
}

void RecordingHostBridge::CallHost(const std::string& method, const std::vector<HostArgument>& arguments) {
  if (log_calls_) LogCall(method, arguments);
  std::lock_guard lock(mutex_);
  // Recorded before the failure test, so that a call that throws still appears in Calls.
  calls_.push_back({method, arguments});
  if (!failure_.empty()) throw HostError(failure_);
}

void RecordingHostBridge::OpenUrl(const std::string& url) {
  if (!IsBrowsableUrl(url)) throw std::invalid_argument("not a web address: " + url);
  if (log_calls_) Log::Info("host open: " + url);
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  if (!failure_.empty()) throw HostError(failure_);
}

void RecordingHostBridge::FailWith(std::string message) {
  std::lock_guard lock(mutex_);
  // An empty failure_ means that calls succeed, so an empty message needs a substitute to make
  // them fail.
  failure_ = message.empty() ? "host unavailable" : std::move(message);
}

void RecordingHostBridge::Succeed() {
  std::lock_guard lock(mutex_);
  failure_.clear();
}

std::vector<HostCall> RecordingHostBridge::Calls() const {
  std::lock_guard lock(mutex_);
  // The copy is made while the lock is held, so the caller can go through it while other threads
  // add calls.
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
std::shared_ptr<HostBridge> DefaultBridge() { return std::make_shared<RecordingHostBridge>(true); }

std::shared_ptr<HostBridge>& CurrentBridge() {
  // Created on first use, so it is ready even for code that runs during static initialization.
  static std::shared_ptr<HostBridge> bridge = DefaultBridge();
  return bridge;
}
}  // namespace

// The reference stays good until SetBridge drops the last owner, so fetch it again after a change.
HostBridge& Host::Bridge() { return *CurrentBridge(); }

void Host::SetBridge(std::shared_ptr<HostBridge> bridge) {
  CurrentBridge() = bridge ? std::move(bridge) : DefaultBridge();
}

}  // namespace platform::host
