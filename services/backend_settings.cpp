/*
 * Keeps the backend's connection settings in one process-wide store that is opened on first use.
 * Every getter and setter passes a lambda to WithSettings, which holds the lock, picks the right
 * file and runs the lambda on the open store. The derived addresses are put together from those
 * getters, so they follow a changed host or port at the next call.
 */
#include "services/backend_settings.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "platform/core/paths.h"
#include "platform/settings/settings.h"

namespace {

struct Store {
  std::mutex mutex;
  std::filesystem::path file;
  std::unique_ptr<platform::Settings> settings;
};

Store& TheStore() {
  static Store store;
  return store;
}

// The lambda runs under a mutex that is not recursive, so it must not call another BackendSettings
// method. The plain auto return type hands back a copy, which stays valid after the lock is
// released.
template <typename F>
auto WithSettings(F&& use) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  const auto file = platform::Paths::DataFolder() / "backend.db";
  if (!store.settings || store.file != file) {
    store.settings = std::make_unique<platform::Settings>(file);
    // Recorded only after the open succeeded: if the constructor throws, the paths still differ
    // and the next call tries again.
    store.file = file;
  }
  return use(*store.settings);
}

}  // namespace

std::string BackendSettings::Host() {
  return WithSettings([](platform::Settings& s) { return s.GetString(kHostKey, kDefaultHost); });
}
int BackendSettings::Port() {
  return WithSettings([](platform::Settings& s) { return s.GetInt(kPortKey, kDefaultPort); });
}
std::string BackendSettings::CaFile() {
  return WithSettings([](platform::Settings& s) { return s.GetString(kCaFileKey); });
}
void BackendSettings::SetHost(const std::string& host) {
  WithSettings([&](platform::Settings& s) { return s.SetString(kHostKey, host); });
}
void BackendSettings::SetPort(int port) {
  WithSettings([&](platform::Settings& s) { return s.SetInt(kPortKey, port); });
}
void BackendSettings::SetCaFile(const std::string& file) {
  WithSettings([&](platform::Settings& s) { return s.SetString(kCaFileKey, file); });
}

std::string BackendSettings::Origin() {
  const std::string host = Host();
  const bool ipv6 = host.find(':') != std::string::npos;
  return ipv6 ? fmt::format("https://[{}]:{}", host, Port()) : fmt::format("https://{}:{}", host, Port());
}

std::string BackendSettings::SmsOrigin() {
  const std::string stored = WithSettings([](platform::Settings& s) { return s.GetString(kSmsOriginKey); });
  // Origin takes the lock itself, so it is called here, after WithSettings has returned, and not
  // inside the lambda. Storing an empty string brings the default back.
  return stored.empty() ? Origin() : stored;
}
void BackendSettings::SetSmsOrigin(const std::string& origin) {
  WithSettings([&](platform::Settings& s) { return s.SetString(kSmsOriginKey, origin); });
}
std::string BackendSettings::AgreementUrl() {
  const std::string stored = WithSettings([](platform::Settings& s) { return s.GetString(kAgreementKey); });
  return stored.empty() ? Origin() + "/agreement" : stored;
}
void BackendSettings::SetAgreementUrl(const std::string& url) {
  WithSettings([&](platform::Settings& s) { return s.SetString(kAgreementKey, url); });
}
std::string BackendSettings::DevServerUrl() {
  return WithSettings([](platform::Settings& s) { return s.GetString(kDevServerKey, kDefaultDevServer); });
}
void BackendSettings::SetDevServerUrl(const std::string& url) {
  WithSettings([&](platform::Settings& s) { return s.SetString(kDevServerKey, url); });
}

void BackendSettings::Reset() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.settings.reset();
  store.file.clear();
}
