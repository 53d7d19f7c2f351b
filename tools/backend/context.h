#pragma once
// The running state of the backend that every route group shares. Created once per server, before its routes;
// lives until the server is destroyed. The handlers run on the listener's threads: the store and the fault
// table lock themselves, everything below `mutex` is guarded by it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "faults.h"
#include "server.h"
#include "store.h"

namespace backend {

// Seconds since the Unix epoch, the time of the store's records.
inline int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Context {
  explicit Context(const Options& options);

  const Options& options;  // the server's; outlives the context
  Store store;
  FaultTable faults;
  std::string base_url;  // "https://host:port", set by Bind before serving

  std::mutex mutex;  // guards what follows
  std::condition_variable stop_signal;
  bool stopping = false;
  std::string notice;
  std::vector<nlohmann::ordered_json> requests;  // what Record kept, oldest first

  // Sleeps, unless the server stops first. False when it stopped.
  bool Sleep(int ms);
  // The lower-case MD5 of an asset file, computed again only when its size or time of writing changed.
  std::string Md5Of(const std::string& asset, const std::filesystem::path& file);
  // Keeps one request's record for the admin listing.
  void Record(nlohmann::ordered_json request);

 private:
  struct Digest {
    uintmax_t size;
    std::filesystem::file_time_type written;
    std::string md5;
  };
  std::map<std::string, Digest> digests_;  // guarded by `mutex`
};

}  // namespace backend
