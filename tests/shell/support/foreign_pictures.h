#pragma once
// QR picture addresses that lie off the local backend's own https origin ("https://127.0.0.1:<port>"), for the
// login suites. The first names the backend itself under another host name, so that a request made to it would
// show in the backend's request list; the others are a plain address and two look-alike hosts. The login suites
// hand one to the application through a backend fault that answers the next QR code request with it.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace shell_test {

inline constexpr const char* kForeignSession = "00ff";

inline std::vector<std::string> ForeignPictures(int port, const std::string& session) {
  return {fmt::format("https://localhost:{}/qr/{}.png", port, session),
          fmt::format("http://127.0.0.1:{}/qr/{}.png", port, session),
          fmt::format("https://127.0.0.1:{}.example.org/qr/{}.png", port, session),
          fmt::format("https://127.0.0.1:{}@example.org/qr/{}.png", port, session)};
}

// The backend fault that answers the next QR code request with this picture address and session.
inline std::string QrCodeReplyFault(const std::string& url, const std::string& session) {
  return nlohmann::json(
             {{"path", "/qev/v1/get_wxpublic_code"}, {"json", {{"url", url}, {"session", session}}}, {"times", 1}})
      .dump();
}

}  // namespace shell_test
