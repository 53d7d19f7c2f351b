/*
 * Turns JSON objects and command-line flags into Fault values and keeps the table that replies
 * draw from. The flag form is first rewritten as JSON and passed to FaultFromJson, so both forms
 * go through the same checks. In the table, order matters: Take uses the first entry that matches
 * and still has uses left.
 */
#include "faults.h"

#include <stdexcept>

namespace backend {

bool Fault::Matches(const std::string& request_path) const {
  if (!path.empty() && path.back() == '*') return request_path.starts_with(path.substr(0, path.size() - 1));
  return request_path == path;
}

Fault FaultFromJson(const nlohmann::json& json) {
  if (!json.is_object() || !json.contains("path") || !json["path"].is_string())
    throw std::invalid_argument("a fault needs a \"path\" text");
  Fault fault;
  try {
    fault.path = json["path"].get<std::string>();
    // Optional fields are set only when their key is present, so "not given" stays distinct from a
    // given value such as 0.
    if (json.contains("status")) fault.status = json["status"].get<int>();
    if (json.contains("json")) fault.json = json["json"];
    // value() falls back to the default only for an absent key; a value of the wrong type throws
    // and ends in the catch below.
    fault.delay_ms = json.value("delay_ms", 0);
    fault.stall_ms = json.value("stall_ms", 0);
    fault.stall_after = json.value("stall_after", int64_t{0});
    if (json.contains("drop_after")) fault.drop_after = json["drop_after"].get<int64_t>();
    fault.wrong_digest = json.value("wrong_digest", false);
    fault.upper_digest = json.value("upper_digest", false);
    fault.ignore_range = json.value("ignore_range", false);
    fault.no_length = json.value("no_length", false);
    if (json.contains("bom")) fault.bom = json["bom"].get<bool>();
    fault.times = json.value("times", -1);
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("bad fault: ") + e.what());
  }
  if (fault.delay_ms < 0 || fault.stall_ms < 0 || fault.stall_after < 0 || (fault.drop_after && *fault.drop_after < 0))
    throw std::invalid_argument("fault times and sizes must not be negative");
  return fault;
}

Fault FaultFromFlag(const std::string& flag) {
  const auto colon = flag.find(':');
  nlohmann::json json{{"path", flag.substr(0, colon)}};
  std::string rest = colon == std::string::npos ? std::string() : flag.substr(colon + 1);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string item = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    const auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "true" : item.substr(eq + 1);
    if (value == "true" || value == "false") json[key] = value == "true";
    else try {
        json[key] = std::stoll(value);
      } catch (const std::exception&) {
        throw std::invalid_argument("bad fault value: " + item);
      }
  }
  return FaultFromJson(json);
}

void FaultTable::Replace(std::vector<Fault> faults) {
  std::lock_guard lock(mutex_);
  faults_ = std::move(faults);
}

void FaultTable::Add(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

// Leaves the locking to Replace; the mutex is not recursive, so it must not be held here as well.
void FaultTable::Clear() { Replace({}); }

std::optional<Fault> FaultTable::Take(const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto& fault : faults_) {
    // Used-up entries stay in the table but are passed over, which lets a later entry for the same
    // path take its turn. With times 2 followed by times -1, the first two matching requests get
    // the first fault and the rest the second.
    if (fault.times == 0 || !fault.Matches(path)) continue;
    // A negative count means unlimited and is left alone.
    if (fault.times > 0) --fault.times;
    return fault;
  }
  return std::nullopt;
}

}  // namespace backend
