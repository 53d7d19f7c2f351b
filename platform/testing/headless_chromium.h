#pragma once
// Phone pages in headless Chromium, for end-to-end tests of the phone link: the browser loads a page, runs it for
// a budget of its own (virtual) time and leaves its DOM, while the test serves the page's requests in real time.
// A fresh profile folder per run; --no-sandbox only when running as root. Main thread (the serving callback runs
// there).

#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/child_process.h"
#include "platform/testing/temp_folder.h"

namespace platform::testing {

// The Chromium of the machine (Debian package chromium), or "" when none is installed.
inline std::string FindChromium() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return {};
}

// The DOM Chromium leaves of the page at url after budget_ms of the page's time; `serve` runs every 2 ms of real
// time while it works. Nothing when it did not finish within 30 s.
inline std::optional<std::string> PageDomAfter(const std::string& chromium, const std::string& url, int budget_ms,
                                               const std::function<void()>& serve) {
  TempFolder profile;
  std::vector<std::string> argv = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--user-data-dir=" + profile.Path().string(),
                                   "--virtual-time-budget=" + std::to_string(budget_ms),
                                   "--dump-dom"};
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back(url);
  ChildProcess browser({.arguments = argv, .errors = ChildOutput::Discard});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!browser.TryWait() && std::chrono::steady_clock::now() < deadline) {
    serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!browser.TryWait()) return std::nullopt;
  return browser.Output();
}

}  // namespace platform::testing
