#pragma once
// QR picture addresses that lie off the local backend's own https origin ("https://127.0.0.1:<port>"), for the
// login suites. The first names the backend itself under another host name, so that a request made to it would
// show in the backend's request list; the others are a plain address and two look-alike hosts.

#include <string>
#include <vector>

#include <fmt/format.h>

namespace shell_test {

inline std::vector<std::string> ForeignPictures(int port, const std::string& session) {
  return {fmt::format("https://localhost:{}/qr/{}.png", port, session),
          fmt::format("http://127.0.0.1:{}/qr/{}.png", port, session),
          fmt::format("https://127.0.0.1:{}.example.org/qr/{}.png", port, session),
          fmt::format("https://127.0.0.1:{}@example.org/qr/{}.png", port, session)};
}

}  // namespace shell_test
