#pragma once
// A loopback HTTP/1.1 client that sends the request target exactly as given (no normalising of dots, escapes or
// backslashes), and a way to serve it: the request runs on its own thread while the test runs engine frames, with
// a bounded wait.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "platform/core/text.h"
#include "platform/testing/headless_engine.h"

namespace platform::testing {

struct RawReply {
  int status = 0;                              // 0: no reply
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

inline RawReply RawRequest(uint16_t port, const std::string& target, const std::string& method = "GET",
                           const std::string& body = {}) {
  RawReply reply;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return reply;
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return reply;
  }
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!body.empty() || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string raw;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) raw.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  const auto head_end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) return reply;
  reply.status = std::stoi(raw.substr(9, 3));
  size_t line = raw.find("\r\n") + 2;
  while (line < head_end) {
    const size_t end = raw.find("\r\n", line);
    const std::string header = raw.substr(line, end - line);
    if (const auto colon = header.find(':'); colon != std::string::npos) {
      const auto value = header.find_first_not_of(' ', colon + 1);
      reply.headers[text::ToLowerAscii(header.substr(0, colon))] =
          value == std::string::npos ? std::string() : header.substr(value);
    }
    line = end + 2;
  }
  reply.body = raw.substr(head_end + 4);
  return reply;
}

// Runs frames until the reply has come (at most about 10 s of wall time).
inline RawReply Serve(HeadlessEngine& h, uint16_t port, const std::string& target, const std::string& method = "GET",
                      const std::string& body = {}) {
  auto reply = std::async(std::launch::async, [=] { return RawRequest(port, target, method, body); });
  for (int i = 0; i < 10000 && reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
    h.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return reply.get();
}

}  // namespace platform::testing
