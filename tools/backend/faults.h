#pragma once
// Switchable faults for tests: each names a request path (exact, or a prefix ending in '*') and what goes wrong
// with the replies to it. Set from the command line (--fault) or the admin request; thread-safe.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace backend {

struct Fault {
  std::string path;                    // "/qev/v1/login", or "/files/*"
  std::optional<int> status;           // answer this status instead (with a short text body)
  std::optional<nlohmann::json> json;  // answer this JSON body instead (status 200 unless `status` is set)
  int delay_ms = 0;                    // wait before the reply head
  int stall_ms = 0;                    // stall this long once the body has reached `stall_after` bytes
  int64_t stall_after = 0;
  std::optional<int64_t> drop_after;  // close the connection once the body has reached this many bytes
  bool wrong_digest = false;          // asset information: a digest that does not match the file
  bool upper_digest = false;          // asset information: the right digest in upper case
  bool ignore_range = false;          // downloads: answer 200 with the whole file whatever the Range says
  bool no_length = false;             // send the body chunked, without a content length
  std::optional<bool> bom;            // force (true) or forbid (false) a leading byte-order mark in the reply
  int times = -1;                     // how many replies it applies to; -1 for every one

  bool Matches(const std::string& request_path) const;
  bool Replaces() const { return status.has_value() || json.has_value(); }
  bool ShapesBody() const { return stall_ms > 0 || drop_after.has_value() || no_length; }
};

// Parses one fault from JSON ({"path": ..., "status": ..., ...}); throws std::invalid_argument on bad input.
Fault FaultFromJson(const nlohmann::json& json);
// Parses the command-line form "PATH:key=value,key=value" (flags as key=true).
Fault FaultFromFlag(const std::string& flag);

class FaultTable {
 public:
  void Replace(std::vector<Fault> faults);
  void Add(Fault fault);
  void Clear();
  // The first fault for the path that still applies, counting one use of it.
  std::optional<Fault> Take(const std::string& path);

 private:
  std::mutex mutex_;
  std::vector<Fault> faults_;
};

}  // namespace backend
