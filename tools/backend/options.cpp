/*
 * Builds the server's options from command-line pairs, an optional config file and one environment
 * variable. The command line is gathered in a map first, the config file then fills names still
 * free, and one loop turns the merged map into typed fields, so both sources get the same checks.
 * Bad input leaves by exception, not as a partly filled result.
 */
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "server.h"

namespace backend {
namespace {

std::string Trim(std::string s) {
  // Text of blanks alone has no first position, and substr would throw on it, hence the empty
  // result below.
  const auto first = s.find_first_not_of(" \t\r");
  const auto last = s.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// key=value lines; '#' starts a comment line.
std::map<std::string, std::string> ReadConfig(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::invalid_argument("cannot read the config file " + file);
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("bad config line: " + line);
    // The split is at the first '=', so "notice = a=b" stores "a=b" under "notice". A repeated
    // name keeps its last value.
    values[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  return values;
}

int ToInt(const std::string& name, const std::string& value, int low, int high) {
  try {
    size_t used = 0;
    const int n = std::stoi(value, &used);
    // Trailing text is refused by comparing lengths: "80x" converts to 80 but uses 2 of 3
    // characters. That case, a number out of range and a failed conversion all reach the same
    // throw below.
    if (used == value.size() && n >= low && n <= high) return n;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument("bad value for " + name + ": " + value);
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  std::map<std::string, std::string> values;
  std::vector<std::string> faults;
  std::string config;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.starts_with("--") || i + 1 >= argc) throw std::invalid_argument("expected --name value, got " + arg);
    const std::string name = arg.substr(2);
    const std::string value = argv[++i];
    // Faults may repeat and keep their order, so they bypass the map. In a config file "fault" and
    // "config" are unknown options.
    if (name == "fault") faults.push_back(value);
    else if (name == "config") config = value;
    else values[name] = value;
  }
  if (!config.empty())
    for (const auto& [name, value] : ReadConfig(config)) values.emplace(name, value);  // the command line wins

  Options options;
  for (const auto& [name, value] : values) {
    if (name == "host") options.host = value;
    else if (name == "port") options.port = ToInt(name, value, 0, 65535);
    else if (name == "cert") options.cert_file = value;
    else if (name == "key") options.key_file = value;
    else if (name == "data") options.data_folder = value;
    else if (name == "assets") options.asset_folder = value;
    else if (name == "sms-code") options.sms_code = value;
    else if (name == "notice") options.notice = value;
    else if (name == "session-seconds") options.session_seconds = ToInt(name, value, 1, 365 * 24 * 3600);
    else throw std::invalid_argument("unknown option --" + name);
  }
  for (const auto& flag : faults) options.faults.push_back(FaultFromFlag(flag));
  // The admin key has no flag, so it comes from the environment alone; while it is empty,
  // Router::Admin refuses every request.
  if (const char* key = std::getenv("QEV_BACKEND_ADMIN_KEY")) options.admin_key = key;
  if (options.cert_file.empty() || options.key_file.empty())
    throw std::invalid_argument("--cert and --key are required");
  if (options.data_folder.empty()) throw std::invalid_argument("--data is required");
  if (options.asset_folder.empty()) throw std::invalid_argument("--assets is required");
  // Checked on the merged result, so a host from the config file is held to the same rule.
  if (!IsLoopbackHost(options.host)) throw std::invalid_argument("--host must be a loopback address");
  return options;
}

}  // namespace backend
