#pragma once
// What the device says about itself. Any thread; reads the system each call.

#include <cstdint>
#include <string>

namespace platform::host {

struct DeviceInfo {
  std::string unique_id;        // 32 hexadecimal digits, stable across runs: a digest of the machine id
  std::string model;            // the hardware product name, or "Desktop"
  std::string name;             // $QEV_DEVICE_NAME when set (devices sharing one machine), else the host name
  std::string processor;        // the processor model
  int64_t memory_mb = 0;        // system memory
  std::string graphics_device;  // empty until a renderer reports one
  int64_t graphics_memory_mb = 0;
  std::string operating_system;  // "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))"
};

DeviceInfo ReadDeviceInfo();

}  // namespace platform::host
