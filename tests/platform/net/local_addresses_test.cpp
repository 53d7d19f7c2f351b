/*
 * Checks that the system's IPv4 list holds parseable, non-loopback text and reads the same twice,
 * and that a fake source returns exactly what it was last given, in order.
 */
#include "platform/net/local_addresses.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace platform::net {
namespace {

TEST(LocalAddresses, SystemListHasNoLoopbackAndAStableOrder) {
  SystemAddressSource source;
  const auto first = source.Ipv4Addresses();
  for (const auto& address : first) {
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    EXPECT_FALSE(address.starts_with("127.")) << address;
  }
  // With no address to list, the loop checks nothing and only this comparison counts.
  EXPECT_EQ(source.Ipv4Addresses(), first);
}

TEST(LocalAddresses, FakeAnswersWhatItWasGiven) {
  FakeAddressSource fake({"192.0.2.10", "198.51.100.3"});
  const AddressSource& source = fake;
  EXPECT_EQ(source.Ipv4Addresses(), (std::vector<std::string>{"192.0.2.10", "198.51.100.3"}));
  fake.Set({});
  EXPECT_TRUE(source.Ipv4Addresses().empty());
}

}  // namespace
}  // namespace platform::net
