/*
 * Builds a description of the device from the environment, system calls and files under /etc,
 * /proc and /sys. A source that cannot be read leaves its field empty or zero, or gives way to the
 * next fallback. The name is settled before the identifier, which falls back to it.
 */
#include "platform/host/device_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/codec/md5.h"

namespace platform::host {
namespace {

// A file that cannot be opened yields an empty string, the same as an empty first line.
std::string FirstLine(const char* file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The value of the first "key ... : value" (or key=value) line of the file that begins with `key`.
std::string FieldOf(const char* file, std::string_view key, char separator) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key)) continue;
    const auto at = line.find(separator);
    if (at == std::string::npos) continue;
    std::string value = line.substr(at + 1);
    // For a value of blanks alone the search returns npos, and erasing that many characters
    // empties it.
    value.erase(0, value.find_first_not_of(" \t\""));
    while (!value.empty() && (value.back() == '"' || value.back() == ' ')) value.pop_back();
    return value;
  }
  return {};
}

}  // namespace

DeviceInfo ReadDeviceInfo() {
  DeviceInfo info;
  // The zero fill and the size one short keep the text terminated even when the host name is cut
  // off.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) info.name = host;
  if (const char* named = std::getenv("QEV_DEVICE_NAME"); named && *named) info.name = named;
  std::string machine = FirstLine("/etc/machine-id");
  if (machine.empty()) machine = FirstLine("/var/lib/dbus/machine-id");
  // From here the identifier depends on the name, so without a machine id, renaming the device
  // changes it.
  if (machine.empty()) machine = info.name;
  // Hashed so that the raw machine id never leaves the device.
  info.unique_id = codec::Md5Hex("qev-device:" + machine);
  info.model = FirstLine("/sys/class/dmi/id/product_name");
  if (info.model.empty()) info.model = "Desktop";
  info.processor = FieldOf("/proc/cpuinfo", "model name", ':');
  const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
  // Widened before multiplying so that the byte count is computed in 64 bits.
  if (pages > 0 && page_size > 0) info.memory_mb = static_cast<int64_t>(pages) * page_size / (1024 * 1024);
  utsname uts{};
  if (uname(&uts) == 0) info.operating_system = std::string(uts.sysname) + " " + uts.release;
  const std::string distribution = FieldOf("/etc/os-release", "PRETTY_NAME", '=');
  if (!distribution.empty()) info.operating_system += " (" + distribution + ")";
  return info;
}

}  // namespace platform::host
