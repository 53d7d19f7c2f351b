#pragma once
// Phone pages in headless Chromium, for end-to-end tests of the phone link: the browser loads a page, runs it for
// a budget of its own (virtual) time and leaves its DOM, while the test serves the page's requests in real time.
// A fresh profile folder per run; --no-sandbox only when running as root. A certificate authority can be trusted
// for one run: it goes into an NSS database below that run's own home folder (certutil, Debian package
// libnss3-tools), so nothing else ever trusts it and certificate checks stay on. Main thread (the serving callback
// runs there).

#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// NSS's certutil, or "" when none is installed.
inline std::string FindCertutil() { return ::access("/usr/bin/certutil", X_OK) == 0 ? "/usr/bin/certutil" : ""; }

// Makes `home`/.pki/nssdb (where Chromium on Linux keeps its certificate store) trusting the authority in
// ca_file (PEM) to name servers. False when certutil failed.
inline bool TrustAuthorityIn(const std::filesystem::path& home, const std::filesystem::path& ca_file) {
  const std::filesystem::path db = home / ".pki" / "nssdb";
  std::filesystem::create_directories(db);
  const std::string where = "sql:" + db.string();
  ChildProcess create(
      {.arguments = {FindCertutil(), "-N", "-d", where, "--empty-password"}, .errors = ChildOutput::Discard});
  if (!create.Wait().Succeeded()) return false;
  ChildProcess add({.arguments = {FindCertutil(), "-A", "-d", where, "-n", "development authority", "-t", "C,,", "-i",
                                  ca_file.string()},
                    .errors = ChildOutput::Discard});
  return add.Wait().Succeeded();
}

// The DOM Chromium leaves of the page at url after budget_ms of the page's time; `serve` runs every 2 ms of real
// time while it works. With trusted_ca, that authority is trusted for this run only. Nothing when it did not
// finish within 30 s, or the authority could not be set up.
inline std::optional<std::string> PageDomAfter(const std::string& chromium, const std::string& url, int budget_ms,
                                               const std::function<void()>& serve,
                                               const std::filesystem::path& trusted_ca = {}) {
  TempFolder profile;
  std::vector<std::string> environment;
  if (!trusted_ca.empty()) {
    const std::filesystem::path home = profile / "home";
    if (!TrustAuthorityIn(home, trusted_ca)) return std::nullopt;
    environment.push_back("HOME=" + home.string());
  }
  std::vector<std::string> argv = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--user-data-dir=" + (profile / "profile").string(),
                                   "--virtual-time-budget=" + std::to_string(budget_ms),
                                   "--dump-dom"};
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back(url);
  ChildProcess browser({.arguments = argv, .environment = environment, .errors = ChildOutput::Discard});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!browser.TryWait() && std::chrono::steady_clock::now() < deadline) {
    serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!browser.TryWait()) return std::nullopt;
  return browser.Output();
}

}  // namespace platform::testing
