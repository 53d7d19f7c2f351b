/*
 * Runs the setup screen from start to confirm. Start fills the fields from the stored file, or
 * from defaults built on the device's first IPv4 address, and hooks up the role list and the
 * button. Confirm reads the fields back, checks them with the same IsUsable that guards the file,
 * registers them, stores them and only then loads the next scene. Each widget handle may be unset,
 * and the code then skips that widget or uses a fallback value.
 */
#include "interaction/event_bus/init.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "foundation/corvix/cor_global.h"
#include "interaction/event_bus/event_core.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/scene/engine.h"
#include "platform/scene/json_utility.h"

namespace CorvixEngine {

using platform::Log;
namespace fs = std::filesystem;

namespace {

// A decimal number and nothing else (spaces around it aside).
std::optional<int64_t> ParseDecimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars stops at the first character that does not fit, so "67x" yields 67 but leaves end
  // short of the text's end and is refused. A minus sign is accepted; the range check is the
  // caller's.
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Written beside the file and moved over it, so a failed write leaves the old file whole.
bool WriteWhole(const fs::path& path, const std::string& text, std::string& error) {
  std::error_code ec;
  // The result is not checked here: without the folder the stream below cannot open, and that is
  // reported.
  fs::create_directories(path.parent_path(), ec);
  const fs::path temporary = path.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename, which Windows can refuse for a file
    // that is still open.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      error = "cannot write " + temporary.string();
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    // The message is built before the clean-up, because remove() overwrites ec.
    error = "cannot replace " + path.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace

fs::path INIT::FilePath() { return platform::Paths::CacheFolder() / "init.json"; }

bool INIT::IsUsable(const InitParams& params) {
  // Relies on NONE and PAD being the lowest and highest role numbers.
  return params.role >= static_cast<int32_t>(EventSystem::Role::NONE) &&
         params.role <= static_cast<int32_t>(EventSystem::Role::PAD) && params.host_port >= 1 &&
         params.host_port <= 65535;
}

std::optional<InitParams> INIT::ReadFile() {
  const fs::path path = FilePath();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec || size > kMaxFileBytes) {
    Log::Warning("init.json is larger than " + std::to_string(kMaxFileBytes) + " bytes; the defaults are used");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<InitParams> params = platform::JsonUtility::FromJson<InitParams>(text.str(), error);
  if (!params) {
    Log::Warning("init.json is not valid (" + error + "); the defaults are used");
    return std::nullopt;
  }
  if (!IsUsable(*params)) {
    Log::Warning("init.json holds role " + std::to_string(params->role) + " and port " +
                 std::to_string(params->host_port) + ", which the network cannot use; the defaults are used");
    return std::nullopt;
  }
  return params;
}

void INIT::Start() {
  // The listeners hold a handle instead of this, so a click or change that arrives after the
  // component is gone finds null and does nothing.
  auto self = HandleAs<INIT>();
  if (_role)
    _role->on_value_changed.AddListener([self](int index) {
      if (INIT* init = self.Get()) init->ShowRows(index);
    });
  ShowRows(0);

  static const platform::net::SystemAddressSource system;
  const std::vector<std::string> addresses = (_address_source ? *_address_source : system).Ipv4Addresses();
  const std::string own = addresses.empty() ? std::string() : addresses.front();

  // Without a usable file the host address starts as the device's own, or empty when it has none.
  const InitParams params = ReadFile().value_or(InitParams{0, own, kDefaultPort});
  if (_role) _role->SetValue(params.role);
  if (_selfIP) _selfIP->SetText(own);
  if (_hostIP) _hostIP->SetText(params.host_ip);
  if (_hostPort) _hostPort->SetText(std::to_string(params.host_port));
  if (_btnOK)
    _btnOK->on_click.AddListener([self] {
      if (INIT* init = self.Get()) init->Confirm();
    });
}

void INIT::ShowRows(int index) {
  if (platform::GameObject* own_row = _selfIP ? _selfIP->gameObject().Parent() : nullptr)
    own_row->SetActive(index == 0);
  if (platform::GameObject* host_row = _hostIP ? _hostIP->gameObject().Parent() : nullptr)
    host_row->SetActive(index != 0);
}

void INIT::Confirm() {
  const std::optional<int64_t> port = _hostPort ? ParseDecimal(_hostPort->GetText()) : std::nullopt;
  InitParams params;
  params.role = _role ? _role->Value() : 0;
  params.host_ip = _hostIP ? _hostIP->GetText() : std::string();
  // Whatever is not a usable port becomes 0, which IsUsable refuses: "70000" parses, fails the
  // upper bound and ends as 0. The bounds are tested before the cast, so a larger number cannot
  // wrap into the range.
  params.host_port = port && *port >= 1 && *port <= 65535 ? static_cast<int32_t>(*port) : 0;
  if (!IsUsable(params)) {
    Log::Warning("the port must be a number from 1 to 65535 and the role one of the list; nothing is changed");
    return;
  }
  CorGlobal::setInstance(std::make_shared<InitParams>(params));
  std::string error;
  const std::optional<std::string> text = platform::JsonUtility::ToJson(params, error);
  // When ToJson gives nothing, the short circuit skips the write, so error holds the reason of the
  // step that failed.
  if (!text || !WriteWhole(FilePath(), *text, error)) {
    Log::Error("init.json is not stored: " + error);
    return;
  }
  engine().LoadScene(1);
}

}  // namespace CorvixEngine
