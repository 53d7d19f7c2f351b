#pragma once
// The device's own IPv4 addresses on the local network, as dotted-quad texts. Any thread.

#include <mutex>
#include <string>
#include <vector>

namespace platform::net {

class AddressSource {
 public:
  virtual ~AddressSource() = default;
  virtual std::vector<std::string> Ipv4Addresses() const = 0;
};

// Interfaces that are up and not loopback, ordered by interface name and then address, each address once.
class SystemAddressSource final : public AddressSource {
 public:
  std::vector<std::string> Ipv4Addresses() const override;
};

// Answers the addresses it was given (tests).
class FakeAddressSource final : public AddressSource {
 public:
  explicit FakeAddressSource(std::vector<std::string> addresses = {}) : addresses_(std::move(addresses)) {}
  void Set(std::vector<std::string> addresses) {
    std::lock_guard lock(mutex_);
    addresses_ = std::move(addresses);
  }
  std::vector<std::string> Ipv4Addresses() const override {
    std::lock_guard lock(mutex_);
    return addresses_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> addresses_;
};

}  // namespace platform::net
