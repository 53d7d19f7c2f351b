/*
 * Lists the IPv4 addresses of the interfaces that are up and not loopback, sorted so that the
 * order in which the system reports them doesn't matter; when the system query fails the list is
 * empty.
 */
#include "platform/net/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <utility>

namespace platform::net {

std::vector<std::string> SystemAddressSource::Ipv4Addresses() const {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::vector<std::pair<std::string, std::string>> found;  // interface, address
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An interface may come without an address, and the cast below holds only for AF_INET entries.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (!inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    found.emplace_back(entry->ifa_name ? entry->ifa_name : "", text);
  }
  freeifaddrs(list);
  std::sort(found.begin(), found.end());
  std::vector<std::string> addresses;
  // Sorting goes by interface name first, so equal addresses need not be neighbours and the whole
  // result is searched.
  for (auto& [name, address] : found)
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  return addresses;
}

}  // namespace platform::net
